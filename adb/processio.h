#ifndef PROCESSIO_H
#define PROCESSIO_H

#include <QByteArray>
#include <QtGlobal>

// How many bytes a running process has read so far, files and sockets alike, as the system
// counts them: Linux's /proc/<pid>/io, Windows' I/O counters. Negative where the system does
// not say (another system, a process that has ended).
qint64 bytesReadByProcess(qint64 pid);

// The "rchar" count of a /proc/<pid>/io text, or -1 without one.
qint64 readCharCount(const QByteArray &procIo);

#endif // PROCESSIO_H

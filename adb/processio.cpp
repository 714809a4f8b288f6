/*
 * Reads how many bytes a process has read so far, as the system counts them: on Linux by parsing
 * the "rchar" line of /proc/<pid>/io, on Windows from the process's I/O counters, elsewhere -1.
 */
#include "adb/processio.h"

#include <QFile>
#include <QList>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

qint64 readCharCount(const QByteArray &procIo)
{
    for (const QByteArray &line : procIo.split('\n')) {
        if (!line.startsWith("rchar:"))
            continue;
        bool ok = false;
        const qint64 count = line.mid(6).trimmed().toLongLong(&ok);
        // The first "rchar" line decides: a count that does not parse, or is negative, gives -1
        // even if a later line would parse.
        return ok && count >= 0 ? count : -1;
    }
    return -1;
}

qint64 bytesReadByProcess(qint64 pid)
{
    if (pid <= 0)
        return -1;
#if defined(Q_OS_LINUX)
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    return readCharCount(io.readAll());
#elif defined(Q_OS_WIN)
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return -1;
    IO_COUNTERS counters{};
    const bool got = GetProcessIoCounters(process, &counters);
    CloseHandle(process);
    return got ? qint64(counters.ReadTransferCount) : -1;
#else
    return -1;
#endif
}

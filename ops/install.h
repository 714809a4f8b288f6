#ifndef INSTALL_H
#define INSTALL_H

#include <QString>
#include <QtGlobal>

// A size as the wait line says it: "287 MB", or with one decimal below 10 MB ("4.2 MB"), in the
// megabytes of 1024 × 1024 bytes that Windows shows for files.
QString megabytes(qint64 bytes);

// How much of the APK has gone to the headset, as the install's wait line says it after
// "please wait ...". adb reads the APK as it sends it, so the bytes the adb process has read say
// how far it is. The share never goes back and says 99 % at most until adb has read the whole
// file; with no count (none known, or none but zero so far), the seconds alone.
class SentShare
{
public:
    explicit SentShare(qint64 apkSize = 0) : size(apkSize) { }
    bool wanted() const { return size > 0; }
    // bytesRead: what adb has read so far, negative when the system does not say.
    QString words(qint64 bytesRead, qint64 seconds);

private:
    qint64 size;
    qint64 most = 0;
};

// The line after a successful install: which version is now on the headset (empty when the
// headset did not say), and where to find the app on it.
QString appOnHeadsetLine(const QString &versionName);

#endif // INSTALL_H

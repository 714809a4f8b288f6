#ifndef HEADSETMESSAGES_H
#define HEADSETMESSAGES_H

#include "adb/devicelisting.h"
#include "app/activitylog.h"

#include <QString>
#include <QtGlobal>

// What the program tells the user of the headset, in one place: for each kind of headset choice
// and each state that adb lists a device in, the status line that the window shows while it
// follows the devices, and the line that an action stops with, with the advice under it; and
// what the install says while and after it runs.

// Whether the status line before listed any device: only then is none a disconnection.
enum class Before { NothingListed, DevicesListed };

struct StatusLine
{
    LogKind kind = LogKind::Info;
    QString text;
    // Equal for the same state; empty for a state that passes by itself and is not reported.
    QString state;
};
StatusLine statusLine(const HeadsetChoice &choice, Before before);

// Why an action cannot use the headset, and the advice under it (none where the line itself says
// what to do). Empty for a headset that can be used.
struct StopLine
{
    QString text;
    QString advice;
};
StopLine stopLine(const HeadsetChoice &choice);

// What an action says of the headset it uses when adb lists more than that one device, or
// empty.
QString usingHeadsetLine(const HeadsetChoice &choice);

// Why an action or a question ended when the headset went away in the middle.
QString headsetDisconnected();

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

#endif // HEADSETMESSAGES_H

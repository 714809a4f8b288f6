#ifndef EXPECTED_H
#define EXPECTED_H

#include "app/advice.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// What the tests expect: the log lines as logLines() shows them ("I " information, "E " error)
// and the fixed pieces of adb's conversation.
namespace Expected {

inline const QString installing = "I Installing package, please wait ...";
inline const QString uninstalling = "I Uninstalling package, please wait ...";
inline const QString installed = "I Package installed successfully!";
inline const QString uninstalled = "I Package uninstalled successfully!";
inline QString onHeadset(const QString &version = "4.2.1")
{
    return QStringLiteral("I Brelvo VR Viewer %1is now on the headset. -> Put the headset on and "
                          "open it from the Library, under Unknown sources.")
            .arg(version.isEmpty() ? QString() : version + ' ');
}
inline const QString alreadyUninstalled = "I Package is already uninstalled!";
inline const QString openXrLine =
        "I Firmware provides an OpenXR runtime -> installing the OpenXR build.";
inline const QString legacyLine =
        QStringLiteral("I Firmware has no usable OpenXR runtime (a PICO OS update may add it) -> "
                       "installing the Legacy build.");
inline const QString storageUnknown =
        QStringLiteral("I Could not find the headset's storage folder; the app's data folders "
                       "were left in place.");
inline const QString storageUnanswered = 'E' + storageUnknown.mid(1);
inline const QString notAsked =
        QStringLiteral("E Could not read the installed apps from the Pico headset! -> Please "
                       "reconnect it and try again.");
inline const QString firmwareUnread =
        QStringLiteral("E Could not read the firmware of the Pico headset! -> Please reconnect "
                       "it and try again.");
inline QString dataLeft(const QStringList &paths)
{
    return QStringLiteral("E The app is uninstalled, but not all of its data could be removed; "
                          "these may still be on the headset: %1. -> To free their space, delete "
                          "them with a file manager on the headset.")
            .arg(paths.join(", "));
}

// Advice lines, as the advice table words them (its wording is tst_textrules' business), and
// errors with the advice line under them.
inline QString advice(const char *id)
{
    return QStringLiteral("I ") + adviceWithId(QString::fromLatin1(id)).text;
}
inline const QString reconnectAdvice = advice("reconnect");
inline const QString noAnswerAdvice = advice("no-answer");
inline const QString adbBlockedAdvice = advice("adb-blocked");
inline const QString otherAdbAdvice = advice("other-adb");
inline const QString adbServiceAdvice = advice("adb-service");
inline const QString storageAdvice = advice("storage");
inline const QString deleteFailedAdvice = advice("delete-failed");
inline const QString devicePolicyAdvice = advice("device-policy");
inline const QStringList notAuthorized = {
        QStringLiteral("E Device is NOT Authorized! -> Please allow USB debugging on the Pico "
                       "headset and try again."),
        advice("not-authorized")};
inline const QStringList notFound = {
        QStringLiteral("E Cannot find the Pico headset! -> Please make sure that it is connected "
                       "and has USB debugging enabled."),
        advice("not-found")};
// action: "installing" or "uninstalling"
inline QStringList disconnected(const QString &action)
{
    return {QStringLiteral("E Error %1 Package: The Pico headset was disconnected. -> Please "
                           "reconnect it and try again.")
                    .arg(action),
            reconnectAdvice};
}

// A device in recovery mode, and its status line: the last change of a case, whose line shows
// that every listing before it was read.
inline const QJsonObject recoveryDevice{{"serial", "PA9"}, {"state", "recovery"}};
inline const QString recoveryLine =
        QStringLiteral("I The Pico headset is not ready (adb lists it as recovery). -> Please "
                       "restart it.");

inline const QString package = "com.Brelvo.BrelvoVRViewer";
inline const QString storage = "/storage/emulated/0";
inline const QString listingHeader = "List of devices attached\n";
inline const QStringList devices = {"devices", "-l"};
inline QStringList listPackages(const QString &serial)
{
    return {"-s", serial, "shell", "pm", "list", "packages"};
}

// One ready device's line in `adb devices -l`.
inline QString readyLine(const QString &serial, const QString &model)
{
    return QStringLiteral("%1 device usb:1-1 product:p model:%2 device:d transport_id:1\n")
            .arg(serial, -22)
            .arg(model);
}

// The app's five data paths under a storage folder.
inline QStringList dataPaths(const QString &root)
{
    return {root + "/UE4Game/BrelvoVRViewer", root + "/UE4Game/UE4CommandLine.txt",
            root + QLatin1String("/obb/") + package,
            root + QLatin1String("/Android/obb/") + package,
            root + QLatin1String("/Download/obb/") + package};
}

} // namespace Expected

#endif // EXPECTED_H

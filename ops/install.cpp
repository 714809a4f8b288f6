#include "adb/adbanswers.h"
#include "adb/adbcommands.h"
#include "adb/devicelisting.h"
#include "app/cbrelvopico.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void CBrelvoPico::on_installPushButton_clicked()
{
    runAction(&CBrelvoPico::install);
}

void CBrelvoPico::install(const QString &headset)
{
    logWaitLine(QStringLiteral("Installing package, please wait ..."));
    if (!installPackage(headset) || !finishAction(PackageVerb::Install, headset))
        return;
    logInfo(QStringLiteral("Package installed successfully!"));
    // What a helper asks first, and what a newcomer looks for in vain on the home screen.
    const HeadsetAnswer dump = queryHeadset(Adb::dumpsysPackage(headset));
    logInfo(appOnHeadsetLine(dump.kind == HeadsetAnswer::Answered ? versionName(dump.text)
                                                                  : QString()));
}

bool CBrelvoPico::installPackage(const QString &headset)
{
    const std::optional<ListedDevice> device = stillTheHeadset(headset);
    if (!device)
        return false;

    QString apk = apkPico2Path;
    if (!device->isNeo2()) {
        const QString version = getPicoOsVersion(headset);
        const QString model = getDeviceModel(headset);
        const bool openXr = hasOpenXrRuntime(headset);
        // Which build suits the headset is not known without its answers: install none.
        if (known.unanswered.contains(headset)) {
            logError(QStringLiteral("Could not read the firmware of the Pico headset! -> Please "
                                    "reconnect it and try again."));
            advise(known.unanswered.value(headset));
            return false;
        }
        if (!version.isEmpty())
            logInfo(QStringLiteral("PICO OS version: ") + version);
        if (!model.isEmpty())
            logInfo(QStringLiteral("Device model: ") + modelWithName(model));
        if (openXr) {
            logInfo(QStringLiteral(
                    "Firmware provides an OpenXR runtime -> installing the OpenXR build."));
            apk = apkPath;
        } else {
            logInfo(QStringLiteral("Firmware has no usable OpenXR runtime (a PICO OS update may "
                                   "add it) -> installing the Legacy build."));
            apk = apkLegacyPath;
        }
    }
    // Name the missing build ourselves rather than leave it to adb's "failed to stat".
    if (!QFile::exists(apk)) {
        logError(missingFileError(apk));
        return false;
    }
    // The absolute path as the platform writes it: with backslashes on Windows.
    if (startAdbCommand(
                Adb::install(headset, QDir::toNativeSeparators(QFileInfo(apk).absoluteFilePath()))))
        waitLine.share = SentShare(QFileInfo(apk).size());
    return true;
}

/*
 * Builds every adb argument list, each word a separate process argument, and runs nothing.
 * Commands for one headset put "-s" and its serial first through forDevice. Shell commands add
 * "shell" after that, which is the layout deviceOf reads back.
 */
#include "adb/adbcommands.h"

namespace Adb {

namespace {

QStringList forDevice(const QString &serial, const QStringList &command)
{
    // For serial "X", forDevice("X", {"install", ...}) gives "-s", "X", "install", ...
    return QStringList{QStringLiteral("-s"), serial} + command;
}

QStringList shell(const QString &serial, const QStringList &command)
{
    // Shell commands become "-s", the serial, "shell", then the command's own words.
    return forDevice(serial, QStringList{QStringLiteral("shell")} + command);
}

} // namespace

QString deviceOf(const QStringList &command)
{
    // value() yields empty past the end, so an empty or one-word list gives no serial instead of
    // reading out of range.
    return command.value(0) == QLatin1String("-s") ? command.value(1) : QString();
}

QStringList picoOsVersionProperties()
{
    // Listed in the order they are tried.
    return {QStringLiteral("ro.pico.systemversion"),
            QStringLiteral("ro.pvr.internal.systemversion"),
            QStringLiteral("ro.product.build.version.incremental"),
            QStringLiteral("ro.system.build.version.incremental"),
            QStringLiteral("ro.build.version.incremental")};
}

QStringList devices()
{
    return {QStringLiteral("devices"), QStringLiteral("-l")};
}

QStringList trackDevices()
{
    return {QStringLiteral("track-devices"), QStringLiteral("-l")};
}

QStringList getprop(const QString &serial, const QString &property)
{
    return shell(serial, {QStringLiteral("getprop"), property});
}

QStringList echoExternalStorage(const QString &serial)
{
    // One shell argument, left unquoted, so that the headset's shell expands the variable.
    return shell(serial, {QStringLiteral("echo $EXTERNAL_STORAGE")});
}

QStringList listPackages(const QString &serial)
{
    // All of them: with the app's name as a filter, "not installed" would be an empty answer,
    // which a dropped link gives too. The list always holds the system's own "android".
    return shell(serial,
                 {QStringLiteral("pm"), QStringLiteral("list"), QStringLiteral("packages")});
}

QStringList catRuntimeManifest(const QString &serial)
{
    return shell(serial, {QStringLiteral("cat"), RuntimeManifestPath});
}

QStringList listRuntimeLibrary(const QString &serial, const QString &library)
{
    // Both candidate paths go to one ls, so a single answer shows whichever of them exist.
    return shell(serial,
                 {QStringLiteral("ls"), SystemLibraryDir + library, VendorLibraryDir + library});
}

QStringList removeAppData(const QString &serial, const QStringList &paths)
{
    // Each path stays its own argument to rm.
    return shell(serial, QStringList{QStringLiteral("rm"), QStringLiteral("-r")} + paths);
}

QStringList install(const QString &serial, const QString &apkPath)
{
    // -r lets install replace an app that is already installed.
    return forDevice(serial, {QStringLiteral("install"), QStringLiteral("-r"), apkPath});
}

QStringList uninstall(const QString &serial)
{
    return forDevice(serial, {QStringLiteral("uninstall"), PackageName});
}

QStringList dumpsysPackage(const QString &serial)
{
    return shell(serial, {QStringLiteral("dumpsys"), QStringLiteral("package"), PackageName});
}

QStringList killServer()
{
    return {QStringLiteral("kill-server")};
}

} // namespace Adb

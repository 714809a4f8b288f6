/*
 * Turns a headset choice into the words the user sees. situation() maps the choice's kind and adb
 * state to a row of the wordings table and to the text for its %1; statusLine and stopLine then
 * fill in that row's status or action wording. Both skip the table for AdbFailed and report adb's
 * own problem instead. statusLine also builds a state key, so that two reports of the same state
 * compare equal. The rest words the using-headset line, a disconnection, sizes in megabytes and
 * install progress, which SentShare keeps from going back.
 */
#include "app/headsetmessages.h"
#include "app/advice.h"

#include <algorithm>
#include <initializer_list>

namespace {

// The situations that the lines below tell, in the order of the table.
enum Situation {
    Unauthorized,
    NotAnswering,
    NoPermissions,
    NotReadyOther,
    NoDeviceYet,
    NoDevice,
    Several,
    NotAPico,
    NoAnswer,
    PicoReady,
    UnknownReady,
};

// %1 is the device's name, its state, or the names of the ready devices. An action stops with
// its line (none for a usable device) and the advice of that id under it (none where the line
// says what to do).
struct Wording
{
    const char *status;
    // Null for a usable device: stopLine then returns an empty StopLine.
    const char *action;
    // An id for adviceWithId; null where the line itself says what to do.
    const char *advice;
};

// Indexed by Situation with no bounds check, so a new situation needs a row at the same position
// here.
const Wording wordings[] = {
        {"A headset is connected but has not allowed USB debugging yet. -> Please put it on and "
         "allow USB debugging for this computer.",
         "Device is NOT Authorized! -> Please allow USB debugging on the Pico headset and try "
         "again.",
         "not-authorized"},
        {"The Pico headset does not answer (adb lists it as %1). -> Please reconnect it.",
         "The Pico headset does not answer (adb lists it as %1). -> Please reconnect it and try "
         "again.",
         "reconnect"},
        {"adb may not use the Pico headset's USB connection (adb lists it as \"no permissions\"). "
         "-> Please add the udev rule for it.",
         "adb may not use the Pico headset's USB connection (adb lists it as \"no permissions\"). "
         "-> Please add the udev rule for it and try again.",
         "udev"},
        {"The Pico headset is not ready (adb lists it as %1). -> Please restart it.",
         "The Pico headset is not ready (adb lists it as %1). -> Please restart it and try again.",
         "not-ready"},
        {"No headset is connected yet. -> Please connect the Pico headset by USB, with developer "
         "mode and USB debugging turned on.",
         "Cannot find the Pico headset! -> Please make sure that it is connected and has USB "
         "debugging enabled.",
         "not-found"},
        {"The headset was disconnected.",
         "Cannot find the Pico headset! -> Please make sure that it is connected and has USB "
         "debugging enabled.",
         "not-found"},
        {"Several Android devices are connected: %1. -> Please unplug all but the Pico headset "
         "before you install or uninstall.",
         "Several Android devices are connected: %1. -> Please unplug all but the Pico headset "
         "and try again.",
         nullptr},
        {"%1 is not a Pico headset. -> Please connect the Pico headset by USB, with developer mode "
         "and USB debugging turned on.",
         "%1 is not a Pico headset. -> Please connect the Pico headset by USB and try again.",
         "not-found"},
        {"%1 does not answer. -> Please unplug it and plug it in again.",
         "%1 does not answer. -> Please unplug it, plug it in again and try again.", "no-answer"},
        // Only a device that says it is a Pico is called one.
        {"Pico headset connected: %1.", nullptr, nullptr},
        {"Android device connected: %1. It does not say who made it; the program takes it for the "
         "headset.",
         nullptr, nullptr},
};

// False for an empty list; compares each listed state exactly, case included.
bool isOneOf(const QString &state, std::initializer_list<const char *> states)
{
    return std::any_of(states.begin(), states.end(),
                       [&state](const char *one) { return state == QLatin1String(one); });
}

// Where the choice leaves the user, and the name or state that its line tells. Not for a choice
// that adb could not make.
std::pair<Situation, QString> situation(const HeadsetChoice &choice, Before before)
{
    const QString &state = choice.notReady.state;
    switch (choice.kind) {
    case HeadsetChoice::NotReady:
        // "authorizing" shares the unauthorized line, so both ask the user to allow USB debugging.
        if (isOneOf(state, {"unauthorized", "authorizing"}))
            return {Unauthorized, state};
        if (isOneOf(state, {"offline", "detached", "connecting"}))
            return {NotAnswering, state};
        // Every other state falls to NotReadyOther, whose line names the state as adb lists it.
        return {state == QLatin1String("no permissions") ? NoPermissions : NotReadyOther, state};
    case HeadsetChoice::NoDevice:
        // No device after a listing that had some means the headset went away; before any, none
        // was connected yet.
        return {before == Before::DevicesListed ? NoDevice : NoDeviceYet, QString()};
    case HeadsetChoice::SeveralReady:
        return {Several, displayNames(choice.ready)};
    case HeadsetChoice::NotAPico:
        return {NotAPico, choice.headset.displayName()};
    case HeadsetChoice::NoAnswer:
        return {NoAnswer, choice.headset.displayName()};
    // Ready and AdbFailed leave the switch; AdbFailed is handled by both callers before they get
    // here, so only Ready reaches the line below.
    case HeadsetChoice::Ready:
    case HeadsetChoice::AdbFailed:
        break;
    }
    return {choice.knownPico ? PicoReady : UnknownReady, choice.headset.displayName()};
}

QString worded(const char *text, const QString &argument)
{
    const QString line = QString::fromUtf8(text);
    // Only lines with a placeholder get the argument; the others, such as the unauthorized one,
    // stay as written.
    return line.contains(QLatin1String("%1")) ? line.arg(argument) : line;
}

QString adbFailedLine(const HeadsetChoice &choice)
{
    // Not the headset's fault: say so rather than send the user to check the cable.
    return QStringLiteral("Error: ") + choice.problem;
}

QString serials(const QList<ListedDevice> &devices)
{
    QStringList names;
    for (const ListedDevice &device : devices)
        names << device.serial;
    return names.join(QLatin1String(", "));
}

} // namespace

StatusLine statusLine(const HeadsetChoice &choice, Before before)
{
    StatusLine line;
    // Five fields joined by spaces, the kind as its number and knownPico as 0 or 1, so equal
    // choices give equal keys.
    line.state =
            QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(choice.kind)
                    .arg(choice.headset.serial, displayNames(choice.ready), choice.notReady.state)
                    .arg(choice.knownPico);
    if (choice.kind == HeadsetChoice::AdbFailed) {
        line.kind = LogKind::Error;
        line.text = adbFailedLine(choice);
        return line;
    }
    // A headset that is settling is not reported yet: an empty state marks it as one that passes
    // by itself.
    if (choice.kind == HeadsetChoice::NotReady && choice.settling)
        line.state.clear();
    const auto [said, argument] = situation(choice, before);
    // The argument is empty for the rows without %1, such as both no-device rows.
    line.text = worded(wordings[said].status, argument);
    if (choice.kind == HeadsetChoice::Ready) {
        if (!choice.alsoListedAs.isEmpty())
            line.text += QStringLiteral(" It is also connected wirelessly.");
        // More than one ready device means at least one other besides the chosen headset.
        if (choice.ready.size() > 1)
            line.text += QStringLiteral(" Other Android devices are connected too.");
    }
    return line;
}

StopLine stopLine(const HeadsetChoice &choice)
{
    if (choice.kind == HeadsetChoice::AdbFailed) {
        const QString text = adbFailedLine(choice);
        return {text, adviceFor(text).text};
    }
    // DevicesListed is fixed here because both no-device rows share the same action and advice.
    const auto [said, argument] = situation(choice, Before::DevicesListed);
    const Wording &wording = wordings[said];
    if (!wording.action)
        return {};
    return {worded(wording.action, argument),
            wording.advice ? adviceWithId(QString::fromLatin1(wording.advice)).text : QString()};
}

QString usingHeadsetLine(const HeadsetChoice &choice)
{
    // Empty unless the headset is ready and either another device is ready too or it is also
    // listed wirelessly.
    if (choice.kind != HeadsetChoice::Ready
        || (choice.ready.size() < 2 && choice.alsoListedAs.isEmpty()))
        return QString();
    QString line = QStringLiteral("Using the Pico headset %1").arg(choice.headset.displayName());
    if (!choice.alsoListedAs.isEmpty())
        line += QStringLiteral("; it is also connected wirelessly (%1)")
                        .arg(serials(choice.alsoListedAs));
    if (choice.ready.size() > 1)
        line += QStringLiteral("; other Android devices are connected too");
    return line + QLatin1Char('.');
}

QString headsetDisconnected()
{
    return QStringLiteral("The Pico headset was disconnected. -> Please reconnect it and try "
                          "again.");
}

QString megabytes(qint64 bytes)
{
    const double mb = double(bytes) / (1024 * 1024);
    // 4404019 bytes gives 4.2 MB; from 9.95 on no decimal is shown, so a value that would round to
    // "10.0" reads "10 MB".
    return QStringLiteral("%1 MB").arg(mb, 0, 'f', mb < 9.95 ? 1 : 0);
}

QString SentShare::words(qint64 bytesRead, qint64 seconds)
{
    // Keeping the largest count means a negative or smaller reading never lowers the share.
    most = qMax(most, bytesRead);
    // Without a file size, or before any positive count, only the seconds are said.
    if (!wanted() || most <= 0)
        return QStringLiteral("%1 s").arg(seconds);
    // Once adb has read the whole file, it has sent it all, and what is left is the headset's
    // install.
    if (most >= size)
        return QStringLiteral("all of it sent; the headset is installing it, %1 s").arg(seconds);
    // Integer division rounds down: 150 MB read of 300 MB gives "50 % of 300 MB".
    return QStringLiteral("%1 % of %2, %3 s")
            .arg(most * 100 / size) // 99 at most, short of the whole file
            .arg(megabytes(size))
            .arg(seconds);
}

QString appOnHeadsetLine(const QString &versionName)
{
    // An empty version name leaves the number out of the app's name.
    const QString app = versionName.isEmpty()
            ? QStringLiteral("Brelvo VR Viewer")
            : QStringLiteral("Brelvo VR Viewer %1").arg(versionName);
    return app
            + QStringLiteral(" is now on the headset. -> Put the headset on and open it from the "
                             "Library, under Unknown sources.");
}

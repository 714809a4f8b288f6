/*
 * Turns what adb or the package manager printed into plain-words advice. Each row's pattern is
 * compiled once, in table order, and case-insensitively. adviceFor tries them in that order and
 * returns the first row that matches, with the expression's captured groups filling the advice's
 * %1 and %2. adviceWithId finds a row by its id instead of by a match and substitutes nothing.
 * Both translate the advice under the "Advice" context when asked, and give a default Advice when
 * nothing fits.
 */
#include "app/advice.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// What the program knows of adb's and the package manager's failures, one row each: a name,
// what to look for (a regular expression, any letter case), and the advice. The first row that
// matches gives the advice; %1 and %2 stand for what the expression's groups caught.
struct Row
{
    // Ids need not be unique ("older-system" names two rows), so a lookup by id stops at the first
    // row that carries it.
    const char *id;
    // Latin-1 text; the backslashes are doubled for C++, so "\\d+" reaches the regular expression
    // as \d+.
    const char *pattern;
    // QT_TRANSLATE_NOOP only marks the text for translation under "Advice"; it is translated when
    // it is looked up.
    const char *advice;
};

// Row order is the priority. For instance, "Failure [INSTALL_FAILED_OLDER_SDK: ... Requires newer
// sdk version #29 (current version is #26)]" matches the numbered older-system row before the bare
// INSTALL_FAILED_OLDER_SDK row, so it gets "needs Android API level 29, the headset has 26" rather
// than the wording without numbers.
const Row table[] = {
        {"signature", "INSTALL_FAILED_UPDATE_INCOMPATIBLE|signatures do not match",
         QT_TRANSLATE_NOOP("Advice",
                           "A copy of the app signed differently is already on the headset, so "
                           "this one cannot replace it. -> Press Uninstall, then Install again; "
                           "this removes the app's saved data from the headset.")},
        {"downgrade", "INSTALL_FAILED_VERSION_DOWNGRADE",
         QT_TRANSLATE_NOOP("Advice",
                           "The headset already has a newer version of the app. -> To go back to "
                           "this one, press Uninstall, then Install; this removes the app's saved "
                           "data from the headset.")},
        {"storage", "INSTALL_FAILED_INSUFFICIENT_STORAGE|not enough space|No space left",
         QT_TRANSLATE_NOOP("Advice",
                           "The headset does not have enough free space for the app. -> Please "
                           "free some space on the headset (remove apps or videos you no longer "
                           "need), then try again.")},
        {"older-system", "Requires newer sdk version #(\\d+) \\(current version is #(\\d+)\\)",
         QT_TRANSLATE_NOOP("Advice",
                           "The headset's system is too old for this build: it needs Android API "
                           "level %1, the headset has %2. -> Please update the headset's system "
                           "in its settings, then try again.")},
        {"older-system", "INSTALL_FAILED_OLDER_SDK",
         QT_TRANSLATE_NOOP("Advice",
                           "The headset's system is too old for this build. -> Please update the "
                           "headset's system in its settings, then try again.")},
        {"wrong-build",
         "INSTALL_FAILED_(DEPRECATED_SDK_VERSION|MISSING_SHARED_LIBRARY|NO_MATCHING_ABIS)",
         QT_TRANSLATE_NOOP("Advice",
                           "This build of the app is not made for this headset. -> Please get the "
                           "version of this program made for your headset, then try again.")},
        {"damaged-apk",
         "INSTALL_PARSE_FAILED_|INSTALL_FAILED_INVALID_APK|failed to stat|"
         "filename doesn't end \\.apk",
         QT_TRANSLATE_NOOP("Advice",
                           "The app's file beside this program is damaged or incomplete. -> "
                           "Please download this program again and unpack all of it, then try "
                           "again.")},
        {"refused-on-headset", "INSTALL_FAILED_USER_RESTRICTED|Install canceled by user",
         QT_TRANSLATE_NOOP("Advice",
                           "The headset refused the install. -> Please put the headset on, accept "
                           "the question it shows, and try again.")},
        {"test-build", "INSTALL_FAILED_TEST_ONLY",
         QT_TRANSLATE_NOOP("Advice",
                           "This build of the app is a test build, which cannot be installed this "
                           "way. -> Please ask Brelvo for a release build.")},
        {"device-policy", "DELETE_FAILED_DEVICE_POLICY_MANAGER",
         QT_TRANSLATE_NOOP("Advice",
                           "A device administration policy on the headset protects the app (for "
                           "example a company's or a kiosk's management). -> Please turn that "
                           "policy off in the headset's settings, or ask whoever manages the "
                           "headset, then try again.")},
        {"not-installed-for-user", "not installed for \\d+",
         QT_TRANSLATE_NOOP("Advice",
                           "The app is not installed for the headset's user, so there is nothing "
                           "to remove. -> If it still shows on the headset, restart the headset "
                           "and try again.")},
        {"delete-failed", "DELETE_FAILED_INTERNAL_ERROR",
         QT_TRANSLATE_NOOP("Advice",
                           "The headset could not remove the app; it may be in use or only partly "
                           "installed. -> Please restart the headset, then try Uninstall again.")},
        {"other-adb",
         "adb server version \\(\\d+\\) doesn't match this client|"
         "adb server is out of date",
         QT_TRANSLATE_NOOP("Advice",
                           "Another program on this computer runs a different adb (VR tools, game "
                           "engines and development tools bring their own). -> If the headset "
                           "keeps disconnecting, close that program and try again.")},
        {"reconnect",
         "device offline|device still authorizing|no devices/emulators found|"
         "device '[^']*' not found|The Pico headset was disconnected|"
         "adb lists it as (?:offline|detached|connecting)",
         QT_TRANSLATE_NOOP("Advice",
                           "The headset stopped answering. -> Please unplug it and plug it in "
                           "again, wake it up (put it on or press its power button), then try "
                           "again.")},
        {"adb-service",
         "failed to start daemon|cannot connect to daemon|failed to check server version",
         QT_TRANSLATE_NOOP("Advice",
                           "adb could not start its background service; another program may be "
                           "using its port (5037). -> Please close other programs that use adb, "
                           "or restart the computer, then try again.")},
        {"no-answer", "did not answer within \\d+ seconds?",
         QT_TRANSLATE_NOOP("Advice",
                           "The headset did not answer. -> Please wake it up, unplug it and plug "
                           "it in again, then try again.")},
        {"adb-blocked", "could not be started|a file it needs .* is missing",
         QT_TRANSLATE_NOOP("Advice",
                           "Security software may have removed or blocked adb in the tools folder "
                           "beside this program. -> Please download this program again, or allow "
                           "its folder in your security software, then try again.")},
        {"udev", "adb lists it as \"no permissions\"|no permissions \\(",
         QT_TRANSLATE_NOOP("Advice",
                           "On Linux, adb may use a USB device only through a udev rule. -> Please "
                           "install the package android-sdk-platform-tools-common (Debian, "
                           "Ubuntu) or add a rule for the headset to /etc/udev/rules.d/, make sure "
                           "that you are in the plugdev group, then unplug the headset and plug it "
                           "in again.")},
        {"not-ready", "adb lists it as (?:bootloader|recovery|sideload|rescue|host)",
         QT_TRANSLATE_NOOP("Advice",
                           "The headset is in a mode for repairing or updating its system, not "
                           "for apps. -> Please restart it normally (hold its power button), "
                           "then try again.")},
        {"not-authorized", "Device is NOT Authorized|device unauthorized",
         QT_TRANSLATE_NOOP("Advice",
                           "The question to allow USB debugging appears inside the headset. -> "
                           "Please put the headset on, tick \"Always allow from this computer\" "
                           "and tap Allow, then try again.")},
        {"not-found", "Cannot find the Pico headset|is not a Pico headset",
         QT_TRANSLATE_NOOP("Advice",
                           "Usually one of three things: -> developer mode and USB debugging are "
                           "not on in the headset's settings; the cable only charges (use one that "
                           "carries data, such as the headset's own); or the headset is plugged "
                           "into a hub or a front port (plug it straight into the computer).")},
};

} // namespace

Advice adviceFor(const QString &said)
{
    // Built once, on the first call, by a lambda whose static result C++ initialises only once
    // even across threads. Entry i is compiled from table[i], so the two lists share indices.
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> compiled;
        for (const Row &row : table)
            compiled << QRegularExpression(QString::fromLatin1(row.pattern),
                                           QRegularExpression::CaseInsensitiveOption);
        return compiled;
    }();
    // An index rather than a range loop, so that the matching row's id and advice are read from
    // table[i].
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        const QRegularExpressionMatch match = patterns.at(i).match(said);
        if (!match.hasMatch())
            continue;
        // Translated per call, so whichever translator is installed at that moment applies.
        QString text = QCoreApplication::translate("Advice", table[i].advice);
        // Each QString::arg fills the lowest-numbered %n still left, so group 1 fills %1 and group
        // 2 fills %2: "#29" and "#26" give "29" and "26". A pattern without groups has
        // lastCapturedIndex 0, so the loop is skipped and the advice stays as translated.
        for (int group = 1; group <= match.lastCapturedIndex(); ++group)
            text = text.arg(match.captured(group));
        // The id tells the caller which row matched, independently of the translated text.
        return {QString::fromLatin1(table[i].id), text};
    }
    // No row matched: a default-constructed Advice.
    return {};
}

// Matches the id exactly, letter case included, unlike the patterns; the advice is translated but
// any %1 and %2 in it are left as they are.
Advice adviceWithId(const QString &id)
{
    for (const Row &row : table) {
        if (id == QLatin1String(row.id))
            return {id, QCoreApplication::translate("Advice", row.advice)};
    }
    // An id that no row carries gives a default-constructed Advice.
    return {};
}

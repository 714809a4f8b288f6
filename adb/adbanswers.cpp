/*
 * Reads what adb and the headset's shell print. Answers are split into non-empty lines, and adb's
 * notices about its own server are recognised so they can be dropped or tracked. An install's exit
 * code and streams become empty for success, or a text saying what failed. isAdbNotice is the
 * shared filter that most readers consult before judging a line.
 */
#include "adb/adbanswers.h"

#include <QRegularExpression>

#include <algorithm>

QStringList answerLines(const QString &text)
{
    // CR LF is tried before CR, so the pair counts as one break. Empty parts are dropped, so
    // "a\r\n\r\nb" gives "a" and "b".
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineBreak, Qt::SkipEmptyParts);
}

QString oneLine(const QString &text)
{
    // Removes line breaks anywhere, not only at the ends: "12\r\n" becomes "12", and "a\nb"
    // becomes "ab".
    QString line = text;
    line.remove(QLatin1Char('\r'));
    line.remove(QLatin1Char('\n'));
    return line.trimmed();
}

bool isAdbNotice(const QString &line)
{
    // Current and older clients' wordings.
    static const QRegularExpression notice(QRegularExpression::anchoredPattern(QStringLiteral(
            "\\* daemon not running[.;] start(ing it now|ing now) (on port|at) .*"
            "|\\* daemon started successfully( \\*)?"
            "|adb server version \\(\\d+\\) doesn't match this client \\(\\d+\\); killing\\.\\.\\."
            "|adb server is out of date\\.\\s+killing\\.\\.\\.")));
    return notice.match(line.trimmed()).hasMatch();
}

QString withoutAdbNotices(const QString &text)
{
    QStringList kept = answerLines(text);
    kept.removeIf([](const QString &line) { return isAdbNotice(line); });
    return kept.join(QLatin1Char('\n'));
}

ServerStart serverStart(const QString &err)
{
    // A success or failure line decides at once. Other notices only mark Starting, and the scan
    // goes on. So "* daemon not running; starting now at ..." followed by "* daemon started
    // successfully" gives Started.
    ServerStart start = ServerStart::None;
    for (const QString &line : answerLines(err)) {
        const QString text = line.trimmed();
        if (text.startsWith(QLatin1String("* daemon started successfully")))
            return ServerStart::Started;
        if (text.startsWith(QLatin1String("* failed to start daemon")))
            return ServerStart::Failed;
        if (isAdbNotice(text))
            start = ServerStart::Starting;
    }
    return start;
}

QString otherAdbServerNotice(const QString &err)
{
    for (const QString &line : answerLines(err)) {
        // Of the notices, only the version-mismatch and out-of-date ones begin with "adb server".
        // The first of them is returned trimmed.
        if (isAdbNotice(line) && line.trimmed().startsWith(QLatin1String("adb server")))
            return line.trimmed();
    }
    return QString();
}

bool saidByAdb(const QString &err)
{
    // Anchored to the start of the trimmed line, so "adb: device unauthorized." matches while "ls:
    // x: No such file or directory" does not.
    static const QRegularExpression adb(QStringLiteral("^(error: |adb(\\.exe)?: |- waiting for )"));
    const QStringList lines = answerLines(err);
    return std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) {
        return !isAdbNotice(line) && adb.match(line.trimmed()).hasMatch();
    });
}

QString packageCommandFailure(int exitCode, const QString &out, const QString &err)
{
    bool success = false;
    bool failure = false;
    QStringList said;
    // The cause is usually on the error stream, so it comes first.
    for (const QString &line : answerLines(err) + answerLines(out)) {
        const QString text = line.trimmed();
        // Success needs a line that is exactly "Success". Any line starting with "Failure" counts
        // against it, even beside a "Success".
        success = success || text == QLatin1String("Success");
        failure = failure || text.startsWith(QLatin1String("Failure"));
        // adb's progress report: "Performing Streamed Install", "x.apk: 1 file pushed, ...".
        static const QRegularExpression progress(
                QStringLiteral("^Performing .*Install$|: \\d+ files? pushed"));
        if (!isAdbNotice(text) && !progress.match(text).hasMatch())
            said << line;
    }
    if (exitCode == 0 && success && !failure)
        return QString();
    if (!said.isEmpty())
        return said.join(QLatin1Char('\n'));
    // Exit code 1 with only progress lines gives the exit-code text. Exit 0 with nothing said and
    // no Success gives the last text.
    if (exitCode != 0)
        return QStringLiteral("adb ended with exit code %1.").arg(exitCode);
    return QStringLiteral("adb did not report success.");
}

bool mayMeanHeadsetLost(const QString &failure)
{
    // Also matches packageCommandFailure's two fallback texts. The multiline option lets ^error:
    // closed$ match one line among several.
    static const QRegularExpression lost(
            QStringLiteral("no devices/emulators found|device '[^']*' not found|device offline|"
                           "^error: closed$|adb ended with exit code|adb did not report success"),
            QRegularExpression::MultilineOption);
    const QStringList lines = answerLines(failure);
    return lost.match(failure).hasMatch()
            || (!lines.isEmpty() && lines.last().trimmed().endsWith(QLatin1Char(':')));
}

bool listsPackage(const QString &pmOutput, const QString &package)
{
    // Compared whole, so a line with a longer name that starts with this one never counts.
    const QString wanted = QLatin1String("package:") + package;
    const QStringList lines = answerLines(pmOutput);
    return std::any_of(lines.cbegin(), lines.cend(),
                       [&wanted](const QString &line) { return line.trimmed() == wanted; });
}

bool listsAnyPath(const QString &lsOutput, const QStringList &paths)
{
    const QStringList lines = answerLines(lsOutput);
    return std::any_of(lines.cbegin(), lines.cend(),
                       [&paths](const QString &line) { return paths.contains(line.trimmed()); });
}

QString versionName(const QString &dumpsys)
{
    // Only the first versionName line counts; later ones are ignored.
    static const QLatin1String key("versionName=");
    for (const QString &line : answerLines(dumpsys)) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(key))
            return trimmed.mid(key.size()).trimmed();
    }
    return QString();
}

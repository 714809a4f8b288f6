/*
 * Each test drives the app window through a fresh Bench whose scenario scripts what the fake adb
 * answers, then compares the log lines that one button click leaves with the expected ones.
 * click() installs the scenario, picks the adb timeout and presses the button. init() builds the
 * Bench before every test, and cleanup() checks it afterwards before destroying it. The tests use
 * a single headset serial, PA1, and the package and storage names from Expected.
 */
#include "app/activitylog.h"
#include "app/cbrelvopico.h"
#include "tests/support/bench.h"
#include "tests/support/expected.h"

#include <QJsonDocument>
#include <QTest>

using Calls = QList<QStringList>;
using namespace Expected;

// Install and Uninstall against an adb or a headset that misbehaves: huge or broken output,
// markup, hangs, crashes, no adb at all, and a headset unplugged between any two commands.
// Whatever happens, the user reads sensible lines, nothing outside the app's folders is ever
// removed, and no adb is left running.
class TestHostile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void uninstallAnswers_data();
    void uninstallAnswers();
    void unplugged_data();
    void unplugged();
    void memoryStaysBounded_data();
    void memoryStaysBounded();
    void adbCannotRun();

private:
    QStringList click(const QJsonObject &scenario, const char *button);
    void checkRemovalsStayInside() const;

    // One Bench per test: made in init(), read by the test and by cleanup(), and released only
    // after cleanup's checks have used its journal and process list.
    std::unique_ptr<Bench> bench;
};

void TestHostile::init()
{
    bench = std::make_unique<Bench>();
}

void TestHostile::cleanup()
{
    // Checked before the Bench is reset, while it can still report any adb left running by the
    // test.
    QCOMPARE(bench->runningAdb(), QList<QStringList>());
    checkRemovalsStayInside();
    bench.reset();
}

QStringList TestHostile::click(const QJsonObject &scenario, const char *button)
{
    bench->setScenario(scenario);
    // Where adb hangs, a short bound stops it soon; elsewhere the real bound leaves a slow build
    // (a sanitizer's, or Wine's) all the time it needs to read even 20 MB.
    const bool hangs = QJsonDocument(scenario).toJson().contains("\"hang\"");
    bench->window()->setAdbTimeout(hangs ? 1500 : CBrelvoPico::AdbTimeoutMs);
    return bench->click(button);
}

void TestHostile::checkRemovalsStayInside() const
{
    const QStringList allowed = dataPaths(storage);
    for (const QStringList &call : bench->journal()) {
        // Only journaled calls that contain "rm" are checked; every other call passes.
        const qsizetype rm = call.indexOf("rm");
        if (rm < 0)
            continue;
        // Any rm must go to PA1 through the shell and name exactly the allowed paths after "rm
        // -r", in that order. Another serial, an extra path or a missing one fails the test.
        QCOMPARE(call.mid(0, rm), (QStringList{"-s", "PA1", "shell"}));
        QCOMPARE(call.mid(rm), (QStringList{"rm", "-r"} + allowed));
    }
}

static QJsonObject bytes(const QByteArray &out, int repeat = 1)
{
    // The fake writes the decoded bytes repeat times. For example, "package:x " (10 bytes)
    // repeated 2*1024*1024 times gives 20 MiB of standard output.
    return {{"stdoutBase64", QString::fromLatin1(out.toBase64())}, {"stdoutRepeat", repeat}};
}

static QString capped(const QString &prefix, const QString &text)
{
    // This is the expected form of a log line cut short: the prefix, the first MaxLogLineLength -
    // prefix.size() + 2 characters of the text, and an ellipsis. Whatever the prefix, the line is
    // therefore MaxLogLineLength + 3 characters long.
    return prefix + text.left(MaxLogLineLength - prefix.size() + 2) + QChar(0x2026);
}

void TestHostile::uninstallAnswers_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<bool>("packageQueryToo"); // or the headset answers it: the app is there
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QJsonObject>("uninstallAnswer"); // empty: the simulated headset answers

    QTest::newRow("20 MB of output")
            << bytes("package:x ", 2 * 1024 * 1024) << true
            << QStringList{uninstalling, "I Package is already uninstalled!"} << QJsonObject();
    QTest::newRow("20 MB storage path")
            << bytes("/sdcard ", 2 * 1024 * 1024 / 8) << false
            << QStringList{uninstalling, uninstalled, storageUnknown} << QJsonObject();
    QTest::newRow("every query hangs")
            << QJsonObject{{"hang", true}} << true
            << QStringList{uninstalling, notAsked, noAnswerAdvice} << QJsonObject();
    QTest::newRow("every query crashes")
            << QJsonObject{{"stdout", "package:" + package + "\n"}, {"crash", true}} << true
            << QStringList{uninstalling, notAsked} << QJsonObject();
    QTest::newRow("storage query hangs")
            << QJsonObject{{"hang", true}} << false
            << QStringList{uninstalling, uninstalled, storageUnanswered, noAnswerAdvice}
            << QJsonObject();
    // The uninstall prints 16 'E' bytes (20 << 20) / 16 = 1310720 times, which matches the
    // 20971520 'E's that capped() is given.
    QTest::newRow("20 MB uninstall error")
            << bytes("/sdcard\n") << false
            << QStringList{uninstalling,
                           capped("E Error uninstalling Package: ", QString(20 << 20, 'E'))}
            << QJsonObject{{"stderr", "EEEEEEEEEEEEEEEE"},
                           {"stderrRepeat", (20 << 20) / 16},
                           {"exitCode", 1}};
}

void TestHostile::uninstallAnswers()
{
    QFETCH(QJsonObject, answer);
    QFETCH(bool, packageQueryToo);
    QFETCH(QStringList, lines);
    QFETCH(QJsonObject, uninstallAnswer);
    // Every command after the listing gets the same answer, but the uninstall (and the package
    // query, where the headset answers it).
    QJsonArray rules;
    // These specific rules come ahead of the catch-all "-s PA1" rule, which also matches them by
    // prefix. The rules with an empty answer exempt the uninstall, and the pm query when
    // packageQueryToo is false, from the shared answer.
    if (!uninstallAnswer.isEmpty())
        rules << Bench::rule({"-s", "PA1", "uninstall", package}, uninstallAnswer);
    rules << Bench::startingWith({"-s", "PA1", "uninstall"}, {});
    if (!packageQueryToo)
        rules << Bench::startingWith({"-s", "PA1", "shell", "pm"}, {});
    rules << Bench::startingWith({"-s", "PA1"}, {answer});
    const QJsonObject device = with(Bench::pico("PA1"), {{"packages", QJsonArray{package}}});
    QCOMPARE(click(Bench::simulated({device}, rules), "uninstallPushButton"), lines);
}

void TestHostile::unplugged_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("after"); // adb calls answered before the headset is gone
    QTest::addColumn<QStringList>("lines");

    const QString version = "I PICO OS version: 5.7.1";
    const QString model = "I Device model: Pico 4";
    QTest::newRow("install, before the click") << "install" << 0 << notFound;
    QTest::newRow("install, after the first detection")
            << "install" << 1 << QStringList{installing} + notFound;
    // This loop adds four rows, after = 2 to 5, named by the questions asked after the first two
    // calls. For example, after = 2 gives "after 0 questions".
    for (int after = 2; after <= 5; ++after)
        QTest::addRow("install, after %d questions", after - 2)
                << "install" << after << QStringList{installing, firmwareUnread, reconnectAdvice};
    QTest::newRow("install, after the library listing")
            << "install" << 6
            << QStringList{installing, version, model, openXrLine} + disconnected("installing");

    QTest::newRow("uninstall, before the click") << "uninstall" << 0 << notFound;
    QTest::newRow("uninstall, after the first detection")
            << "uninstall" << 1 << QStringList{uninstalling, notAsked, reconnectAdvice};
    QTest::newRow("uninstall, after the package query")
            << "uninstall" << 2 << QStringList{uninstalling} + notFound;
    QTest::newRow("uninstall, after the second detection")
            << "uninstall" << 3 << QStringList{uninstalling} + disconnected("uninstalling");
    QTest::newRow("uninstall, after the uninstall")
            << "uninstall" << 4
            << QStringList{uninstalling, uninstalled, storageUnanswered, reconnectAdvice};
    QTest::newRow("uninstall, after the storage query")
            << "uninstall" << 5
            << QStringList{uninstalling, uninstalled, dataLeft(dataPaths(storage)),
                           reconnectAdvice};
}

void TestHostile::unplugged()
{
    QFETCH(QString, action);
    QFETCH(int, after);
    QFETCH(QStringList, lines);

    const bool install = action == "install";
    const QJsonObject device = install
            ? Bench::pico("PA1")
            : with(Bench::pico("PA1"), {{"packages", QJsonArray{package}}});
    // vanishAfter is merged into the simulated scenario, so the headset answers that many adb
    // calls and is gone for the rest.
    QCOMPARE(click(with(Bench::simulated({device}), {{"vanishAfter", after}}),
                   install ? "installPushButton" : "uninstallPushButton"),
             lines);
    // Nothing is ever sent with an empty serial.
    for (const QStringList &call : bench->journal())
        QVERIFY(call.size() < 2 || call.at(0) != "-s" || !call.at(1).isEmpty());
}

static qint64 peakMemoryKb()
{
    // This reads Linux's peak resident set size in KiB, and returns -1 when the file cannot be
    // opened or has no VmHWM line.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void TestHostile::memoryStaysBounded_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("lastLine");

    const QString flood(MaxLogLineLength, 'A');
    QTest::newRow("a query") << QStringList{"-s", "PA1", "shell", "getprop", "ro.product.model"}
                             << onHeadset();
    QTest::newRow("the install") << QStringList{"-s", "PA1", "install", "-r"}
                                 << capped("E Error installing Package: ", flood);
}

void TestHostile::memoryStaysBounded()
{
    QFETCH(QStringList, command);
    QFETCH(QString, lastLine);
#if !defined(Q_OS_LINUX) || defined(__SANITIZE_ADDRESS__)
    QSKIP("needs Linux's peak memory figure, without a sanitizer's quarantine of freed memory");
#endif
    // 400 MiB of output, which adb keeps writing whatever is read.
    const QJsonObject flood{
            {"stdoutBase64", QString::fromLatin1(QByteArray(65536, 'A').toBase64())},
            {"stdoutRepeat", 6400}};
    const QJsonObject scenario =
            Bench::simulated({Bench::pico("PA1")}, {Bench::startingWith(command, {flood})});
    // The window is built before the peak is reset, so its own allocations fall outside before and
    // after.
    bench->window(); // the window's own memory is not what is measured
    // Writing 5 to clear_refs starts the peak afresh.
    QFile clear("/proc/self/clear_refs");
    QVERIFY(clear.open(QIODevice::WriteOnly) && clear.write("5") == 1);
    clear.close();
    const qint64 before = peakMemoryKb();
    // Both rows press Install. The flood reaches whichever command matches the row, and the last
    // log line shows how the app bounded it.
    QCOMPARE(click(scenario, "installPushButton").constLast(), lastLine);
    const qint64 grown = peakMemoryKb() - before;
    qInfo("peak memory grew by %lld KiB", grown);
    // Growth must stay under 100 MiB (100 * 1024 KiB), a quarter of what adb wrote. The app
    // therefore cannot have kept the whole output.
    QVERIFY2(grown < 100 * 1024, qPrintable(QString::number(grown)));
}

void TestHostile::adbCannotRun()
{
#ifdef Q_OS_WIN
    // adb.exe does not start without its DLL beside it.
    QVERIFY(QFile::remove(bench->path("tools/AdbWinApi.dll")));
    const QString failure =
            "E Error: adb could not run: a file it needs (such as AdbWinApi.dll) is "
            "missing beside it. -> Please restore the tools folder beside the "
            "program.";
#else
    // With only owner read and write permission and no execute bit, starting adb fails.
    QFile(bench->path(Bench::adbFileName())).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QString failure = "E Error: \"./" + Bench::adbFileName()
            + "\" could not be started. -> Please check that it is there and complete; security "
              "software may be blocking it.";
#endif
    // Both buttons report the same start failure, each on a new empty scenario set by click().
    QCOMPARE(click({}, "installPushButton"), (QStringList{failure, adbBlockedAdvice}));
    QCOMPARE(click({}, "uninstallPushButton"), (QStringList{failure, adbBlockedAdvice}));
}

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"

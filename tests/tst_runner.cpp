/*
 * Checks how the window's runAdbCommand reports one adb run, using a Bench whose fake adb follows
 * JSON rules. The output rows hand raw bytes to the fake adb and expect the run's two streams
 * decoded unchanged: CR LF is kept, and each invalid UTF-8 sequence becomes a replacement
 * character. hungAdbIsStopped runs a command that never ends under a shortened bound. It expects
 * the text read before the stop, no adb left running, and a later command that still runs.
 */
#include "app/cbrelvopico.h"
#include "tests/support/bench.h"

#include <QFile>
#include <QTest>

// Running adb: what it receives, and what comes back of its two output streams.
class TestRunner : public QObject
{
    Q_OBJECT

private slots:
    void output_data();
    void output();
    void hungAdbIsStopped();
};

void TestRunner::output_data()
{
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<QString>("stdOut");
    QTest::addColumn<QString>("stdErr");

    QTest::newRow("CR LF lines") << QByteArray("abc\r\ndef\r\n") << QByteArray("first\r\nsecond\n")
                                 << "abc\r\ndef\r\n"
                                 << "first\r\nsecond\n";
    QTest::newRow("UTF-8") << QByteArray("Pico \xe2\x80\x93 \xc3\xa9\n") << QByteArray()
                           << QString::fromUtf8("Pico \xe2\x80\x93 \xc3\xa9\n") << "";
    // Invalid bytes in the middle and a lone lead byte at the end of a stream each become one
    // replacement character, and the valid text around them stays.
    QTest::newRow("invalid UTF-8")
            << QByteArray("a\xff"
                          "b")
            << QByteArray("\xc3") << QString("a") + QChar(QChar::ReplacementCharacter) + "b"
            << QString(QChar(QChar::ReplacementCharacter));
    QTest::newRow("nothing") << QByteArray() << QByteArray() << ""
                             << "";
}

void TestRunner::output()
{
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(QString, stdOut);
    QFETCH(QString, stdErr);

    // The bytes travel as base64 because a JSON string cannot carry invalid UTF-8. A nonzero exit
    // code of 3 still expects the Ended outcome, so a failing exit is reported as a finished run.
    Bench bench(
            Bench::rules({Bench::catchAll({{"stdoutBase64", QString::fromLatin1(out.toBase64())},
                                           {"stderrBase64", QString::fromLatin1(err.toBase64())},
                                           {"exitCode", 3}})}));
    const AdbRun run = bench.window()->runAdbCommand({"shell", "x"});
    QCOMPARE(run.outcome, AdbRun::Ended);
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.out, stdOut);
    QCOMPARE(run.err, stdErr);
}

void TestRunner::hungAdbIsStopped()
{
    Bench bench(Bench::rules(
            {Bench::rule({"hang"},
                         QJsonObject{{"stdout", "partial\n"}, {"stderr", "err\n"}, {"hang", true}}),
             Bench::catchAll(Bench::reply("next"))}));
    CBrelvoPico *window = bench.window();
    // The bound is shortened here; the slow test runs the real 30 seconds.
    window->setAdbTimeout(1500);
    // Empties the journal, so that the comparison at the end sees only this test's two commands
    // and none of the window's start-up commands.
    bench.clearJournal();
    const AdbRun run = window->runAdbCommand({"hang"});
    QCOMPARE(run.outcome, AdbRun::Stopped);
    QCOMPARE(run.out, "partial\n");
    QCOMPARE(run.err, "err\n");
    // An empty list shows that the hung adb was ended, not left running.
    QCOMPARE(bench.runningAdb(), QList<QStringList>());
    // The catch-all rule answers "next", so a command after the stop is still run and read
    // normally.
    QCOMPARE(window->runAdbCommand({"after"}).out, "next");
    QCOMPARE(bench.journal(), (QList<QStringList>{{"hang"}, {"after"}}));
}

QTEST_MAIN(TestRunner)
#include "tst_runner.moc"

/*
 * Drives the Install and Uninstall buttons through Bench and checks three things after each click:
 * the log lines the click returns, the adb calls recorded in the journal, and that no adb process
 * is left running. Bench builds a window over a program folder with a chosen set of APK files, and
 * an adb that either simulates headsets or answers by canned rules. The data slots build each
 * scenario as JSON from Bench helpers and the shared Expected strings. Each test fetches one row,
 * builds one Bench, shortens the adb timeout where needed, and clicks once.
 */
#include "app/cbrelvopico.h"
#include "tests/support/bench.h"
#include "tests/support/expected.h"

#include <QDir>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>

using Calls = QList<QStringList>;
using namespace Expected;

// The Install button from the click to the last line in the log, against a simulated headset
// and against canned adb answers.
class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    // Each data slot fills the QTest table that the test slot of the same name then fetches row by
    // row.
    void earlyStops_data();
    void earlyStops();
    void adbAnswers_data();
    void adbAnswers();
    void unansweredQuestions_data();
    void unansweredQuestions();
    // These two cases run one fixed scenario each, so they have no data table.
    void adbCannotStart();
    void waitingLineCountsTheSeconds();
};

// These rows stop the action before anything is installed: missing files, or a failure at the
// first device listing.
void TestInstall::earlyStops_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("adb");
    QTest::addColumn<int>("apks");
    QTest::addColumn<QJsonObject>("scenario");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<Calls>("calls");

    // AllApks is a bit mask, and a row leaves one build out by clearing its bit, as in all &
    // ~Bench::OpenXrApk.
    const int all = Bench::AllApks;
    const QJsonObject neo2 = Bench::simulated({Bench::pico("N2", "Pico Neo 2")});
    // The files are checked first, for either button: Uninstall needs the OpenXR build too.
    for (const char *button : {"installPushButton", "uninstallPushButton"}) {
        // With no adb and no APK, only the adb error is logged, so adb is checked before the APKs.
        // The journal stays empty.
        QTest::addRow("%s, no adb, no APK", button)
                << button << false << 0 << neo2 << QStringList{"E Error: Cannot find adb"}
                << Calls{};
        // This error is expected although the headset here would be given another build. No
        // listing is sent to adb.
        QTest::addRow("%s, no OpenXR APK, Neo 2 build present", button)
                << button << true << (all & ~Bench::OpenXrApk) << neo2
                << QStringList{"E Error: Cannot find Brelvo VR Viewer APK"} << Calls{};
    }
    // The line and advice of each headset state are the table's (tst_textrules); this is the
    // action stopping with them, having asked nothing more.
    const auto stop = [](const char *name, const QJsonObject &rule, const QStringList &lines) {
        // Every stop row has all builds present and expects exactly one adb call: the devices
        // listing.
        QTest::newRow(name) << "installPushButton" << true << int(Bench::AllApks)
                            << Bench::rules({rule}) << lines << Calls{devices};
    };
    // This is the first line for the two rows where adb ends with an error at the listing. Each
    // row then adds its own detail lines.
    const QString lookFailed = "E Error: adb could not look for the headset. -> Please close "
                               "other programs that use adb, or restart the computer, and try "
                               "again.";
    // The listing is adb's captured output for an unauthorized device, and the expected lines are
    // Expected's notAuthorized.
    stop("not authorized", Bench::listing(adbCapture("devices-unauthorized").out), notAuthorized);
    stop("adb crashes", Bench::rule(devices, QJsonObject{{"crash", true}}),
         {"E Error: adb stopped unexpectedly while looking for the headset. -> Please check that "
          "the tools folder beside the program is complete, and try again."});
    // the last lines of what the real adb says then
    stop("adb's server cannot start",
         Bench::rule(devices,
                     Bench::reply("",
                                  "* failed to start daemon\nadb: failed to check server "
                                  "version: cannot connect to daemon\n",
                                  1)),
         {lookFailed, "E * failed to start daemon",
          "E adb: failed to check server version: cannot connect to daemon", adbServiceAdvice});
    // An empty answer to the listing reads as no headset found, not as an adb failure.
    stop("adb prints nothing", Bench::catchAll(Bench::reply("")), notFound);
    // An exit code with empty output and an empty error stream gives the code itself and no advice
    // line.
    stop("adb ends with an exit code and says nothing",
         Bench::rule(devices, Bench::reply("", "", 1)),
         {lookFailed, "E adb ended with exit code 1."});
    // The "1 second" in the line comes from the 1000 ms timeout that earlyStops sets once it finds
    // the hang key.
    stop("adb does not answer", Bench::rule(devices, QJsonObject{{"hang", true}}),
         {"E Error: adb did not answer within 1 second. -> Please close other programs that use "
          "adb, or restart the computer, and try again.",
          noAnswerAdvice});
}

void TestInstall::earlyStops()
{
    QFETCH(QString, button);
    QFETCH(bool, adb);
    QFETCH(int, apks);
    QFETCH(QJsonObject, scenario);
    QFETCH(QStringList, lines);
    QFETCH(Calls, calls);

    // The third argument says whether an adb file is placed in the program folder. Other tests
    // leave it out and get an adb.
    Bench bench(scenario, apks, adb);
    // A short bound where adb hangs; elsewhere the real one, for a slow machine's sake.
    if (QJsonDocument(scenario).toJson().contains("\"hang\""))
        bench.window()->setAdbTimeout(1000);
    // click takes the object name of a push button and returns the log lines the action wrote.
    QCOMPARE(bench.click(qPrintable(button)), lines);
    QCOMPARE(bench.journal(), calls);
    // No adb process may outlive the action, including the rows where adb hung.
    QCOMPARE(bench.runningAdb(), QList<QStringList>());
}

// The install commands that reached adb, after the serial.
static Calls installs(const Calls &calls)
{
    // For example {"-s","N2","install","-r",path} becomes {"install","-r",path}.
    Calls sent;
    for (const QStringList &call : calls) {
        // Index 2 is the command after "-s" and the serial. value() gives an empty string for a
        // shorter call, so a devices listing is skipped.
        if (call.value(2) == "install")
            sent << call.mid(2);
    }
    return sent;
}

// In these rows a headset is found. The action runs to the end or to a later stop, and apk names
// the build the single install command must carry.
void TestInstall::adbAnswers_data()
{
    QTest::addColumn<QJsonObject>("scenario");
    QTest::addColumn<int>("apks");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("apk"); // in the install command; empty: none was sent

    const int all = Bench::AllApks;
    // neo2 here is a device object, not a scenario, so each row wraps it in Bench::simulated.
    const QJsonObject neo2 = Bench::pico("N2", "Pico Neo 2");
    // with() adds the given keys to the device object. Here it marks this firmware with oldShell.
    const QJsonObject olderG2 =
            with(Bench::pico("G2", "Pico G2 4K", "4.8.19", false), {{"oldShell", true}});
    // These lines come before the verdict for this device, and several rows append their own
    // ending to them.
    const QStringList g2Lines = {installing, "I PICO OS version: 4.8.19",
                                 "I Device model: Pico G2 4K", legacyLine};
    const QJsonObject phone{{"serial", "PHONE"}, {"state", "device"}, {"model", "Pixel 7"}};
    const QJsonObject emulator{{"serial", "emulator-5554"}, {"state", "device"}, {"model", "sdk"}};
    // Its row expects otherAdbAdvice after the normal success lines.
    const QJsonObject notices =
            with(Bench::simulated({neo2}), {{"noticesAt", QJsonArray{0, 1, 2}}});
    // installResult makes the install on this device fail with that code.
    const QJsonObject refusing =
            with(olderG2, {{"installResult", "INSTALL_FAILED_INSUFFICIENT_STORAGE"}});
    // These are two successive answers to the listing: first the headset is ready, then a phone
    // stands in its place.
    const QJsonArray changing = {Bench::reply(listingHeader + readyLine("N2", "Pico_Neo_2")),
                                 Bench::reply(listingHeader + readyLine("PHONE", "Pixel_7"))};

    // The build that each headset gets.
    QTest::newRow("Pico Neo 2") << Bench::simulated({neo2}) << all
                                << QStringList{installing, installed, onHeadset()}
                                << "BrelvoVRViewer-Pico2.apk";
    // The last argument picks the build: true sends the OpenXR APK and false the Legacy one. A
    // device without it gets the build of the row above.
    QTest::newRow("OpenXR") << Bench::simulated({Bench::pico("P4", "A8110", "5.7.1", true)}) << all
                            << QStringList{installing,
                                           "I PICO OS version: 5.7.1",
                                           "I Device model: Pico 4 (A8110)",
                                           openXrLine,
                                           installed,
                                           onHeadset()}
                            << "BrelvoVRViewer.apk";
    QTest::newRow("Legacy") << Bench::simulated({Bench::pico("G2", "Pico G2 4K", "4.8.19", false)})
                            << all << g2Lines + QStringList{installed, onHeadset()}
                            << "BrelvoVRViewer-Legacy.apk";
    // With an empty version and model, neither line is logged, and the build still follows the
    // flag.
    QTest::newRow("no version, no model")
            << Bench::simulated({Bench::pico("X1", "", "", true)}) << all
            << QStringList{installing, openXrLine, installed, onHeadset()} << "BrelvoVRViewer.apk";

    // crlf makes the simulated adb end its lines with CR LF, and the parsed result must not
    // change.
    QTest::newRow("Windows line ends")
            << with(Bench::simulated({neo2}), {{"crlf", true}}) << all
            << QStringList{installing, installed, onHeadset()} << "BrelvoVRViewer-Pico2.apk";
    QTest::newRow("another program's adb server")
            << notices << all << QStringList{installing, installed, onHeadset(), otherAdbAdvice}
            << "BrelvoVRViewer-Pico2.apk";
    // This row differs from Legacy only in oldShell, and the expected lines are the same.
    QTest::newRow("older firmware without a runtime")
            << Bench::simulated({olderG2}) << all << g2Lines + QStringList{installed, onHeadset()}
            << "BrelvoVRViewer-Legacy.apk";
    // The install command is still sent. The log shows adb's failure text, followed by
    // storageAdvice.
    QTest::newRow("older firmware refuses the install") << Bench::simulated({refusing}) << all
                                                        << g2Lines
                    + QStringList{"E Error installing Package: Failure "
                                  "[INSTALL_FAILED_INSUFFICIENT_STORAGE]",
                                  storageAdvice} << "BrelvoVRViewer-Legacy.apk";
    // A phone is listed first, yet the headset is still chosen, and one extra line notes the other
    // devices.
    QTest::newRow("a phone beside the headset")
            << Bench::simulated({phone, neo2}) << all
            << QStringList{"I Using the Pico headset Pico Neo 2 (N2); other Android devices are "
                           "connected too.",
                           installing, installed, onHeadset()}
            << "BrelvoVRViewer-Pico2.apk";
    // The listing that starts adb's server shows the headset offline while it connects it.
    const QJsonArray connecting = {
            Bench::replay("devices-server-starts-offline"),
            Bench::reply(listingHeader + readyLine("emulator-5554", "Pico_Neo_2"))};
    // The rule consumes one answer per listing, so the install proves the offline device was
    // listed again rather than reported as an error.
    QTest::newRow("offline while a new server connects it")
            << Bench::simulated({Bench::pico("emulator-5554", "Pico Neo 2")},
                                {Bench::rule(devices, connecting)})
            << all << QStringList{installing, installed, onHeadset()} << "BrelvoVRViewer-Pico2.apk";
    // An empty apk means no install command may reach adb.
    QTest::newRow("another device at the second detection")
            << Bench::simulated({neo2, phone}, {Bench::rule(devices, changing)}) << all
            << QStringList{installing,
                           "E The connected devices changed while the program was working. -> "
                           "Please keep only the Pico headset connected and try again."}
            << "";
    // The device lines come before the missing-file error. So, unlike the OpenXR check, this
    // build's file is checked only once the build is known.
    QTest::newRow("the Legacy build is missing")
            << Bench::simulated({Bench::pico("G2", "Pico G2 4K", "4.8.19", false)})
            << (all & ~Bench::LegacyApk)
            << g2Lines + QStringList{"E Error: Cannot find Brelvo VR Viewer Legacy APK"} << "";
    QTest::newRow("the Neo 2 build is missing")
            << Bench::simulated({neo2}) << (all & ~Bench::Pico2Apk)
            << QStringList{installing, "E Error: Cannot find Brelvo VR Viewer Pico Neo 2 APK"}
            << "";

    // The install's own verdicts, as adb gives them. The canned install leaves the headset
    // without the app, so the last line names no version.
    const auto answered = [&neo2](const QJsonObject &answer) {
        // startingWith matches any call that begins with these arguments, so the canned answer
        // replaces the install whatever the APK path is.
        return Bench::simulated({neo2}, {Bench::startingWith({"-s", "N2", "install"}, {answer})});
    };
    // onHeadset("") is the last line with no version.
    QTest::newRow("install-success")
            << answered(Bench::replay("install-success")) << all
            << QStringList{installing, installed, onHeadset("")} << "BrelvoVRViewer-Pico2.apk";
    // The error line repeats adb's own text, path included, as the capture gives it.
    QTest::newRow("install-failure")
            << answered(Bench::replay("install-failure")) << all
            << QStringList{installing,
                           "E Error installing Package: adb: failed to install "
                           "/tmp/BrelvoVRViewer.apk: Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]",
                           storageAdvice}
            << "BrelvoVRViewer-Pico2.apk";
    // Output written before the crash does not count as a successful install.
    QTest::newRow("adb crashes during the install")
            << answered({{"stdout", "Performing Streamed Install\n"}, {"crash", true}}) << all
            << QStringList{installing,
                           "E Error installing Package: adb stopped unexpectedly. -> Please "
                           "reconnect the headset and try again."}
            << "BrelvoVRViewer-Pico2.apk";
}

void TestInstall::adbAnswers()
{
    QFETCH(QJsonObject, scenario);
    QFETCH(int, apks);
    QFETCH(QStringList, lines);
    QFETCH(QString, apk);

    // Here adb is left at Bench's default.
    Bench bench(scenario, apks);
    QCOMPARE(bench.click("installPushButton"), lines);
    // One install at most, of that build, replacing the app if it is there.
    const Calls sent = {{"install", "-r", QDir::toNativeSeparators(bench.path(apk))}};
    QCOMPARE(installs(bench.journal()), apk.isEmpty() ? Calls() : sent);
    QCOMPARE(bench.runningAdb(), QList<QStringList>());
}

// Each row names one question by the prefix of its adb arguments. The test makes only that
// question fail.
void TestInstall::unansweredQuestions_data()
{
    QTest::addColumn<QStringList>("question");
    QTest::addColumn<QStringList>("lines");

    // These three questions go to serial P4. The maker question goes to PA8110, and the test
    // chooses the device by the serial.
    const QStringList manifest = {"-s", "P4", "shell", "cat"};
    const QStringList library = {"-s", "P4", "shell", "ls"};
    const QStringList version = {"-s", "P4", "shell", "getprop", "ro.pico.systemversion"};
    const QStringList maker = {"-s", "PA8110", "shell", "getprop", "ro.product.manufacturer"};
    // hung and dropped differ only in their advice. silent is for a device that is not recognised,
    // so the install line never appears.
    const QStringList hung = {installing, firmwareUnread, noAnswerAdvice};
    const QStringList dropped = {installing, firmwareUnread, reconnectAdvice};
    const QStringList silent = {
            "E Pico 4 (A8110, PA8110) does not answer. -> Please unplug it, plug it in "
            "again and try again.",
            noAnswerAdvice};
    QTest::newRow("OpenXR manifest, no answer in time") << manifest << hung;
    QTest::newRow("OpenXR library, link dropped") << library << dropped;
    // A device that cannot say who made it may be a phone: it is not taken for the headset.
    QTest::newRow("maker, no answer in time") << maker << silent;
    // adb before 35 ends a command whose link dropped with exit code 0 and no byte at all, and
    // older firmware's shell ends every command so: silence is no answer to a question.
    QTest::newRow("version, link dropped, no byte") << version << dropped;
    QTest::newRow("OpenXR library, link dropped, no byte") << library << dropped;
    QTest::newRow("maker, link dropped, no byte") << maker << silent;
    // What adb wrote before it crashed is no answer, though it names the library.
    QTest::newRow("OpenXR library, adb crashes")
            << library << QStringList{installing, firmwareUnread};
}

void TestInstall::unansweredQuestions()
{
    QFETCH(QStringList, question);
    QFETCH(QStringList, lines);
    // The tag sets the answer: "in time" means a hang, "crashes" means output and then a crash,
    // "no byte" means empty exit 0 on an oldShell device, and anything else means empty exit 255.
    const QString tag = QTest::currentDataTag();
    const bool hangs = tag.contains("in time");
    const QJsonObject a8110 =
            with(Bench::pico("PA8110", "A8110"), {{"product", "A8110"}, {"device", "A8110"}});
    // question.value(1) is the serial, which picks the device.
    const QJsonObject device = with(question.value(1) == "P4" ? Bench::pico("P4") : a8110,
                                    {{"oldShell", tag.contains("no byte")}});
    const QJsonObject answer = hangs ? QJsonObject{{"hang", true}}
            : tag.contains("crashes")
            ? QJsonObject{{"stdout", "/system/lib64/libopenxr_forwardloader.so\n"}, {"crash", true}}
            : Bench::reply("", "", tag.contains("no byte") ? 0 : 255);
    Bench bench(Bench::simulated({device}, {Bench::startingWith(question, {answer})}));
    // This sets a 1500 ms bound on each adb call, long enough for the wait line to count at least
    // one second.
    bench.window()->setAdbTimeout(1500);
    QCOMPARE(bench.click("installPushButton"), lines);
    // Nothing is installed, nothing more is asked, and the wait counted while adb did not answer.
    const Calls calls = bench.journal();
    // The last call in the journal is the failed question, so nothing was asked after it. Only its
    // prefix is compared, since the real call carries more arguments.
    QCOMPARE(calls.constLast().mid(0, question.size()), question);
    // Only for a hang that reached the install line: the log line at index 1 must show a count
    // such as "1 s". [1-9]\d* rules out "0 s".
    if (hangs && lines.constFirst() == installing)
        QVERIFY(QRegularExpression("^I Installing package, please wait \\.\\.\\. [1-9]\\d* s$")
                        .match(logLines(bench.window()).value(1))
                        .hasMatch());
}

void TestInstall::adbCannotStart()
{
    // adb answers both detections, then cannot be run any more (as when security software
    // steps in).
    const QString neo2 = listingHeader + readyLine("N2", "Pico_Neo_2");
    // breakAdb on the second listing answer means adb answers that listing and then cannot be
    // started again.
    const QJsonObject breaks = with(Bench::reply(neo2), {{"breakAdb", true}});
    // Both answers sit in one rule and are consumed in order, one per listing.
    Bench bench(Bench::rules({Bench::rule(devices, QJsonArray{Bench::reply(neo2), breaks})}));
    // The error quotes the adb file relative to the folder. adbFileName() gives the platform's
    // file name.
    QCOMPARE(bench.click("installPushButton"),
             (QStringList{installing,
                          "E Error installing Package: \"./" + Bench::adbFileName()
                                  + "\" could not be started. -> Please check that it "
                                    "is there and complete; security software may be "
                                    "blocking it.",
                          adbBlockedAdvice}));
    // Only the two listings reach the journal. The call that could not start is not recorded.
    QCOMPARE(bench.journal(), (Calls{devices, devices}));
}

void TestInstall::waitingLineCountsTheSeconds()
{
    // A 2500 ms install runs longer than the 1000 ms long wait set next, so the long-install note
    // must appear.
    Bench bench(Bench::simulated({with(Bench::pico("N2", "Pico Neo 2"), {{"installMs", 2500}})}));
    bench.window()->setLongWait(1000);

    QList<bool> during;
    probeButtonsDuringAction(bench, during);
    // The wait line as it reads while adb still works.
    QStringList seen;
    QTimer look;
    // Every 100 ms the log line at index 1 is sampled. This only fires while click keeps the event
    // loop running.
    connect(&look, &QTimer::timeout, [&] { seen << logLines(bench.window()).value(1); });
    look.start(100);
    bench.click("installPushButton");
    look.stop();
    // during must read exactly {false, false, true}; the meaning of each entry rests on
    // probeButtonsDuringAction, which is not in this file.
    QCOMPARE(during, (QList<bool>{false, false, true}));
    // The second clicks started nothing: exactly one install reached adb.
    QCOMPARE(installs(bench.journal()).size(), 1);

    // Counted in place while adb works, up to the whole wait at its end, with a word on long
    // installs once it is long.
    const QRegularExpression countedLine(
            "^I Installing package, please wait \\.\\.\\. (?:.*, )?(\\d+) s$");
    // At least one sample must be a counted wait line. On failure, every sample is printed joined
    // by "|".
    QVERIFY2(std::any_of(seen.cbegin(), seen.cend(),
                         [&](const QString &line) { return countedLine.match(line).hasMatch(); }),
             qPrintable(seen.join('|')));
    // mid(1) drops the line at index 0. The four that remain are the final wait line, the note,
    // installed, and onHeadset.
    const QStringList lines = logLines(bench.window()).mid(1);
    QCOMPARE(lines.size(), 4);
    // (?:.*, )? allows text before the seconds, such as a share sent, and group 1 captures the
    // seconds.
    const QRegularExpressionMatch counted = countedLine.match(lines.at(0));
    QVERIFY2(counted.hasMatch(), qPrintable(lines.at(0)));
    // The install took 2500 ms, so the final count must be at least 2 s.
    QVERIFY2(counted.captured(1).toInt() >= 2, qPrintable(lines.at(0)));
    QCOMPARE(lines.at(1),
             "I Big installs over USB can take several minutes. -> Please keep the headset awake "
             "and connected until the program says it is done.");
    QCOMPARE(lines.mid(2), (QStringList{installed, onHeadset()}));
}

QTEST_MAIN(TestInstall)
#include "tst_install.moc"

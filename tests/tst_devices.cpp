#include "app/cbrelvopico.h"
#include "tests/support/bench.h"
#include "tests/support/expected.h"

#include <QDir>
#include <QTest>

using Calls = QList<QStringList>;
using namespace Expected;

// Which device the program works on when adb lists more than the headset, or the headset more
// than once; what today's adb clients say when the headset goes; and one action at a time,
// whatever the order of the first paint and the first click.
class TestDevices : public QObject
{
    Q_OBJECT

private slots:
    void headsetOnlyItsAnswerNames_data();
    void headsetOnlyItsAnswerNames();
    void statusLineAsksOnce();
    void newerClients_data();
    void newerClients();
    void clickBeforeTheFirstPaint();
    void besideAnotherProgramsAdb();
};

static const QString usbSerial = "PA8110MGH7200123";
static const QString mdnsName = "adb-PA8110MGH7200123-kO2Rsd._adb-tls-connect._tcp";
static const QString phoneName = "Pixel 7 (0A1B2C3D4E5F)";

static QStringList getprop(const QString &serial, const QString &property)
{
    return {"-s", serial, "shell", "getprop", property};
}

// A phone with USB debugging on, with the app and its saved games.
static QJsonObject phone()
{
    return {{"serial", "0A1B2C3D4E5F"},
            {"state", "device"},
            {"model", "Pixel 7"},
            {"product", "panther"},
            {"device", "panther"},
            {"properties",
             QJsonObject{{"ro.product.model", "Pixel 7"},
                         {"ro.product.manufacturer", "Google"},
                         {"ro.product.brand", "google"}}},
            {"env", QJsonObject{{"EXTERNAL_STORAGE", "/sdcard"}}},
            {"files", QJsonObject{{"/sdcard/UE4Game/BrelvoVRViewer/Saved/SaveGame.sav", "x"}}},
            {"packages", QJsonArray{package}}};
}
static const Calls askPhone = {getprop("0A1B2C3D4E5F", "ro.product.manufacturer"),
                               getprop("0A1B2C3D4E5F", "ro.product.brand")};

// A Pico headset whose listing names only its model number, as some firmware has it.
static QJsonObject a8110(const QString &state = "device")
{
    const QJsonObject device = Bench::pico(usbSerial, "A8110");
    const QJsonObject properties =
            with(device.value("properties").toObject(),
                 {{"ro.product.manufacturer", "Pico"}, {"ro.serialno", usbSerial}});
    return with(device,
                {{"state", state},
                 {"product", "A8110"},
                 {"device", "A8110"},
                 {"properties", properties}});
}

static QStringList installOn(const Bench &bench, const QString &serial)
{
    return {"-s", serial, "install", "-r",
            QDir::toNativeSeparators(bench.path("BrelvoVRViewer.apk"))};
}

void TestDevices::headsetOnlyItsAnswerNames_data()
{
    QTest::addColumn<QJsonArray>("devices");
    QTest::addColumn<QString>("usingLine");
    QTest::addColumn<Calls>("asked");

    const auto a8110Also = [](const QString &alias) {
        return with(a8110(), {{"alsoListedAs", alias}});
    };
    QTest::newRow("beside a phone")
            << QJsonArray{a8110(), phone()}
            << "I Using the Pico headset Pico 4 (A8110, " + usbSerial
                    + "); other Android devices are connected too."
            << askPhone + Calls{getprop(usbSerial, "ro.product.manufacturer")};
    // adb 35.0.2 and later on Windows also reach a paired headset through mDNS.
    QTest::newRow("listed twice, by USB and mDNS") << QJsonArray{a8110Also(mdnsName)}
                                                   << "I Using the Pico headset Pico 4 (A8110, "
                    + usbSerial + "); it is also connected wirelessly (" + mdnsName
                    + ")." << Calls{getprop(usbSerial, "ro.product.manufacturer")};
    QTest::newRow("listed twice, by USB and adb connect")
            << QJsonArray{a8110Also("192.168.1.20:5555")}
            << "I Using the Pico headset Pico 4 (A8110, " + usbSerial
                    + "); it is also connected wirelessly (192.168.1.20:5555)."
            << Calls{getprop("192.168.1.20:5555", "ro.serialno"),
                     getprop(usbSerial, "ro.product.manufacturer")};
}

void TestDevices::headsetOnlyItsAnswerNames()
{
    QFETCH(QJsonArray, devices);
    QFETCH(QString, usingLine);
    QFETCH(Calls, asked);

    Bench bench(Bench::simulated(devices));
    const QStringList lines = bench.click("installPushButton");
    QCOMPARE(lines.value(0), usingLine);
    QCOMPARE(lines.constLast(), onHeadset());
    // Each device is asked once; everything after names the USB entry.
    const Calls calls = bench.journal();
    QCOMPARE(calls.mid(0, 1 + asked.size()), Calls{Expected::devices} + asked);
    QCOMPARE(calls.value(1 + asked.size()), Expected::devices);
    for (const QStringList &call : calls.mid(2 + asked.size()))
        QCOMPARE(call.mid(0, 2), (QStringList{"-s", usbSerial}));
    QCOMPARE(calls.value(calls.size() - 2), installOn(bench, usbSerial));
}

void TestDevices::statusLineAsksOnce()
{
    // The wording of each state is the table's (tst_textrules); this is the window asking the
    // devices who made them for its status line.
    const QString line = "I Pico headset connected: Pico 4 (A8110, " + usbSerial
            + "). Other Android devices are connected too.";
    Bench bench(Bench::simulated({a8110(), phone()}));
    bench.window()->show();
    QTRY_VERIFY_WITH_TIMEOUT(logLines(bench.window()).size() > 1, 20000);
    // The watcher's first listing is the same: nothing more is said, nothing asked again, until
    // the devices change.
    QTRY_VERIFY_WITH_TIMEOUT(bench.trackedListings() > 0, 20000);
    bench.setScenario(Bench::simulated({recoveryDevice}));
    QTRY_COMPARE_WITH_TIMEOUT(logLines(bench.window()).constLast(), recoveryLine, 20000);
    QCOMPARE(logLines(bench.window()).mid(1), (QStringList{line, recoveryLine}));
    const Calls calls = bench.journal();
    for (const QStringList &call : calls)
        QCOMPARE(calls.count(call), 1);
    bench.killRunningAdb();
}

void TestDevices::newerClients_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QJsonObject>("scenario");
    QTest::addColumn<QStringList>("lines");

    const QJsonObject installed = with(Bench::pico("PA1"), {{"packages", QJsonArray{package}}});
    // The headset goes right after the action's listings: adb 33 and later begin their own
    // words with "adb: ", which are no answer of the headset's to the questions.
    QTest::newRow("install, headset gone before the questions, adb 34")
            << "installPushButton"
            << with(Bench::simulated({installed}), {{"client", 34}, {"vanishAfter", 2}})
            << QStringList{installing, firmwareUnread, reconnectAdvice};

    const QJsonObject full =
            with(Bench::pico("PA1"), {{"installResult", "INSTALL_FAILED_INSUFFICIENT_STORAGE"}});
    QTest::newRow("install refused, adb 36 as adb.exe")
            << "installPushButton" << with(Bench::simulated({full}), {{"client", 36}})
            << QStringList{installing,
                           "I PICO OS version: 5.7.1",
                           "I Device model: Pico 4",
                           openXrLine,
                           "E Error installing Package: adb.exe: failed to install %APK%: "
                           "Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]",
                           storageAdvice};
    QTest::newRow("headset lost during the install, adb's sentence cut")
            << "installPushButton"
            << Bench::simulated({with(Bench::pico("PA1"), {{"dropDuringInstall", true}})})
            << QStringList{installing, "I PICO OS version: 5.7.1", "I Device model: Pico 4",
                           openXrLine}
                    + disconnected("installing");
    // adb 1.0.41 and 34.0.5 end a command whose link dropped with exit code 0 and no word.
    const QJsonObject dropsAtQuery =
            with(Bench::simulated({installed},
                                  {Bench::rule(listPackages("PA1"),
                                               {Bench::replay("adb-34.0.5/shell-link-dropped")})}),
                 {{"vanishAfter", 2}});
    QTest::newRow("link drops during the package query, adb 34")
            << "uninstallPushButton" << dropsAtQuery
            << QStringList{uninstalling, notAsked, reconnectAdvice};
    // The devices, pm, the devices once more, and the uninstall during which it goes.
    const QJsonObject dropsAtUninstall =
            with(Bench::simulated({installed},
                                  {Bench::rule({"-s", "PA1", "uninstall", package},
                                               {Bench::replay("uninstall-link-dropped")})}),
                 {{"vanishAfter", 4}});
    QTest::newRow("link drops during the uninstall, adb 1.0.41")
            << "uninstallPushButton" << dropsAtUninstall
            << QStringList{uninstalling} + disconnected("uninstalling");
    // adb 35.0.1 and later (client/commandline.cpp: a shell whose link drops returns 255).
    QTest::newRow("link drops during a query, derived from adb 35's source")
            << "uninstallPushButton"
            << Bench::simulated({installed},
                                {Bench::rule(listPackages("PA1"), Bench::reply("", "", 255))})
            << QStringList{uninstalling, notAsked, reconnectAdvice};
}

void TestDevices::newerClients()
{
    QFETCH(QString, button);
    QFETCH(QJsonObject, scenario);
    QFETCH(QStringList, lines);
    Bench bench(scenario);
    lines.replaceInStrings("%APK%", QDir::toNativeSeparators(bench.path("BrelvoVRViewer.apk")));
    QCOMPARE(bench.click(qPrintable(button)), lines);
}

void TestDevices::clickBeforeTheFirstPaint()
{
    Bench bench(Bench::simulated({with(Bench::pico("PA1"), {{"installMs", 2000}})}));
    CBrelvoPico *window = bench.window();
    QList<bool> enabledDuring;
    probeButtonsDuringAction(bench, enabledDuring);
    // The window is painted inside the action's first wait.
    window->show();
    const QStringList lines = bench.click("installPushButton");
    QCOMPARE(lines.constFirst(), installing);
    QCOMPARE(lines.constLast(), onHeadset());
    QCOMPARE(enabledDuring, (QList<bool>{false, false, true}));
    // The two detections of the action, and no third of the start-up's.
    const Calls calls = bench.journal();
    QCOMPARE(calls.count(devices), 2);
    QCOMPARE(calls.count(installOn(bench, "PA1")), 1);
    bench.killRunningAdb();
}

void TestDevices::besideAnotherProgramsAdb()
{
    // Another program's adb replaces the server every 300 ms, and this program's replaces it
    // back; the install takes longer than that.
    Bench bench(with(Bench::simulated({with(Bench::pico("PA1"), {{"installMs", 1500}})}),
                     {{"otherAdbPollsMs", 300}}));
    CBrelvoPico *window = bench.window();
    window->show();
    const QString connected = "I Pico headset connected: Pico 4 (PA1).";
    QTRY_COMPARE_WITH_TIMEOUT(logLines(window).mid(1), (QStringList{connected, otherAdbAdvice}),
                              20000);
    // The watcher rests once its server was replaced: no adb of its own keeps the fight going,
    // not while the user waits, nor while the install runs; the word on it is said once.
    QCOMPARE(bench.journal().count({"track-devices", "-l"}), 1);
    QCOMPARE(bench.click("installPushButton"),
             (QStringList{installing, "I PICO OS version: 5.7.1", "I Device model: Pico 4",
                          openXrLine,
                          "E Error installing Package: adb's background service was replaced in "
                          "the middle, most likely by another program's adb; the app may already "
                          "be on the headset. -> Please press Install again to make sure."}));
    QCOMPARE(bench.deviceState().value("installedApk"), "BrelvoVRViewer.apk");
    // After the action it follows the devices again.
    QTRY_COMPARE_WITH_TIMEOUT(bench.journal().constLast(), (QStringList{"track-devices", "-l"}),
                              20000);
    QCOMPARE(bench.journal().count({"track-devices", "-l"}), 1);
    bench.killRunningAdb();
}

QTEST_MAIN(TestDevices)
#include "tst_devices.moc"

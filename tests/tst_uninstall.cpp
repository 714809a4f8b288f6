#include "app/cbrelvopico.h"
#include "tests/support/bench.h"
#include "tests/support/expected.h"

#include <QTest>

using Calls = QList<QStringList>;
using namespace Expected;

// The Uninstall button from the click to the last line in the log.
class TestUninstall : public QObject
{
    Q_OBJECT

private slots:
    void removesExactlyTheAppData();
    void unsafeStorageRemovesNothing_data();
    void unsafeStorageRemovesNothing();
    void unansweredQuestions_data();
    void unansweredQuestions();
    void verdicts_data();
    void verdicts();
    void adbAnswers_data();
    void adbAnswers();
};

static const QStringList uninstallPA1 = {"-s", "PA1", "uninstall", package};

// A headset with the app, its data, and other files that must survive.
static QJsonObject installedPico()
{
    QJsonObject device = Bench::pico("PA1");
    device.insert("packages", QJsonArray{"com.android.settings", package});
    QJsonObject files = device.value("files").toObject();
    files.insert(storage + "/UE4Game/BrelvoVRViewer/Saved/Config.ini", "x");
    files.insert(storage + "/UE4Game/UE4CommandLine.txt", "x");
    files.insert(storage + "/UE4Game/OtherGame/data.pak", "keep");
    files.insert(storage + "/Android/obb/" + package + "/main.1.obb", "x");
    files.insert(storage + "/Android/obb/com.other.app/main.obb", "keep");
    files.insert(storage + "/Download/obb/" + package + "/patch.obb", "x");
    files.insert(storage + "/Download/movie.mp4", "keep");
    files.insert(storage + "/DCIM/photo.jpg", "keep");
    device.insert("files", files);
    QJsonArray dirs = device.value("dirs").toArray();
    dirs << storage + "/obb/" + package;
    device.insert("dirs", dirs);
    return device;
}

void TestUninstall::removesExactlyTheAppData()
{
    Bench bench(Bench::simulated({installedPico()}));
    QCOMPARE(bench.click("uninstallPushButton"), (QStringList{uninstalling, uninstalled}));
    QCOMPARE(bench.journal(),
             (Calls{devices,
                    listPackages("PA1"),
                    devices,
                    uninstallPA1,
                    {"-s", "PA1", "shell", "echo $EXTERNAL_STORAGE"},
                    QStringList{"-s", "PA1", "shell", "rm", "-r"} + dataPaths(storage)}));

    const QJsonObject state = bench.deviceState();
    QStringList left = state.value("files").toObject().keys();
    QStringList kept = {storage + "/DCIM/photo.jpg",
                        storage + "/Download/movie.mp4",
                        storage + "/Android/obb/com.other.app/main.obb",
                        storage + "/UE4Game/OtherGame/data.pak",
                        "/system/lib64/libc.so",
                        "/system/lib64/libopenxr_forwardloader.so",
                        "/vendor/etc/openxr/1/active_runtime.json"};
    left.sort();
    kept.sort();
    QCOMPARE(left, kept);
    QCOMPARE(state.value("dirs").toArray(), (QJsonArray{storage + "/Download", storage + "/DCIM"}));
    QVERIFY(!state.value("packages").toArray().contains(package));
}

void TestUninstall::unsafeStorageRemovesNothing_data()
{
    QTest::addColumn<QString>("storageText");
    // One row of each kind; the storage rule's own table holds the rest.
    QTest::newRow("empty") << "";
    QTest::newRow("two words") << "/storage/emulated/0 x";
    QTest::newRow("parent segment") << "/sdcard/../../system";
}

void TestUninstall::unsafeStorageRemovesNothing()
{
    QFETCH(QString, storageText);
    QJsonObject device = installedPico();
    device.insert("env", QJsonObject{{"EXTERNAL_STORAGE", storageText}});
    const QJsonObject before = device.value("files").toObject();
    // The storage text reaches the program unchanged, blanks included.
    Bench bench(Bench::simulated({device},
                                 {Bench::rule({"-s", "PA1", "shell", "echo $EXTERNAL_STORAGE"},
                                              Bench::reply(storageText + "\n"))}));

    QCOMPARE(bench.click("uninstallPushButton"),
             (QStringList{uninstalling, uninstalled, storageUnknown}));
    for (const QStringList &call : bench.journal())
        QVERIFY2(!call.contains("rm"), qPrintable(call.join(' ')));
    QCOMPARE(bench.deviceState().value("files").toObject(), before);
}

void TestUninstall::unansweredQuestions_data()
{
    QTest::addColumn<QStringList>("question");
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QStringList>("lines");

    const QStringList pm = listPackages("PA1");
    const QStringList echo = {"-s", "PA1", "shell", "echo $EXTERNAL_STORAGE"};
    const QStringList rm = {"-s", "PA1", "shell", "rm"};
    // adb before 35 ends a command whose link dropped with exit code 0 and no byte at all, and
    // older firmware's shell ends every command so: silence is no answer to a question.
    const QJsonObject silence = Bench::reply("", "", 0);
    QTest::newRow("installed apps, link dropped, no byte")
            << pm << silence << QStringList{uninstalling, notAsked, reconnectAdvice};
    QTest::newRow("storage, link dropped, no byte")
            << echo << silence
            << QStringList{uninstalling, uninstalled, storageUnanswered, reconnectAdvice};
    // A removal says nothing when it removed everything. The app itself is gone; the log says
    // which of its data may be left, after the uninstall's success.
    const QStringList all = dataPaths(storage);
    QTest::newRow("removal, no byte") << rm << silence << QStringList{uninstalling, uninstalled};
    QTest::newRow("removal, no answer in time")
            << rm << QJsonObject{{"hang", true}}
            << QStringList{uninstalling, uninstalled, dataLeft(all), noAnswerAdvice};
    QTest::newRow("removal, link dropped")
            << rm << Bench::reply("", "", 255)
            << QStringList{uninstalling, uninstalled, dataLeft(all), reconnectAdvice};
    QTest::newRow("removal, one folder refused")
            << rm
            << Bench::reply("",
                            "rm: " + all.at(3) + "/main.1.obb: Permission denied\nrm: " + all.at(2)
                                    + ": No such file or directory\n",
                            1)
            << QStringList{uninstalling, uninstalled, dataLeft({all.at(3)})};
}

void TestUninstall::unansweredQuestions()
{
    QFETCH(QStringList, question);
    QFETCH(QJsonObject, answer);
    QFETCH(QStringList, lines);
    QJsonObject headset = installedPico();
    headset.insert("oldShell", true);
    Bench bench(Bench::simulated({headset},
                                 {QJsonObject{{"prefix", QJsonArray::fromStringList(question)},
                                              {"responses", QJsonArray{answer}}}}));
    bench.window()->setAdbTimeout(2000);
    QCOMPARE(bench.click("uninstallPushButton"), lines);
}

void TestUninstall::verdicts_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("line");

    QTest::newRow("uninstall-success") << Bench::replay("uninstall-success") << uninstalled;
    QTest::newRow("uninstall-not-installed")
            << Bench::replay("uninstall-not-installed")
            << "E Error uninstalling Package: Failure [DELETE_FAILED_INTERNAL_ERROR]|"
                    + deleteFailedAdvice;
    QTest::newRow("crash") << QJsonObject{{"crash", true}}
                           << "E Error uninstalling Package: adb stopped unexpectedly. -> Please "
                              "reconnect the headset and try again.";
    QTest::newRow("waits for a device")
            << QJsonObject{{"stderr", "- waiting for device -\n"}, {"hang", true}}
            << disconnected("uninstalling").join('|');
}

void TestUninstall::verdicts()
{
    QFETCH(QJsonObject, answer);
    QFETCH(QString, line);
    Bench bench(Bench::simulated({installedPico()}, {Bench::rule(uninstallPA1, answer)}));
    QCOMPARE(bench.click("uninstallPushButton"), (QStringList{uninstalling} + line.split('|')));
    QCOMPARE(bench.runningAdb(), QList<QStringList>());
}

void TestUninstall::adbAnswers_data()
{
    QTest::addColumn<QJsonObject>("scenario");
    QTest::addColumn<QStringList>("lines");

    QJsonObject refusing = installedPico();
    refusing.insert("uninstallResult", "DELETE_FAILED_DEVICE_POLICY_MANAGER");
    QJsonObject olderRefusing = refusing;
    olderRefusing.insert("oldShell", true);
    QJsonObject beta = installedPico();
    beta.insert("packages", QJsonArray{package + ".beta"});
    const QString refused =
            "E Error uninstalling Package: Failure [DELETE_FAILED_DEVICE_POLICY_MANAGER]";

    QTest::newRow("refused") << Bench::simulated({refusing})
                             << QStringList{uninstalling, refused, devicePolicyAdvice};
    QTest::newRow("refused by older firmware")
            << Bench::simulated({olderRefusing})
            << QStringList{uninstalling, refused, devicePolicyAdvice};
    QTest::newRow("not installed") << Bench::simulated({Bench::pico("PA1")})
                                   << QStringList{uninstalling, alreadyUninstalled};
    QTest::newRow("only a longer package name")
            << Bench::simulated({beta}) << QStringList{uninstalling, alreadyUninstalled};
}

void TestUninstall::adbAnswers()
{
    QFETCH(QJsonObject, scenario);
    QFETCH(QStringList, lines);

    Bench bench(scenario);
    const QJsonValue before = scenario.value("devices")[0]["files"];
    QCOMPARE(bench.click("uninstallPushButton"), lines);
    // Nothing is removed: the data stays where the app does, or where there is no app.
    QCOMPARE(bench.deviceState().value("files"), before);
}

QTEST_MAIN(TestUninstall)
#include "tst_uninstall.moc"

#include "app/cbrelvopico.h"
#include "tests/support/bench.h"
#include "tests/support/expected.h"

#include <QTest>

using namespace Expected;

// The Uninstall button from the click to the last line in the log.
class TestUninstall : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
};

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

void TestUninstall::answers_data()
{
    QTest::addColumn<QJsonObject>("headset"); // what differs from installedPico()
    QTest::addColumn<QStringList>("question"); // the start of the command that answer answers
    QTest::addColumn<QJsonObject>("answer"); // empty: the headset answers all
    QTest::addColumn<QStringList>("lines");

    const QJsonObject asIs;
    const QStringList none;
    const QJsonObject oldShell{{"oldShell", true}};
    const QStringList pm = listPackages("PA1");
    const QStringList echo = {"-s", "PA1", "shell", "echo $EXTERNAL_STORAGE"};
    const QStringList rm = {"-s", "PA1", "shell", "rm"};
    // adb before 35 ends a command whose link dropped with exit code 0 and no byte at all, and
    // older firmware's shell ends every command so: silence is no answer to a question.
    const QJsonObject silence = Bench::reply("", "", 0);
    QTest::newRow("installed apps, link dropped, no byte")
            << oldShell << pm << silence << QStringList{uninstalling, notAsked, reconnectAdvice};
    QTest::newRow("storage, link dropped, no byte")
            << oldShell << echo << silence
            << QStringList{uninstalling, uninstalled, storageUnanswered, reconnectAdvice};
    // A removal says nothing when it removed everything. The app itself is gone; the log says
    // which of its data may be left, after the uninstall's success.
    const QStringList all = dataPaths(storage);
    QTest::newRow("removal, no byte")
            << oldShell << rm << silence << QStringList{uninstalling, uninstalled};
    QTest::newRow("removal, no answer in time")
            << oldShell << rm << QJsonObject{{"hang", true}}
            << QStringList{uninstalling, uninstalled, dataLeft(all), noAnswerAdvice};
    QTest::newRow("removal, link dropped")
            << oldShell << rm << Bench::reply("", "", 255)
            << QStringList{uninstalling, uninstalled, dataLeft(all), reconnectAdvice};
    QTest::newRow("removal, one folder refused")
            << oldShell << rm
            << Bench::reply("",
                            "rm: " + all.at(3) + "/main.1.obb: Permission denied\nrm: " + all.at(2)
                                    + ": No such file or directory\n",
                            1)
            << QStringList{uninstalling, uninstalled, dataLeft({all.at(3)})};

    // The uninstall's own verdicts.
    const QStringList uninstall = {"-s", "PA1", "uninstall", package};
    QTest::newRow("uninstall-success") << asIs << uninstall << Bench::replay("uninstall-success")
                                       << QStringList{uninstalling, uninstalled};
    QTest::newRow("uninstall-not-installed")
            << asIs << uninstall << Bench::replay("uninstall-not-installed")
            << QStringList{uninstalling,
                           "E Error uninstalling Package: Failure [DELETE_FAILED_INTERNAL_ERROR]",
                           deleteFailedAdvice};
    QTest::newRow("crash") << asIs << uninstall << QJsonObject{{"crash", true}}
                           << QStringList{uninstalling,
                                          "E Error uninstalling Package: adb stopped "
                                          "unexpectedly. -> Please reconnect the headset and "
                                          "try again."};
    QTest::newRow("waits for a device")
            << asIs << uninstall
            << QJsonObject{{"stderr", "- waiting for device -\n"}, {"hang", true}}
            << QStringList{uninstalling} + disconnected("uninstalling");
    const QString refused =
            "E Error uninstalling Package: Failure [DELETE_FAILED_DEVICE_POLICY_MANAGER]";
    const QJsonObject policy{{"uninstallResult", "DELETE_FAILED_DEVICE_POLICY_MANAGER"}};
    QTest::newRow("refused") << policy << none << QJsonObject()
                             << QStringList{uninstalling, refused, devicePolicyAdvice};
    QTest::newRow("refused by older firmware")
            << with(policy, oldShell) << none << QJsonObject()
            << QStringList{uninstalling, refused, devicePolicyAdvice};
    QTest::newRow("not installed")
            << QJsonObject{{"packages", QJsonArray{"com.android.settings"}}} << none
            << QJsonObject() << QStringList{uninstalling, alreadyUninstalled};
    QTest::newRow("only a longer package name")
            << QJsonObject{{"packages", QJsonArray{package + ".beta"}}} << none << QJsonObject()
            << QStringList{uninstalling, alreadyUninstalled};
}

void TestUninstall::answers()
{
    QFETCH(QJsonObject, headset);
    QFETCH(QStringList, question);
    QFETCH(QJsonObject, answer);
    QFETCH(QStringList, lines);
    const QJsonObject device = with(installedPico(), headset);
    Bench bench(Bench::simulated(
            {device},
            answer.isEmpty() ? QJsonArray() : QJsonArray{Bench::startingWith(question, {answer})}));
    // A short bound where adb hangs; elsewhere the real one, for a slow machine's sake.
    if (answer.value("hang").toBool())
        bench.window()->setAdbTimeout(1500);
    QCOMPARE(bench.click("uninstallPushButton"), lines);
    QCOMPARE(bench.runningAdb(), QList<QStringList>());
    // Where the app was not uninstalled, nothing of its data was removed either.
    if (!lines.contains(uninstalled))
        QCOMPARE(bench.deviceState().value("files"), device.value("files"));
}

QTEST_MAIN(TestUninstall)
#include "tst_uninstall.moc"

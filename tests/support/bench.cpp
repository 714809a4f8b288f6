/*
 * Builds the end-to-end test bench and reads back what the fake adb left in it. The constructor
 * makes a temporary program folder with a copied fake adb and placeholder APKs. It then points the
 * fake adb, through environment variables, at the folder's scenario, state, journal and pid files,
 * before the window, which window() creates lazily, can start any adb. The bench methods then read
 * those files: the journal of argument lists, the pids and start times of the adb processes that
 * were started, and the device state, preferring state.json over scenario.json. Free helpers build
 * scenario pieces, load adb captures and turn the window's coloured log into marked lines.
 */
#include "tests/support/bench.h"
#include "app/cbrelvopico.h"
#include "tests/support/processidentity.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextFragment>
#include <QThread>
#include <QTimer>

#include <algorithm>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <csignal>
#include <sys/types.h>
#endif

// QTemporaryDir replaces the trailing XXXXXX with random characters. previousDir keeps the old
// working directory so the destructor can restore it.
Bench::Bench(const QJsonObject &scenario, int apks, bool withAdb)
    : dir(QDir::tempPath() + "/Brelvo Pico \u00fc-XXXXXX"), previousDir(QDir::currentPath())
{
    // tools/ is made even without adb, so the program finds its tools folder either way.
    QDir(dir.path()).mkpath("tools");
    if (withAdb) {
        const QString target = path(adbFileName());
        // QFile::copy refuses an existing target; the folder is new, so the target cannot already
        // be there.
        if (!QFile::copy(fakeAdbProgram(), target))
            qFatal("cannot copy the fake adb to %s", qPrintable(target));
        // Owner read, write and execute, so the copy can be started as adb.
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // adb.exe needs its DLL beside it; so does the fake.
        const QString dll = QStringLiteral(FAKEADB_DLL);
        // An empty FAKEADB_DLL means no DLL is needed, and nothing is copied.
        if (!dll.isEmpty() && !QFile::copy(dll, path("tools/AdbWinApi.dll")))
            qFatal("cannot copy %s", qPrintable(dll));
    }
    // Each Apk flag with its file name; apks is a bit mask, so OpenXrApk | Pico2Apk = 5 writes the
    // first and third files only.
    const QList<std::pair<int, const char *>> files = {{OpenXrApk, "BrelvoVRViewer.apk"},
                                                       {LegacyApk, "BrelvoVRViewer-Legacy.apk"},
                                                       {Pico2Apk, "BrelvoVRViewer-Pico2.apk"}};
    for (const auto &[flag, name] : files) {
        if (apks & flag) {
            QFile apk(path(QString::fromLatin1(name)));
            // write returns -1 on failure, which is caught here along with a failed open.
            if (!apk.open(QIODevice::WriteOnly) || apk.write("PK stand-in\n") < 0)
                qFatal("cannot write %s", name);
        }
    }
    // Processes started later inherit these variables, so every fake adb the window starts finds
    // this bench's files.
    qputenv("FAKEADB_SCENARIO", path("scenario.json").toLocal8Bit());
    qputenv("FAKEADB_STATE", path("state.json").toLocal8Bit());
    qputenv("FAKEADB_JOURNAL", path("journal.jsonl").toLocal8Bit());
    qputenv("FAKEADB_PIDS", path("pids.txt").toLocal8Bit());
    setScenario(scenario);
    // The working directory changes last; path() already gives absolute paths, so the steps above
    // do not depend on it.
    QDir::setCurrent(dir.path());
}

Bench::~Bench()
{
    // The window goes first, before the working directory is restored and the folder removed.
    theWindow.reset();
    QDir::setCurrent(previousDir);
    // On Windows an adb that was just stopped holds its program file and its working folder for
    // a moment longer (under Wine on a busy machine, for more than a second), and the folder
    // cannot go before it lets go. QDir says nothing at each try; QTemporaryDir would warn.
    for (int attempt = 0; attempt < 200 && !QDir(path()).removeRecursively(); ++attempt)
        QThread::msleep(50);
    dir.remove();
}

CBrelvoPico *Bench::window()
{
    if (!theWindow)
        theWindow = std::make_unique<CBrelvoPico>();
    return theWindow.get();
}

QStringList Bench::click(const char *button)
{
    CBrelvoPico *target = window();
    // The journal is emptied first, so journal() afterwards holds only the calls this click
    // caused.
    clearJournal();
    // The count taken before the click lets mid(before) return only the lines the click added.
    const qsizetype before = logLines(target).size();
    target->findChild<QPushButton *>(QString::fromLatin1(button))->click();
    for (const char *name : {"installPushButton", "uninstallPushButton", "closePushButton"}) {
        if (!target->findChild<QPushButton *>(QString::fromLatin1(name))->isEnabled())
            QTest::qFail(qPrintable(QStringLiteral("%1 stayed disabled").arg(name)), __FILE__,
                         __LINE__);
    }
    // "I Installing package, please wait ... 12 s" becomes "I Installing package, please wait
    // ..."; "I Uninstalling package, please wait ... PA1, 3 s" also keeps only group 1.
    static const QRegularExpression counted(QStringLiteral(
            "^(I (Un)?[Ii]nstalling package, please wait \\.\\.\\.) (.*, )?\\d+ s$"));
    QStringList lines = logLines(target).mid(before);
    for (QString &line : lines)
        line.replace(counted, "\\1");
    return lines;
}

QString Bench::path(const QString &relative) const
{
    // An empty relative path gives the folder itself.
    return relative.isEmpty() ? dir.path() : dir.filePath(relative);
}

void Bench::setScenario(const QJsonObject &scenario)
{
    // The devices start afresh from the scenario, which is replaced at once: a fake adb that
    // follows the devices reads it while it changes. On Windows a file cannot be removed or
    // replaced while the fake adb has it open to read it: try again, or the devices of the state
    // would stay.
    const QString state = path("state.json");
    // Up to 100 tries, 20 ms apart, about 2 s.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // QSaveFile writes a temporary file and renames it on commit, so a reader sees either the
        // old scenario or the new one, never half of it.
        QSaveFile file(path("scenario.json"));
        // state.json is removed first so the devices restart from the new scenario; a missing
        // state file counts as removed.
        if ((!QFile::exists(state) || QFile::remove(state)) && file.open(QIODevice::WriteOnly)
            && file.write(QJsonDocument(scenario).toJson()) >= 0 && file.commit())
            return;
        QThread::msleep(20);
    }
    qFatal("cannot write the scenario");
}

void Bench::clearJournal()
{
    // Removing a file that is not there is harmless; the next call starts a new journal.
    QFile::remove(path("journal.jsonl"));
}

QList<QStringList> Bench::journal() const
{
    QList<QStringList> calls;
    QFile file(path("journal.jsonl"));
    // No journal yet means no calls.
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    while (!file.atEnd()) {
        QStringList args;
        // Each line is one JSON array of arguments; a line that does not parse gives an empty
        // array and so an empty argument list.
        const QJsonArray array = QJsonDocument::fromJson(file.readLine()).array();
        for (const QJsonValue &value : array)
            args << value.toString();
        calls << args;
    }
    return calls;
}

QList<Bench::StartedAdb> Bench::startedAdb() const
{
    QList<StartedAdb> started;
    QFile file(path("pids.txt"));
    if (file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd()) {
            // A line reads "pid startTime [args as JSON]", e.g. "4242 1234567
            // [\"devices\",\"-l\"]" gives pid 4242, start time 1234567, args devices -l.
            const QByteArray line = file.readLine();
            const qsizetype first = line.indexOf(' ');
            const qsizetype second = line.indexOf(' ', first + 1);
            StartedAdb adb{line.left(first).toLongLong(),
                           line.mid(first + 1, second - first - 1).toLongLong(),
                           {}};
            for (const QJsonValue &arg : QJsonDocument::fromJson(line.mid(second + 1)).array())
                adb.args << arg.toString();
            started << adb;
        }
    }
    return started;
}

bool Bench::isRunning(const StartedAdb &adb)
{
    // Its id may have gone to a process started since.
    if (processStartTime(adb.pid) != adb.startTime)
        return false;
#if defined(Q_OS_WIN)
    // SYNCHRONIZE is enough to wait on the process; a zero-timeout wait that times out means it
    // has not ended.
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(adb.pid));
    if (!process)
        return false;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
#else
    // A child that ended but was not reaped yet is a zombie; it is not running.
    QFile status(QStringLiteral("/proc/%1/stat").arg(adb.pid));
    if (status.open(QIODevice::ReadOnly)) {
        const QByteArray stat = status.readAll();
        const qsizetype close = stat.lastIndexOf(')');
        return close > 0 && stat.mid(close + 2, 1) != "Z";
    }
    // Where /proc cannot be read, signal 0 only tests whether the process exists.
    return ::kill(pid_t(adb.pid), 0) == 0;
#endif
}

QList<QStringList> Bench::runningAdb() const
{
    QList<QStringList> running;
    for (const StartedAdb &adb : startedAdb()) {
        if (isRunning(adb))
            running << adb.args;
    }
    return running;
}

// Counts every start with exactly these arguments, whether or not it is still running.
int Bench::started(const QStringList &args) const
{
    const QList<StartedAdb> all = startedAdb();
    return int(std::count_if(all.cbegin(), all.cend(),
                             [&args](const StartedAdb &adb) { return adb.args == args; }));
}

void Bench::killRunningAdb() const
{
    for (const StartedAdb &adb : startedAdb()) {
        // isRunning checks the start time as well, so a pid reused by another process is not
        // killed.
        if (!isRunning(adb))
            continue;
#if defined(Q_OS_WIN)
        if (const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(adb.pid))) {
            TerminateProcess(process, 1);
            CloseHandle(process);
        }
#else
        ::kill(pid_t(adb.pid), SIGKILL);
#endif
    }
}

// An index beyond the array gives an undefined value, and so an empty object.
QJsonObject Bench::deviceState(int index) const
{
    // The devices are as the scenario has them until a command changed them.
    QFile file(path(QFile::exists(path("state.json")) ? "state.json" : "scenario.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll())
            .object()
            .value("devices")
            .toArray()
            .at(index)
            .toObject();
}

int Bench::trackedListings() const
{
    QFile file(path("state.json.listings"));
    // The fake adb adds one line per listing, so the newlines count the listings; no file means
    // none yet.
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
}

void Bench::releaseListing() const
{
    QFile file(path("state.json.release"));
    // Opening in append mode adds one line per call instead of replacing the file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write("\n") != 1)
        qFatal("cannot release a listing");
}

QString Bench::adbFileName()
{
#ifdef Q_OS_WIN
    return "tools/adb.exe";
#else
    return "tools/adb";
#endif
}

QString Bench::fakeAdbProgram()
{
    return QStringLiteral(FAKEADB_PROGRAM);
}

QJsonObject Bench::reply(const QString &out, const QString &err, int exitCode)
{
    return QJsonObject{{"stdout", out}, {"stderr", err}, {"exitCode", exitCode}};
}

QJsonObject Bench::replay(const QString &capture)
{
    return QJsonObject{{"capture", adbCapturePath(capture)}};
}

QJsonObject Bench::rule(const QStringList &args, const QJsonArray &responses)
{
    return QJsonObject{{"args", QJsonArray::fromStringList(args)}, {"responses", responses}};
}

QJsonObject Bench::startingWith(const QStringList &args, const QJsonArray &responses)
{
    return QJsonObject{{"prefix", QJsonArray::fromStringList(args)}, {"responses", responses}};
}

QJsonObject Bench::catchAll(const QJsonObject &response)
{
    // "*" stands in place of an argument array.
    return QJsonObject{{"args", "*"}, {"responses", QJsonArray{response}}};
}

QJsonObject Bench::pico(const QString &serial, const QString &model, const QString &version,
                        bool openXr)
{
    // The incremental build number is fixed; only the model and the firmware version vary.
    QJsonObject properties{{"ro.product.model", model}, {"ro.build.version.incremental", "831"}};
    if (!version.isEmpty())
        properties.insert("ro.pico.systemversion", version);
    QJsonObject files{{"/system/lib64/libc.so", "elf"}};
    // The OpenXR case adds the runtime manifest, which names the forward loader, and the loader
    // library itself.
    if (openXr) {
        files.insert("/vendor/etc/openxr/1/active_runtime.json",
                     R"({"file_format_version": "1.0.0", "runtime": {"library_path": )"
                     R"("libopenxr_forwardloader.so"}})");
        files.insert("/system/lib64/libopenxr_forwardloader.so", "elf");
    }
    return {{"serial", serial},
            {"state", "device"},
            {"model", model},
            {"product", "pico"},
            {"device", "pico"},
            {"properties", properties},
            {"env", QJsonObject{{"EXTERNAL_STORAGE", "/storage/emulated/0"}}},
            {"files", files},
            {"dirs", QJsonArray{"/storage/emulated/0/Download", "/storage/emulated/0/DCIM"}},
            {"packages", QJsonArray{"com.android.settings"}},
            {"appVersion", "4.2.1"}};
}

QJsonObject Bench::simulated(const QJsonArray &devices, const QJsonArray &rules)
{
    QJsonObject scenario{{"devices", devices}};
    // The rules key is left out when there are no rules, so the devices answer every command.
    if (!rules.isEmpty())
        scenario.insert("rules", rules);
    return scenario;
}

QJsonObject with(QJsonObject object, const QJsonObject &changes)
{
    // insert replaces a key the object already has, so changes win.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

QString adbCapturePath(const QString &name)
{
    // BRELVO_TEST_DATA is a string literal, joined with the rest at compile time.
    return QStringLiteral(BRELVO_TEST_DATA "/adb/%1.json").arg(name);
}

AdbCapture adbCapture(const QString &name)
{
    QFile file(adbCapturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no capture %s", qPrintable(name));
    const QJsonObject capture = QJsonDocument::fromJson(file.readAll()).object();
    return {capture.value("source").toString(), capture.value("command").toString(),
            capture.value("exitCode").toInt(), capture.value("stdout").toString(),
            capture.value("stderr").toString()};
}

QStringList logLines(const QTextEdit *log)
{
    QStringList lines;
    // An empty document still has one empty block, which would otherwise give a single "? " line.
    if (log->document()->isEmpty())
        return lines;
    for (QTextBlock block = log->document()->begin(); block.isValid(); block = block.next()) {
        // A line takes the colour of its first character.
        const QTextCharFormat format =
                block.begin().atEnd() ? block.charFormat() : block.begin().fragment().charFormat();
        const QString colour = format.foreground().color().name();
        // #cccccc marks an information line and #cc4400 an error line.
        const QString mark = colour == "#cccccc" ? "I " : colour == "#cc4400" ? "E " : "? ";
        lines << mark + block.text();
    }
    return lines;
}

QStringList logLines(const QWidget *window)
{
    return logLines(window->findChild<QTextEdit *>("logTextEdit"));
}

void probeButtonsDuringAction(Bench &bench, QList<bool> &enabledDuring)
{
    CBrelvoPico *window = bench.window();
    auto *install = window->findChild<QPushButton *>("installPushButton");
    auto *uninstall = window->findChild<QPushButton *>("uninstallPushButton");
    auto *close = window->findChild<QPushButton *>("closePushButton");
    // Looked at once adb was asked to install, the action's longest wait.
    auto *look = new QTimer(window);
    // The buttons and look are captured by value; bench and enabledDuring by reference, so both
    // must outlive the timer.
    QObject::connect(look, &QTimer::timeout, window, [=, &bench, &enabledDuring] {
        const QList<QStringList> calls = bench.journal();
        // QStringList::contains matches whole arguments, so an uninstall call does not count as
        // "install".
        if (std::none_of(calls.cbegin(), calls.cend(),
                         [](const QStringList &call) { return call.contains("install"); }))
            return;
        look->stop();
        look->deleteLater();
        // The order is Install, Uninstall, Close.
        enabledDuring = {install->isEnabled(), uninstall->isEnabled(), close->isEnabled()};
        install->click();
        uninstall->click();
    });
    // The journal is polled every 20 ms until an install appears.
    look->start(20);
}

/*
 * Tests the program's text rules as plain functions, fed adb answers captured to files (read
 * through adbCapture) and hand-made edge cases. Each test slot pairs a _data table with a check
 * that calls one rule and compares its result. The rules covered are the headset choice over a
 * parsed listing, its status and stop lines, display names, the install progress words, value
 * readers, the cutting of tracked listings, the yes/no predicates, the package verdict, the
 * runtime library name, advice and log rows. The helpers detected, queried, captured, answersOf
 * and other turn captures and shorthand into inputs, and results into words that can be compared.
 */
#include "tests/support/bench.h"
#include "tests/support/expected.h"

#include "adb/adbanswers.h"
#include "adb/devicelisting.h"
#include "adb/devicewatcher.h"
#include "adb/processio.h"
#include "app/activitylog.h"
#include "app/advice.h"
#include "app/headsetmessages.h"
#include "ops/uninstall.h"
#include "probe/openxrruntime.h"
#include "probe/picoosversion.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <array>
#include <functional>
#include <tuple>

// Lets DeviceAnswers serve as a QTest column type and as a QFETCH target.
Q_DECLARE_METATYPE(DeviceAnswers)

// What the program makes of a device listing, in words: which device it works on, whether that is
// a Pico Neo 2, and what more it knows: whether a Pico (and under which other entries it is
// listed), or the state it tells of a device that is not ready.
static QString detected(const HeadsetChoice &choice)
{
    // Indexed by choice.kind, so these words must follow the order of the HeadsetChoice kinds.
    static const char *const kinds[] = {"adb failed", "none",       "not ready", "ready",
                                        "several",    "not a Pico", "no answer"};
    // Checks only the count, and that NoAnswer is the last kind. Two kinds that swap places would
    // still compile and produce the wrong words.
    static_assert(std::size(kinds) == HeadsetChoice::NoAnswer + 1, "a word for each kind");
    QString words = QString::fromLatin1(kinds[choice.kind]);
    // A serial is added only when the choice holds a headset. For example, "none" and "several"
    // stay one word, and the not-ready rows show no serial.
    if (!choice.headset.serial.isEmpty())
        words += ' ' + choice.headset.serial;
    // Comes before the maker words, so a ready Neo 2 reads "ready N, Neo 2, Pico".
    if (choice.headset.isNeo2())
        words += ", Neo 2";
    // The maker is worded only for a ready choice, so a device that is not ready never says
    // whether it is a Pico.
    if (choice.kind == HeadsetChoice::Ready)
        words += choice.knownPico ? ", Pico" : ", maker unknown";
    for (const ListedDevice &entry : choice.alsoListedAs)
        words += ", also " + entry.serial;
    // The state of a device that is not ready follows a colon, e.g. "not ready: offline".
    if (!choice.notReady.state.isEmpty())
        words += ": " + choice.notReady.state;
    return words;
}

// The rules by which the program reads adb's and the headset's texts, without a window or a
// process: real answers captured from adb (tests/data/adb/), and the edge cases around them.
class TestTextRules : public QObject
{
    Q_OBJECT

private slots:
    void headsetChoice_data();
    void headsetChoice();
    void headsetLines_data();
    void headsetLines();
    void headsetNames_data();
    void headsetNames();
    void installWaitLine_data();
    void installWaitLine();
    void readValues_data();
    void readValues();
    void trackedListings_data();
    void trackedListings();
    void yesOrNo_data();
    void yesOrNo();
    void packageVerdict_data();
    void packageVerdict();
    void runtimeLibraryName_data();
    void runtimeLibraryName();
    void advice_data();
    void advice();
    void logLine_data();
    void logLine();
};

// A query's answer as the program reads it: standard output without its line breaks.
static QString queried(const QString &capture)
{
    // Drops every CR and LF, not only the final ones, so an answer split over lines is read as one
    // value. The surrounding blanks are trimmed afterwards.
    QString out = adbCapture(capture).out;
    out.remove('\r');
    out.remove('\n');
    return out.trimmed();
}

// The folders of captures, one for each client: adb 1.0.41 of 29.0.6 and 34.0.5 have all of the
// rows' captures, adb.exe (34.0.5) a part of them.
static const QStringList clients = {"", "adb-34.0.5/", "adb-34.0.5-windows/"};
// Tells whether a client's folder holds a capture. The Windows folder holds only the eight listed
// names.
static bool captured(const QString &client, const char *name)
{
    static const QStringList ofAdbExe = {"devices-none",         "devices-pico4",
                                         "devices-unauthorized", "devices-phone-and-pico4",
                                         "install-success",      "install-failure",
                                         "uninstall-success",    "uninstall-not-installed"};
    // Any folder that does not end in "windows/", including the default "", counts as having every
    // capture.
    return !client.endsWith("windows/") || ofAdbExe.contains(QLatin1String(name));
}

// What the devices answered of their maker: "serial=maker ...", "serial=?" for no answer.
static DeviceAnswers answersOf(const QString &makers)
{
    DeviceAnswers answers;
    // Example: "PA8110=Pico P1=" gives makers {PA8110: Pico, P1: ""}. Here P1 answered but named
    // no maker, which is not the same as "?".
    for (const QString &pair : makers.split(' ', Qt::SkipEmptyParts)) {
        // section('=', 1) keeps everything after the first '=', so a maker containing '=' stays
        // whole.
        const QString serial = pair.section('=', 0, 0), maker = pair.section('=', 1);
        if (maker == "?")
            answers.unanswered.insert(serial);
        // A "?" device is also stored with an empty maker, so it appears in both makers and
        // unanswered.
        answers.makers.insert(serial, maker == "?" ? "" : maker);
    }
    return answers;
}

using Expected::readyLine;
static const QString header = Expected::listingHeader;
// Builds a listing line for a device in any state. The serial is padded to 22 columns by the
// negative field width, like adb's column: other("A1", "offline") gives "A1", twenty spaces, then
// " offline transport_id:2".
static QString other(const QString &serial, const QString &state)
{
    return QString("%1 %2 transport_id:2\n").arg(serial, -22).arg(state);
}

void TestTextRules::headsetChoice_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<DeviceAnswers>("answers");
    QTest::addColumn<QString>("expected"); // as detected() words it

    // The captured rows pretend that no device answered anything, so only the listing text
    // decides.
    const DeviceAnswers noAnswers;
    // Each pair holds a capture name and the words that detected() must give for it.
    const QList<std::pair<const char *, const char *>> captured = {
            {"devices-none", "none"},
            {"devices-pico4", "ready 127.0.0.1:6101, Pico"},
            {"devices-neo2", "ready 127.0.0.1:6103, Neo 2, Pico"},
            {"devices-unauthorized", "not ready: unauthorized"},
            {"devices-offline", "not ready: offline"},
            // Beside a phone, the Pico; never one of two Picos.
            {"devices-phone-and-pico4", "ready 127.0.0.1:6101, Pico"},
            {"devices-pico4-and-neo2", "several"}};
    // The same devices, as adb 1.0.41 (29.0.6), 34.0.5 and 34.0.5's adb.exe list them.
    for (const QString &client : clients) {
        for (const auto &[name, expected] : captured) {
            // Skips the captures that the Windows folder lacks. Row names carry the folder, so the
            // same capture under three clients makes three distinct rows.
            if (::captured(client, name))
                QTest::newRow(qPrintable(client + name))
                        << adbCapture(client + name).out << noAnswers << QString(expected);
        }
    }

    // The answers default to none, so most hand-made rows leave them out.
    const auto row = [&](const char *name, const QString &text, const QString &expected,
                         const DeviceAnswers &answers = {}) {
        QTest::newRow(name) << text << answers << expected;
    };
    // Empty output counts as no device, not as adb failing.
    row("empty output", "", "none");
    // adb 36.0.0 (client/adb_client.cpp, transport.cpp: ConnectionState "detached").
    row("detached, derived from adb 36's source", header + other("A1", "detached"),
        "not ready: detached");
    // The Neo 2 check does not apply to a device that is not ready, and detected() shows neither a
    // serial nor "Neo 2" here.
    row("not ready Neo 2 stays no Neo 2", header + other("A1", "unauthorized model:Pico_Neo_2"),
        "not ready: unauthorized");

    // The states and devices alone that the status and action lines name are headsetLines' rows.
    // A phone is never taken for a headset that is not ready, nor used when it says who made it.
    const QString phone = readyLine("PHONE1", "Pixel_7");
    // A headset that is not ready wins over a ready phone. This holds even when the phone answers
    // its maker, as in the next row.
    row("ready phone beside an unauthorized headset",
        header + other("PICO1", "unauthorized") + phone, "not ready: unauthorized");
    row("ready phone beside an offline headset", header + other("PICO1", "offline") + phone,
        "not ready: offline", answersOf("PHONE1=Google"));
    // The unready second entry does not make this "several": the ready first entry is chosen.
    row("ready first, unready Neo 2 second",
        header + readyLine("PICO1", "Pico_4") + other("NEO", "offline model:Pico_Neo_2"),
        "ready PICO1, Pico");
    // The product field alone marks the device as a Pico, although its model field does not. The
    // phone beside it is then ignored.
    row("Pico named by its product field only",
        header + "PA1 device product:PicoA8150 model:A8150 device:x\n" + readyLine("P1", "Pixel_7"),
        "ready PA1, Pico");
    // A Pico whose listing names only its model number says it is one when asked.
    row("Pico named by its own answer, beside a phone",
        header + readyLine("PA8110", "A8110") + phone, "ready PA8110, Pico",
        answersOf("PA8110=Pico PHONE1=Google"));
    // The answer's letter case does not matter: "PICO" and "pico" count like "Pico". Two devices
    // that turn out to be Picos give "several".
    row("Pico named by its answer alone", header + readyLine("PA8110", "A8110"),
        "ready PA8110, Pico", answersOf("PA8110=PICO"));
    row("two Picos, one named by its answer",
        header + readyLine("PA8110", "A8110") + readyLine("PA9", "Pico_4"), "several",
        answersOf("PA8110=Pico PA9=pico"));

    // One headset listed twice is one headset, used by its USB entry.
    const QString mdns = "adb-PA8110MGH7200123-kO2Rsd._adb-tls-connect._tcp";
    // The same headset listed by USB and by mDNS is chosen by its USB serial in either order, with
    // the mDNS name listed as "also".
    const QString usb = readyLine("PA8110MGH7200123", "A8110");
    const DeviceAnswers usbSays = answersOf("PA8110MGH7200123=Pico");
    // adb 35.0.2 and later on Windows (client/transport_mdns.cpp: the service instance name).
    row("USB and mDNS entries, derived from adb 35's source",
        header + usb + readyLine(mdns, "A8110"), "ready PA8110MGH7200123, Pico, also " + mdns,
        usbSays);
    row("mDNS entry first", header + readyLine(mdns, "A8110") + usb,
        "ready PA8110MGH7200123, Pico, also " + mdns, usbSays);
    DeviceAnswers serialSays = usbSays;
    // Maps the IP entry to the USB serial, as the headset's own serial-number answer, which is
    // what joins the two entries into one headset.
    serialSays.serialNumbers = {{"192.168.1.20:5555", "PA8110MGH7200123"}};
    row("USB and IP entries of one headset", header + readyLine("192.168.1.20:5555", "A8110") + usb,
        "ready PA8110MGH7200123, Pico, also 192.168.1.20:5555", serialSays);
    // Here the mapped serial is not listed, so the IP entry is not joined to PA1. Without a maker
    // answer it is not taken for a Pico, and PA1 is the one Pico.
    row("an IP entry of another device",
        header + readyLine("192.168.1.20:5555", "A8110") + readyLine("PA1", "Pico_4"),
        "ready PA1, Pico", serialSays);
    row("emulator-5554 and 127.0.0.1:5555 are one daemon",
        header + readyLine("emulator-5554", "Pico_4") + readyLine("127.0.0.1:5555", "Pico_4"),
        "ready emulator-5554, Pico, also 127.0.0.1:5555");
    // Debian's adbd, connected: a daemon that names no model and answers no getprop.
    DeviceAnswers adbdSays = answersOf("emulator-5554=");
    adbdSays.serialNumbers = {{"127.0.0.1:5555", ""}};
    row("adb-34.0.5/devices-adbd-connected", adbCapture("adb-34.0.5/devices-adbd-connected").out,
        "ready emulator-5554, maker unknown, also 127.0.0.1:5555", adbdSays);
    row("emulator-5554 and 127.0.0.1:5557 are two",
        header + readyLine("emulator-5554", "Pico_4") + readyLine("127.0.0.1:5557", "Pico_4"),
        "several");

    // The Neo 2 match ignores letter case and accepts a longer model name.
    row("model in capitals", header + readyLine("N", "PICO_NEO_2"), "ready N, Neo 2, Pico");
    row("model with suffix", header + readyLine("N", "pico_neo_2_eye"), "ready N, Neo 2, Pico");
    // Lines ended by CR alone are split like LF lines.
    row("only CR", "List of devices attached\r" + readyLine("S1", "M").replace("\n", "\r"),
        "ready S1, maker unknown");
    // A server notice on standard output before the header is not read as a device.
    row("server notice on standard output",
        "* daemon started successfully\n" + header + readyLine("S1", "M"),
        "ready S1, maker unknown");
    // The notice line is not read as a device, so a header alone gives "none".
    row("version notice on standard output",
        "adb server version (40) doesn't match this client (41); killing...\n" + header, "none");
    // A serial that fills or overruns adb's 22-character column is still read whole.
    row("22-character serial", header + readyLine("ABCDEFGHIJKLMNOPQRSTUV", "M"),
        "ready ABCDEFGHIJKLMNOPQRSTUV, maker unknown");
    row("longer serial", header + readyLine("192.168.1.20:5555-extra-long-serial", "M"),
        "ready 192.168.1.20:5555-extra-long-serial, maker unknown");
    // Any white space separates the serial from the state: a tab here, a no-break space below.
    row("tab separated", header + "S1\tdevice\n", "ready S1, maker unknown");
    // An indented line whose first word is "*" is not taken for a device.
    row("indented notice", header + " *  device\n", "none");
    row("other white space", header + QString("S1\u00a0device\n"), "ready S1, maker unknown");
    // The state is the word after the serial, so "device" inside a field does not make the entry
    // ready.
    row("device word only in fields", header + other("A1", "offline device:thing"),
        "not ready: offline");
}

void TestTextRules::headsetChoice()
{
    QFETCH(QString, text);
    QFETCH(DeviceAnswers, answers);
    QFETCH(QString, expected);
    // The same path the program takes: parse the listing, choose with the answers, then word the
    // choice.
    QCOMPARE(detected(chooseHeadset(parseDeviceListing(text), answers)), expected);
}

void TestTextRules::headsetLines_data()
{
    QTest::addColumn<QString>("listing"); // the device lines of `adb devices -l`
    QTest::addColumn<QString>("makers"); // as answersOf() reads them
    QTest::addColumn<bool>("listedBefore");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("advice"); // the id of the advice under the action's line

    // A headset named by its model field, so it needs no maker answer.
    const QString pico = "PA1 device usb:1-1 product:A8150 model:Pico_4 device:A8150\n";
    // A phone that only a maker answer can rule out.
    const QString pixel = "P1 device usb:1-2 product:panther model:Pixel_7 device:panther\n";
    const QString cannotFind = "Cannot find the Pico headset! -> Please make sure that it is "
                               "connected and has USB debugging enabled.";
    const QString several = "Several Android devices are connected: Pixel 7 (P1), sdk "
                            "(emulator-5554). -> Please unplug all but the Pico headset";
    struct Row
    {
        const char *name;
        QString listing, makers;
        bool listedBefore;
        QString status, action, advice;
    };
    // Each row gives the name, device lines, maker answers, whether devices were listed before,
    // the status line, the stop line and the advice id. An empty action means nothing stops the
    // work. An empty advice id means no advice line, as for "several".
    const Row rows[] = {
            {"unauthorized", "PA1 unauthorized usb:1-1\n", "", true,
             "A headset is connected but has not allowed USB debugging yet. -> Please put it on "
             "and allow USB debugging for this computer.",
             "Device is NOT Authorized! -> Please allow USB debugging on the Pico headset and try "
             "again.",
             "not-authorized"},
            {"offline", "PA1 offline\n", "", true,
             "The Pico headset does not answer (adb lists it as offline). -> Please reconnect it.",
             "The Pico headset does not answer (adb lists it as offline). -> Please reconnect it "
             "and try again.",
             "reconnect"},
            {"no permissions",
             "PA1 no permissions (missing udev rules? user is in the plugdev group); see "
             "[http://developer.android.com/tools/device.html] usb:1-1\n",
             "", true,
             "adb may not use the Pico headset's USB connection (adb lists it as \"no "
             "permissions\"). -> Please add the udev rule for it.",
             "adb may not use the Pico headset's USB connection (adb lists it as \"no "
             "permissions\"). -> Please add the udev rule for it and try again.",
             "udev"},
            {"recovery", "PA1 recovery usb:1-1\n", "", true,
             "The Pico headset is not ready (adb lists it as recovery). -> Please restart it.",
             "The Pico headset is not ready (adb lists it as recovery). -> Please restart it and "
             "try again.",
             "not-ready"},
            {"none yet", "", "", false,
             "No headset is connected yet. -> Please connect the Pico headset by USB, with "
             "developer mode and USB debugging turned on.",
             cannotFind, "not-found"},
            {"none any more", "", "", true, "The headset was disconnected.", cannotFind,
             "not-found"},
            {"several", pixel + "emulator-5554 device product:sdk model:sdk device:generic\n", "",
             true, several + " before you install or uninstall.", several + " and try again.", ""},
            {"not a Pico", pixel, "P1=Google", true,
             "Pixel 7 (P1) is not a Pico headset. -> Please connect the Pico headset by USB, with "
             "developer mode and USB debugging turned on.",
             "Pixel 7 (P1) is not a Pico headset. -> Please connect the Pico headset by USB and "
             "try again.",
             "not-found"},
            {"no answer", pixel, "P1=?", true,
             "Pixel 7 (P1) does not answer. -> Please unplug it and plug it in again.",
             "Pixel 7 (P1) does not answer. -> Please unplug it, plug it in again and try again.",
             "no-answer"},
            {"Pico", pico, "", true, "Pico headset connected: Pico 4 (PA1).", "", ""},
            {"Pico by its answer, also wireless, beside a phone",
             "PA1 device usb:1-1 product:A8110 model:A8110 device:A8110\n192.168.1.20:5555 "
             "device product:A8110 model:A8110 device:A8110\n"
                     + pixel,
             "PA1=Pico P1=Google", true,
             "Pico headset connected: Pico 4 (A8110, PA1). It is also connected wirelessly. Other "
             "Android devices are connected too.",
             "", ""},
            {"maker unknown", pixel, "P1=", true,
             "Android device connected: Pixel 7 (P1). It does not say who made it; the program "
             "takes it for the headset.",
             "", ""}};
    for (const Row &row : rows)
        QTest::newRow(row.name) << row.listing << row.makers << row.listedBefore << row.status
                                << row.action << row.advice;
}

void TestTextRules::headsetLines()
{
    QFETCH(QString, listing);
    QFETCH(QString, makers);
    QFETCH(bool, listedBefore);
    QFETCH(QString, status);
    QFETCH(QString, action);
    QFETCH(QString, advice);
    DeviceAnswers answers = answersOf(makers);
    // The network entry names the headset by its serial number.
    answers.serialNumbers.insert("192.168.1.20:5555", "PA1");
    const HeadsetChoice choice = chooseHeadset(parseDeviceListing(header + listing), answers);
    // listedBefore chooses between the "none yet" and "none any more" wording, which use the same
    // empty listing.
    QCOMPARE(statusLine(choice, listedBefore ? Before::DevicesListed : Before::NothingListed).text,
             status);
    const StopLine stop = stopLine(choice);
    QCOMPARE(stop.text, action);
    // With no advice id, the stop line must carry an empty advice. Otherwise it must carry the
    // text of the advice with that id.
    QCOMPARE(stop.advice, advice.isEmpty() ? QString() : adviceWithId(advice).text);
}

void TestTextRules::headsetNames_data()
{
    QTest::addColumn<QString>("model"); // as adb lists it
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("modelLine"); // after "Device model: "

    // Each row holds the model as listed, the name with the serial, and the text after "Device
    // model: ". A known model number gets its name with the number in parentheses. An empty model
    // leaves only the serial.
    const std::array<const char *, 3> rows[] = {
            {"A8110", "Pico 4 (A8110, S1)", "Pico 4 (A8110)"},
            {"A8A10", "Pico 4 Pro (A8A10, S1)", "Pico 4 Pro (A8A10)"},
            {"A8E50", "Pico 4 Enterprise (A8E50, S1)", "Pico 4 Enterprise (A8E50)"},
            {"A9210", "Pico 4 Ultra (A9210, S1)", "Pico 4 Ultra (A9210)"},
            {"A7Q10", "Pico G3 (A7Q10, S1)", "Pico G3 (A7Q10)"},
            {"Pico_Neo_3", "Pico Neo 3 (S1)", "Pico Neo 3"},
            {"Pico_Neo3_Link", "Pico Neo 3 Link (Pico Neo3 Link, S1)",
             "Pico Neo 3 Link (Pico Neo3 Link)"},
            // A model that the table does not know is shown as the device gives it.
            {"Pixel_7", "Pixel 7 (S1)", "Pixel 7"},
            {"", "S1", ""}};
    // An empty model cannot name a row, so that row is called "no model".
    for (const auto &[model, name, line] : rows)
        QTest::newRow(*model ? model : "no model")
                << QString(model) << QString(name) << QString(line);
}

void TestTextRules::headsetNames()
{
    QFETCH(QString, model);
    QFETCH(QString, name);
    QFETCH(QString, modelLine);
    // The third field is the listing's field text. With no model there is no field at all, rather
    // than an empty "model:".
    const ListedDevice device{"S1", "device", model.isEmpty() ? "" : "model:" + model};
    // Must run before the replace below, which changes model in place.
    QCOMPARE(device.displayName(), name);
    // The headset reports its model with the spaces that the listing writes as "_".
    QCOMPARE(modelWithName(model.replace('_', ' ')), modelLine);
}

void TestTextRules::installWaitLine_data()
{
    // Each row feeds its counts, in order, to one SentShare; only the words after the last count
    // are compared.
    QTest::addColumn<QList<qint64>>("counts"); // read by adb at each look, -1: none known
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("words");

    const qint64 mb = 1024 * 1024;
    const qint64 big = 287 * mb;
    // Neither -1 nor 0 gives a share, so only the seconds are shown.
    QTest::newRow("no count, or zero as under Wine") << QList<qint64>{-1, 0, -1} << big << "14 s";
    // 121 MB of 287 MB is 42.16 %, shown as 42 %.
    QTest::newRow("part") << QList<qint64>{-1, 121 * mb} << big << "42 % of 287 MB, 14 s";
    // The count that falls to 20 MB and the unknown count after it leave the words at the highest
    // share seen, 42 %.
    QTest::newRow("a count going back")
            << QList<qint64>{121 * mb, 20 * mb, -1} << big << "42 % of 287 MB, 14 s";
    // 287 MB minus one byte shows 99 %, not a rounded 100 %, so "all" appears only once every byte
    // is read.
    QTest::newRow("one byte short") << QList<qint64>{big - 1} << big << "99 % of 287 MB, 14 s";
    QTest::newRow("all") << QList<qint64>{big} << big
                         << "all of it sent; the headset is installing it, 14 s";
    QTest::newRow("more than the size") << QList<qint64>{big + 4096, big} << big
                                        << "all of it sent; the headset is installing it, 14 s";
    // qint64(4.2 MB) is 4404019 bytes. 1048576 of them is 23.8 %, shown as 23 %, so the share is
    // cut down, not rounded. Below 10 MB the size keeps one decimal.
    QTest::newRow("below 10 MB, one decimal")
            << QList<qint64>{mb} << qint64(4.2 * mb) << "23 % of 4.2 MB, 14 s";
    // A size of 0 gives no share at all, so no division by zero takes place.
    QTest::newRow("no APK, as while uninstalling") << QList<qint64>{mb} << qint64(0) << "14 s";
}

void TestTextRules::readValues_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");

    // In the form of Android's `dumpsys package <name>` (not a capture): the app's own entry
    // comes first; a shared library it uses may name a version of its own further on.
    const QString dump = "Activity Resolver Table:\r\n  Non-Data Actions:\r\n"
                         "Packages:\r\n  Package [com.Brelvo.BrelvoVRViewer] (5f3c2a1):\r\n"
                         "    versionCode=421 minSdk=29 targetSdk=29\r\n"
                         "    versionName=4.2.1 \r\n    usesLibraries:\r\n"
                         "      versionName=1.0\r\n";
    // Takes the app's own versionName, without its trailing blank and CR LF, and not the library's
    // 1.0 further on.
    QTest::newRow("version") << "version" << dump << "4.2.1";
    // Without an entry for the package, the version is empty.
    QTest::newRow("version, app not there") << "version"
                                            << "Unable to find package: com.Brelvo.BrelvoVRViewer\n"
                                            << "";
    // As Linux wrote it for a process of this machine.
    QTest::newRow("rchar") << "rchar"
                           << "rchar: 6976\nwchar: 0\nsyscr: 10\nsyscw: 0\nread_bytes: 0\n"
                              "write_bytes: 0\ncancelled_write_bytes: 0\n"
                           << "6976";
    // A missing rchar line reads as -1.
    QTest::newRow("rchar missing") << "rchar"
                                   << "wchar: 0\n"
                                   << "-1";
}

void TestTextRules::readValues()
{
    QFETCH(QString, rule);
    QFETCH(QString, text);
    QFETCH(QString, value);
    // The rule picks the reader. readCharCount takes bytes and returns a number, written out as
    // decimal text so that both readers compare as strings.
    QCOMPARE(rule == "version" ? versionName(text)
                               : QString::number(readCharCount(text.toLatin1())),
             value);
}

void TestTextRules::installWaitLine()
{
    QFETCH(QList<qint64>, counts);
    QFETCH(qint64, size);
    QFETCH(QString, words);
    // One SentShare for the whole row, so the earlier counts can change what the last call says;
    // 14 is the seconds passed to every call.
    SentShare share(size);
    QString last;
    for (const qint64 count : counts)
        last = share.words(count, 14);
    QCOMPARE(last, words);
}

void TestTextRules::trackedListings_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QStringList>("listings");
    QTest::addColumn<QByteArray>("pending");
    QTest::addColumn<bool>("ok");

    // The captured streams are read by the window in tst_startup; these are the cuts.
    const QByteArray captured = adbCapture("track-devices-plug-in-and-out").out.toUtf8();
    QByteArray crlf = captured;
    crlf.replace("\n", "\r\n");
    // Cut just after the first CR of the CR LF copy: the first four bytes form a complete empty
    // listing, which is taken. Bytes 4 up to and including the CR stay pending: left(i + 1) keeps
    // bytes 0..i, and mid(4, i - 3) is bytes 4..i.
    QTest::newRow("cut between CR and LF") << crlf.left(crlf.indexOf("\r\n") + 1) << QStringList{""}
                                           << crlf.mid(4, crlf.indexOf("\r\n") - 3) << true;
    // Of 20 bytes, the first four make the empty listing. The other 16, mid(4, 16), are an
    // unfinished listing and stay.
    QTest::newRow("cut within a listing")
            << captured.left(20) << QStringList{""} << captured.mid(4, 16) << true;
    // An unfinished length takes nothing, keeps the bytes, and is not an error.
    QTest::newRow("cut within a length")
            << QByteArray("00") << QStringList{} << QByteArray("00") << true;
    // Text that does not start with a length takes nothing and sets ok to false, but the bytes are
    // kept.
    QTest::newRow("not a length") << QByteArray("List of devices attached\n") << QStringList{}
                                  << QByteArray("List of devices attached\n") << false;
}

void TestTextRules::trackedListings()
{
    QFETCH(QByteArray, written);
    QFETCH(QStringList, listings);
    QFETCH(QByteArray, pending);
    QFETCH(bool, ok);
    // Starts at the opposite of the expected value, so the row passes only if takeTrackedListings
    // sets ok itself.
    bool gotOk = !ok;
    QCOMPARE(takeTrackedListings(written, gotOk), listings);
    // written is taken by reference, and what remains in it is the unread rest.
    QCOMPARE(written, pending);
    QCOMPARE(gotOk, ok);
}

// The rules that say yes or no of a text: adb's notices, the package and library listings, the
// firmware version and the storage path.
void TestTextRules::yesOrNo_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("yes");
    // Rows are named "rule: name", and the rule's name selects the predicate in yesOrNo.
    const auto row = [](const char *rule, const QString &name, const QString &text, bool yes) {
        QTest::addRow("%s: %s", rule, qPrintable(name)) << QString::fromLatin1(rule) << text << yes;
    };
    // Names a row after its capture and tests the capture's standard output.
    const auto captured = [&](const char *rule, const char *capture, bool yes) {
        row(rule, capture, adbCapture(capture).out, yes);
    };

    // Every standard-error line of these two captures must count as an adb notice.
    for (const char *capture : {"devices-none-server-starts", "devices-server-version-mismatch"}) {
        for (const QString &line : answerLines(adbCapture(capture).err))
            row("notice", QString("%1: %2").arg(capture, line), line, true);
    }
    // Only the "* failed" and "adb:" lines of a server that cannot start are tested, and they must
    // not count as notices.
    for (const QString &line : answerLines(adbCapture("devices-daemon-cannot-start").err)) {
        if (line.startsWith("* failed") || line.startsWith("adb:"))
            row("notice", "devices-daemon-cannot-start: " + line, line, false);
    }
    row("notice", "older client, starting", "* daemon not running. starting it now on port 5037 *",
        true);
    row("notice", "older client, started", "* daemon started successfully *", true);
    row("notice", "older client, out of date", "adb server is out of date.  killing...", true);
    // The error for a shell command with no device is not a notice.
    row("notice", "shell-no-devices", adbCapture("shell-no-devices").err.trimmed(), false);

    captured("package", "pm-list-all", true);
    captured("package", "pm-list-installed", true);
    captured("package", "pm-list-none", false);
    // pm matches any name that contains the one asked for.
    captured("package", "pm-list-beta-only", false);
    row("package", "among others, CR LF",
        "package:com.Brelvo.BrelvoVRViewer.beta\r\npackage:com.Brelvo.BrelvoVRViewer\r\n", true);
    row("package", "a complaint naming it", "Error: package:com.Brelvo.BrelvoVRViewer not found\n",
        false);

    captured("library", "ls-runtime-found", true);
    captured("library", "ls-runtime-missing", false);
    // Older headsets put ls's complaints, which name the path, on the same stream.
    captured("library", "ls-runtime-missing-old-shell", false);
    // The found path on the second line counts, even after the complaint about the first path and
    // with CR LF endings.
    row("library", "second path, CR LF",
        "ls: /system/lib64/libopenxr_forwardloader.so: No such file or directory\r\n"
        "/vendor/lib64/libopenxr_forwardloader.so\r\n",
        true);

    row("version", "getprop-version", queried("getprop-version"), true);
    row("version", "getprop-unset", queried("getprop-unset"), false);
    // As these rows show, a version must start with a digit and hold a dot somewhere. "831",
    // "V5.7.1", ".5" and "+6m5.2" fail, while "5." and "5-build.3" pass.
    row("version", "leading zeros", "5.07.10", true);
    row("version", "suffix", "5.9.0-beta", true);
    row("version", "trailing dot", "5.", true);
    row("version", "build number", "831", false);
    row("version", "letter first", "V5.7.1", false);
    row("version", "dot only in the suffix", "5-build.3", true);
    row("version", "dot first", ".5", false);
    row("version", "sign first", "+6m5.2", false);

    row("storage", "echo-storage", queried("echo-storage"), true);
    // The rows accept only an absolute path of ASCII names without white space or shell
    // characters. A path with only "/", "." or ".." segments, or with a ".." segment anywhere, is
    // refused.
    row("storage", "sdcard", "/sdcard", true);
    row("storage", "trailing slash", "/sdcard/", true);
    row("storage", "dots in names", "/mnt/user.0/a-b_c", true);
    row("storage", "empty", "", false);
    row("storage", "root", "/", false);
    row("storage", "root twice", "//", false);
    row("storage", "root with dots", "/./.", false);
    row("storage", "relative", "sdcard", false);
    row("storage", "space", "/sdcard ", false);
    row("storage", "space inside", "/storage/emulated/0 x", false);
    row("storage", "parent segment", "/sdcard/../system", false);
    row("storage", "parent at the end", "/sdcard/..", false);
    row("storage", "glob", "/sdcard/*", false);
    row("storage", "shell", "/sdcard;reboot", false);
    row("storage", "variable", "$EXTERNAL_STORAGE", false);
    row("storage", "line break", "/sdcard\n/system", false);
    // Even a single final line break is refused; callers pass values through queried(), which
    // removes it.
    row("storage", "final line break", "/sdcard\n", false);
    row("storage", "non-ASCII letter", QString::fromUtf8("/sdcard/\xc3\xa9"), false);
}

void TestTextRules::yesOrNo()
{
    QFETCH(QString, rule);
    QFETCH(QString, text);
    QFETCH(bool, yes);
    // Maps each rule name to its predicate. The package and library rules are wrapped to fix the
    // package name and the two library paths.
    const QHash<QString, std::function<bool(const QString &)>> rules = {
            {"notice", isAdbNotice},
            {"package",
             [](const QString &out) {
                 return listsPackage(out, "com.Brelvo.BrelvoVRViewer");
             }},
            {"library",
             [](const QString &out) {
                 return listsAnyPath(out,
                                     {"/system/lib64/libopenxr_forwardloader.so",
                                      "/vendor/lib64/libopenxr_forwardloader.so"});
             }},
            {"version", isAcceptedPicoOsVersion},
            {"storage", isSafeStoragePath}};
    // A name missing from the map would yield an empty std::function, and calling that throws
    // std::bad_function_call. This check makes a misspelled rule fail cleanly instead.
    QVERIFY(rules.contains(rule));
    QCOMPARE(rules.value(rule)(text), yes);
}

void TestTextRules::packageVerdict_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("failure");

    // Each capture is paired with the failure text expected of it; an empty text means success.
    const QList<std::pair<const char *, QString>> captured = {
            {"install-success", ""},
            {"install-success-old-firmware", ""},
            {"uninstall-success", ""},
            {"install-failure",
             "adb: failed to install /tmp/BrelvoVRViewer.apk: Failure "
             "[INSTALL_FAILED_INSUFFICIENT_STORAGE]"},
            // Older headsets report a failure on standard output, with exit code 0.
            {"install-failure-old-firmware", "Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]"},
            {"uninstall-not-installed-old-firmware", "Failure [DELETE_FAILED_INTERNAL_ERROR]"},
            {"uninstall-not-installed", "Failure [DELETE_FAILED_INTERNAL_ERROR]"},
            {"uninstall-refused", "Failure [DELETE_FAILED_DEVICE_POLICY_MANAGER]"},
            {"install-missing-apk",
             "adb: failed to stat /tmp/missing/BrelvoVRViewer.apk: No such file or directory"}};
    for (const QString &client : clients) {
        for (const auto &[name, failure] : captured) {
            if (!::captured(client, name))
                continue;
            const AdbCapture capture = adbCapture(client + name);
            QTest::newRow(qPrintable(client + name))
                    << capture.exitCode << capture.out << capture.err << failure;
        }
    }
    // adb's notices on standard error, used below to show that notices do not make an install
    // fail.
    const QString notices = adbCapture("devices-server-version-mismatch").err;
    const QString failed = "adb: failed to install x.apk: Failure [X]";
    // Rows show the verdict: any line other than a whole "Success" line makes the trimmed output
    // the failure, whatever the exit code; "No Success" fails. With no output, exit 0 gives "adb
    // did not report success."; a failure on standard error beside notices is given alone; a stray
    // warning beside success passes.
    const std::tuple<const char *, int, QString, QString, QString> rows[] = {
            {"notices, then success", 0, "Performing Streamed Install\nSuccess\n", notices, ""},
            {"notices, then a failure", 1, "", notices + failed + '\n', failed},
            {"success and failure", 0, "Success\nFailure [X]\n", "", "Success\nFailure [X]"},
            {"success, exit code 1", 1, "Success\n", "", "Success"},
            {"success only within a line", 0, "No Success\n", "", "No Success"},
            {"nothing said, exit code 0", 0, "", "", "adb did not report success."},
            {"nothing said, exit code 3", 3, "Performing Streamed Install\n", "",
             "adb ended with exit code 3."},
            {"a warning beside success", 0, "Success\n",
             "WARNING: linker: app_process has text relocations.\n", ""}};
    for (const auto &[name, exitCode, out, err, failure] : rows)
        QTest::newRow(name) << exitCode << out << err << failure;
}

void TestTextRules::packageVerdict()
{
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QString, failure);
    QCOMPARE(packageCommandFailure(exitCode, out, err), failure);
}

void TestTextRules::runtimeLibraryName_data()
{
    QTest::addColumn<QString>("manifest");
    QTest::addColumn<QString>("library");

    // The name used whenever the manifest gives no usable library_path.
    const QString def = "libopenxr_forwardloader.so";
    QTest::newRow("cat-manifest") << adbCapture("cat-manifest").out << def;
    QTest::newRow("cat-manifest-missing") << adbCapture("cat-manifest-missing").out << def;
    // Rows show the rule: the first "library_path" key in exact case, a quoted value after a
    // colon, even on the next line, trimmed and cut to its file name with escaped slashes undone.
    // An empty or blank value, "." or "..", a trailing slash, spaces or shell characters fall back
    // to the default.
    const std::array<QString, 3> rows[] = {
            {"bare name",
             R"({"file_format_version": "1.0.0", )"
             R"("runtime": {"library_path": "libxr_vendor_runtime.so"}})",
             "libxr_vendor_runtime.so"},
            {"first key counts", R"({"library_path": "first.so", "library_path": "second.so"})",
             "first.so"},
            {"other letter case", R"({"Library_Path": "libx.so"})", def},
            {"blanks inside the quotes", R"({"library_path": "  libx.so "})", "libx.so"},
            {"no colon", R"({"library_path" "libx.so"})", def},
            {"no closing quote", R"({"library_path": "libx.so)", def},
            {"no value quote", R"({"library_path": 5})", def},
            {"key and value on two lines", "{\"library_path\":\r\n  \"libx.so\"}", "libx.so"},
            // A path is looked for by its file name.
            {"relative path", R"({"library_path": "./lib/libruntime.so"})", "libruntime.so"},
            {"escaped slashes", R"({"library_path": "\/vendor\/lib64\/libr.so"})", "libr.so"},
            // Nothing that names no file can be a library.
            {"empty value", R"({"library_path": ""})", def},
            {"blank value", R"({"library_path": "   "})", def},
            {"dot", R"({"library_path": "."})", def},
            {"dot dot", R"({"library_path": "/vendor/lib64/.."})", def},
            {"path ending in a slash", R"({"library_path": "/vendor/lib64/"})", def},
            // The name goes into a command line for the headset's shell.
            {"shell command", R"({"library_path": "x;rm -r $EXTERNAL_STORAGE"})", def},
            {"spaces inside", R"({"library_path": "lib a.so"})", def}};
    for (const auto &[name, manifest, library] : rows)
        QTest::newRow(qPrintable(name)) << manifest << library;
}

void TestTextRules::runtimeLibraryName()
{
    QFETCH(QString, manifest);
    QFETCH(QString, library);
    // The :: reaches the free function, which the slot of the same name would otherwise hide.
    QCOMPARE(::runtimeLibraryName(manifest), library);
}

void TestTextRules::advice_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("mentions");

    QFile file(BRELVO_TEST_DATA "/adb/failures.json");
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Each failure entry carries a source (the row name), a text, an advice id and the words its
    // advice must mention.
    const QJsonArray failures = QJsonDocument::fromJson(file.readAll())["failures"].toArray();
    // A file that does not parse, or lacks "failures", gives an empty array and no rows; this
    // check keeps that from passing as a test with nothing in it.
    QVERIFY(failures.size() > 30);
    for (const QJsonValue &failure : failures) {
        QStringList mentions;
        for (const QJsonValue &mention : failure["mentions"].toArray())
            mentions << mention.toString();
        QTest::newRow(qPrintable(failure["source"].toString()))
                << failure["text"].toString() << failure["advice"].toString() << mentions;
    }
}

void TestTextRules::advice()
{
    QFETCH(QString, text);
    QFETCH(QString, id);
    QFETCH(QStringList, mentions);
    // An empty id must come with empty advice text, and a non-empty id with some text.
    const Advice advice = adviceFor(text);
    QCOMPARE(advice.id, id);
    QCOMPARE(advice.text.isEmpty(), id.isEmpty());
    // What to do comes after the arrow, as in every line of the program.
    if (!id.isEmpty())
        QVERIFY2(advice.text.contains(" -> "), qPrintable(advice.text));
    // Each mentioned word must appear in the advice text.
    for (const QString &mention : mentions)
        QVERIFY2(advice.text.contains(mention), qPrintable(advice.text));
}

void TestTextRules::logLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");

    // U+2026, added where a line or the row list is cut.
    const QString ellipsis(QChar(0x2026));
    QTest::newRow("plain") << "Starting" << QStringList{"Starting"};
    // Markup characters are kept as they are, not escaped or interpreted.
    QTest::newRow("markup stays text") << "<b>&\"" << QStringList{"<b>&\""};
    QTest::newRow("runs of spaces and tabs") << "Pico  4\tPro" << QStringList{"Pico  4\tPro"};
    // CR LF, CR and LF each end one row.
    QTest::newRow("CR LF, CR, LF") << "a\r\nb\rc\nd" << QStringList{"a", "b", "c", "d"};
    // Empty rows are dropped, at the start, in the middle and at the end.
    QTest::newRow("no empty rows") << "\n\na\n\n\nb\n\n" << QStringList{"a", "b"};
    QTest::newRow("Unicode line separator")
            << QString("a") + QChar::LineSeparator + "b" << QStringList{"a", "b"};
    // NUL and \x01 are removed, but the tab stays.
    QTest::newRow("NUL and other control characters")
            << QString("a") + QChar(0) + "b\x01\tc" << QStringList{"ab\tc"};
    // Empty text still gives one empty row rather than none.
    QTest::newRow("empty") << "" << QStringList{""};
    // A line over the limit keeps exactly MaxLogLineLength characters, and the ellipsis is added
    // after them.
    QTest::newRow("capped in characters") << QString(MaxLogLineLength + 5, 'x')
                                          << QStringList{QString(MaxLogLineLength, 'x') + ellipsis};
    QStringList many;
    for (int i = 0; i < 1500; ++i)
        many << QString::number(i);
    // The first MaxLogRows rows are kept, and the ellipsis goes on the last kept row.
    QStringList shown = many.mid(0, MaxLogRows);
    shown.last() += ellipsis;
    QTest::newRow("capped in rows") << many.join("\n") << shown;
    // The 1,500 empty rows are dropped, so they do not use up the row limit and "x" still comes
    // through.
    QTest::newRow("1,500 line breaks") << QString(1500, '\n') + "x" << QStringList{"x"};
}

void TestTextRules::logLine()
{
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    QCOMPARE(logRows(text), rows);
}

// Starts a QCoreApplication only: these rules need no GUI.
QTEST_GUILESS_MAIN(TestTextRules)
#include "tst_textrules.moc"

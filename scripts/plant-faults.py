#!/usr/bin/env python3
"""Plants faults that a user would suffer into the program, one at a time, and runs the quick
suite on each: which suites catch which fault. A change to the suite is held to this table: the
same faults caught, no more missed.

    scripts/plant-faults.py                 every fault
    scripts/plant-faults.py ID...           only these
    scripts/plant-faults.py --check         only that every fault still applies to the code
    scripts/plant-faults.py --commit=REV    on another commit than HEAD (an earlier suite)
    scripts/plant-faults.py --functions=REV which test functions failed for each fault, from the
                                            logs of an earlier run on that commit

It works on a copy of the commit in build-faults/ (a git worktree), built once and then rebuilt
for each fault, and writes the table to build-faults/results-<commit>.md as well as to the
standard output; what the suites printed for each fault is in build-faults/logs-<commit>/.
"""
import os
import re
import subprocess
import sys
import time

# id, what the user suffers, file, text in it, the text that replaces it
FAULTS = [
    ("neo2-build", "a Pico Neo 2 gets the OpenXR build",
     "ops/install.cpp", "QString apk = apkPico2Path;", "QString apk = apkPath;"),
    ("runtime-inverted", "a headset with the OpenXR runtime gets the Legacy build",
     "ops/install.cpp", "if (openXr) {", "if (!openXr) {"),
    ("firmware-guessed", "a build is chosen though the firmware questions went unanswered",
     "ops/install.cpp", "if (known.unanswered.contains(headset)) {\n            logError(",
     "if (false) {\n            logError("),
    ("silence-answers", "a dropped link's silence reads as an answer (not installed, no runtime)",
     "adb/headsetqueries.cpp", "|| (silence == Silence::Unanswered &&",
     "|| (false && silence == Silence::Unanswered &&"),
    ("data-before-uninstall", "the app's data is deleted before the headset agreed to uninstall",
     "ops/uninstall.cpp", "    if (!uninstallPackage(headset) ||",
     "    removeAppData(headset);\n    if (!uninstallPackage(headset) ||"),
    ("unsafe-storage", "a storage path with a space or '..' prefixes the folders rm deletes",
     "ops/uninstall.cpp", "if (!isSafeStoragePath(storage)) {", "if (storage.isEmpty()) {"),
    ("wrong-folder", "Uninstall deletes all of UE4Game, other games' data too",
     "ops/uninstall.cpp", 'storage + QLatin1String("/UE4Game/BrelvoVRViewer")',
     'storage + QLatin1String("/UE4Game")'),
    ("beta-is-installed", "a longer package name (.beta) counts as the app installed",
     "adb/adbanswers.cpp", "return line.trimmed() == wanted;",
     "return line.trimmed().startsWith(wanted);"),
    ("phone-is-pico", "a phone alone is taken for the headset",
     "adb/devicelisting.cpp",
     "if (device.entry.isPico() || isPicoMaker(answers.makers.value(device.entry.serial)))",
     "if (true)"),
    ("headset-swapped", "Uninstall goes ahead on whatever device took the headset's place",
     "ops/uninstall.cpp", "    if (!stillTheHeadset(headset))\n        return false;", ""),
    ("advice-lost", "no advice line under an error",
     "app/activitylog.cpp", "    if (!advice.text.isEmpty())\n        logInfo(advice.text);", ""),
    ("failure-is-success", "an install that printed Failure is reported as installed",
     "adb/adbanswers.cpp", "if (exitCode == 0 && success && !failure)",
     "if (exitCode == 0 && success)"),
    ("build-number-version", "a build number is logged as the PICO OS version",
     "probe/picoosversion.cpp", "\n            && candidate.contains(QLatin1Char('.'));", ";"),
    ("manifest-injection", "a runtime manifest's library name reaches the headset's shell as is",
     "probe/openxrruntime.cpp", 'QStringLiteral("[A-Za-z0-9._+-]+")', 'QStringLiteral(".+")'),
    ("complaint-is-runtime", "ls's complaint about the missing library reads as the runtime found",
     "adb/adbanswers.cpp", "return paths.contains(line.trimmed());",
     "return !line.trimmed().isEmpty();"),
    ("wait-frozen", "the wait line does not count the seconds",
     "ops/packageaction.cpp", "waitLine.share.words(read, waitLine.clock.elapsed() / 1000)",
     "waitLine.share.words(read, 0)"),
    ("double-click", "Install and Uninstall stay clickable while adb works",
     "app/devicestatus.cpp",
     "    status.busy = true;\n    ui.installPushButton->setEnabled(false);",
     "    status.busy = true;\n    ui.installPushButton->setEnabled(true);"),
    ("server-left", "Close leaves adb's server, which the program started, running",
     "app/cbrelvopico.cpp", "    if (server.ours) {\n        server.ours = false;",
     "    if (false) {\n        server.ours = false;"),
    ("waits-forever", "Uninstall waits for ever for a headset that went",
     "ops/packageaction.cpp", "                    headsetLost = true;\n                    process->kill();",
     "                    headsetLost = true;"),
    ("notice-is-error", "adb's notice that it started its server is taken for the headset's words",
     "adb/adbanswers.cpp", "kept.removeIf([](const QString &line) { return isAdbNotice(line); });",
     ""),
    ("markup-shown", "markup in what adb says is drawn as markup in the log",
     "app/activitylog.cpp", "end.insertText(row, format);", "end.insertHtml(row);"),
    ("share-goes-back", "the share sent goes back when the count does",
     "app/headsetmessages.cpp", "most = qMax(most, bytesRead);", "most = bytesRead;"),
    ("version-wrong", "the version line names another line's value",
     "adb/adbanswers.cpp", "if (trimmed.startsWith(key))", "if (trimmed.contains(key))"),
    ("removal-cut-silent", "a removal that was cut off is not told",
     "ops/uninstall.cpp", "const bool cut = removal.kind == HeadsetAnswer::NotAnswered;",
     "const bool cut = false;"),
    ("success-last", "the warning on data left comes before the uninstall's success",
     "ops/uninstall.cpp",
     '    logInfo(QStringLiteral("Package uninstalled successfully!"));\n'
     "    // Only now that the app is gone: an app the headset refused to remove keeps its data. What\n"
     "    // is left behind comes last, where a user who reads the last line sees it.\n"
     "    removeAppData(headset);",
     "    removeAppData(headset);\n"
     '    logInfo(QStringLiteral("Package uninstalled successfully!"));'),
    # Paths that only one suite reaches: what each suite alone would leave unguarded.
    ("output-unbounded", "a flood of output from adb fills the computer's memory",
     "adb/adbrunner.cpp", "head += more.left(qMax<qsizetype>(0, MaxAdbOutput - head.size()));",
     "head += more;"),
    ("share-unread", "a long install shows only the seconds, never the share sent",
     "ops/packageaction.cpp", "? bytesReadByProcess(process->processId())",
     "? bytesReadByProcess(0)"),
    ("selection-lost", "a new line goes in where the user clicked in the log, over the selection",
     "app/activitylog.cpp", "    QTextCursor end(document);\n    end.movePosition(QTextCursor::End);",
     "    QTextCursor end = ui.logTextEdit->textCursor();"),
    ("blurry-header", "the header is blurred on a screen scaled to 200 %",
     "app/cbrelvopico.cpp", "header.pixmap(QSize(492, 148), devicePixelRatioF())",
     "header.pixmap(QSize(492, 148), 1.0)"),
    ("other-server-stopped", "Close stops another program's adb server, cutting its headset off",
     "app/cbrelvopico.cpp", "    if (server.ours) {\n        server.ours = false;",
     "    if (true) {\n        server.ours = false;"),
    ("plug-in-untold", "the headset plugged in after the start is not told",
     "app/cbrelvopico.cpp", "readListing(listing, Telling::Tell); });",
     "readListing(listing, Telling::Remember); });"),
    ("watcher-gives-up", "once adb's server went, the window no longer follows the headset",
     "adb/devicewatcher.cpp",
     "    startLater(retryMs = qBound(FirstRetryMs, retryMs * 2, LastRetryMs));\n}", "}"),
    ("close-lets-install-land", "an install that Close stopped lands after the program has gone",
     "app/cbrelvopico.cpp", "ServerStart::None;\n        stopAdbCommand();\n    }",
     "ServerStart::None;\n    }"),
    ("settle-skipped", "the first click after adb's server started says to reconnect the headset",
     "adb/headsetdetection.cpp", "if (newServer && attempt < SettleAttempts",
     "if (false && newServer && attempt < SettleAttempts"),
    ("empty-first-told", "a server that the watcher started tells a disconnection that was none",
     "adb/devicewatcher.cpp", "&& freshServer && listing.trimmed().isEmpty()) {",
     "&& false) {"),
    # Faults that only one suite catches, for the suites that catch none of the faults above
    # alone (tst_queries, tst_exit, tst_uninstall, tst_devices, tst_runner).
    ("version-property-skipped",
     "firmware that keeps its version in the last property is logged without one",
     "adb/adbcommands.cpp",
     '            QStringLiteral("ro.system.build.version.incremental"),\n'
     '            QStringLiteral("ro.build.version.incremental")};',
     '            QStringLiteral("ro.system.build.version.incremental")};'),
    ("vendor-runtime-missed",
     "a headset whose OpenXR runtime is in /vendor/lib64 gets the Legacy build",
     "probe/openxrruntime.cpp",
     "{Adb::SystemLibraryDir + library, Adb::VendorLibraryDir + library}",
     "{Adb::SystemLibraryDir + library}"),
    ("manifest-name-ignored", "a runtime that the manifest names is looked for under another name",
     "probe/openxrruntime.cpp", "Adb::listRuntimeLibrary(serial, library)",
     "Adb::listRuntimeLibrary(serial, Adb::DefaultRuntimeLibrary)"),
    ("escape-lingers", "Escape during an install leaves the program running without a window",
     "app/cbrelvopico.cpp", "    if (status.busy)\n        quitNow();\n    QDialog::reject();",
     "    QDialog::reject();"),
    ("missing-told-left", "folders the headset never had are told as data left on it",
     "ops/uninstall.cpp",
     '        if (line.endsWith(QLatin1String("No such file or directory")))\n'
     '            continue;\n',
     ""),
    ("wireless-untold", "the log does not say that the headset is also connected wirelessly",
     "app/headsetmessages.cpp", "    if (!choice.alsoListedAs.isEmpty())\n        line +=",
     "    if (false)\n        line +="),
    ("brand-unasked", "a Pico that names Pico only as its brand is not taken for the headset",
     "adb/headsetdetection.cpp",
     "const QString brand = oneLine(queryHeadset(Adb::getprop(serial, Adb::BrandProperty)).text);",
     "const QString brand;"),
    ("watcher-stays-resting",
     "after an action beside another program's adb, the headset is no longer followed",
     "adb/devicewatcher.cpp", "    if (restart.isActive())\n        start(adbPath);",
     "    if (false)\n        start(adbPath);"),
    ("output-garbled", "what adb says beyond ASCII (a model, a folder) is shown garbled",
     "adb/adbrunner.cpp", "run.out = QString::fromUtf8(command.out);",
     "run.out = QString::fromLatin1(command.out);"),
    # What each test function that catches none of the faults above alone is there for: a
    # function goes only where another catches its fault.
    ("silent-phone-stops-all", "a phone that does not answer stops the questions to the headset",
     "adb/headsetqueries.cpp", "if (known.unanswered.contains(serial))\n        return {",
     "if (!known.unanswered.isEmpty())\n        return {"),
    ("asked-again", "each device is asked again at each listing, slowing every step",
     "adb/headsetdetection.cpp",
     "if (known.answers.makers.contains(serial))\n            continue;",
     "if (false)\n            continue;"),
    ("status-repeated", "the same status line is told again at each listing",
     "app/devicestatus.cpp", "if (line.state.isEmpty() || line.state == status.state)",
     "if (line.state.isEmpty())"),
    ("phone-beside-unready", "a phone is used while the headset beside it is not ready",
     "adb/devicelisting.cpp", "} else if (!notReady.isEmpty()) {",
     "} else if (!notReady.isEmpty() && ready.isEmpty()) {"),
    ("selection-cleared", "a new line in the log clears what the user selected in it",
     "app/activitylog.cpp", "    QScrollBar *bar = ui.logTextEdit->verticalScrollBar();",
     "    ui.logTextEdit->moveCursor(QTextCursor::End);\n"
     "    QScrollBar *bar = ui.logTextEdit->verticalScrollBar();"),
    ("buttons-off-centre", "Install and Uninstall are no longer centred in the window",
     "app/cbrelvopico.ui",
     '<spacer name="horizontalSpacer_2">\n       <property name="orientation">'
     '\n        <enum>Qt::Horizontal</enum>\n       </property>\n       <property name="sizeType">'
     '\n        <enum>QSizePolicy::Expanding</enum>',
     '<spacer name="horizontalSpacer_2">\n       <property name="orientation">'
     '\n        <enum>Qt::Horizontal</enum>\n       </property>\n       <property name="sizeType">'
     '\n        <enum>QSizePolicy::Fixed</enum>'),
    ("model-unnamed", "the log names the headset by its serial only, not by its model",
     "adb/devicelisting.cpp", "word.mid(noPermissions ? 3 : 2).join(QLatin1Char(' '))",
     "word.value(noPermissions ? 3 : 2)"),
    ("arguments-through-a-shell", "the computer's shell rewrites what is sent to the headset",
     "adb/adbrunner.cpp", "process->start(adbPath, arguments, QIODevice::ReadWrite);",
     'process->start(QStringLiteral("/bin/sh"),\n                   {QStringLiteral("-c"), '
     'adbPath + QLatin1Char(\' \') + arguments.join(QLatin1Char(\' \'))},\n'
     '                   QIODevice::ReadWrite);'),
    ("stopped-output-dropped", "what a hung adb said before it was stopped is lost",
     "adb/adbrunner.cpp", "    stopAdbCommand();\n    return adbRunResult(AdbRun::Stopped);",
     "    stopAdbCommand();\n    command.out.clear();\n    command.err.clear();\n"
     "    return adbRunResult(AdbRun::Stopped);"),
    ("model-noise", "the device model line shows what adb wrote on its error stream",
     "adb/headsetqueries.cpp",
     "return oneLine(queryHeadset(Adb::getprop(serial, Adb::ModelProperty)).text);",
     "const HeadsetAnswer a = queryHeadset(Adb::getprop(serial, Adb::ModelProperty));\n"
     "    return oneLine(a.text + a.instead);"),
    ("listing-asks-again", "the devices are asked again at each listing though none changed",
     "app/devicestatus.cpp",
     "        if (devices != known.devices)\n            known.answers = {};",
     "        known.answers = {};"),
    ("crash-is-answer", "a question that adb crashed on reads as answered",
     "adb/headsetqueries.cpp", "if (run.outcome == AdbRun::Ended && !dropped",
     "if (run.outcome != AdbRun::Stopped && !dropped"),
    ("started-elsewhere-lost",
     "started from another folder, the program finds neither adb nor its APKs",
     "app/main.cpp", "    QDir::setCurrent(QCoreApplication::applicationDirPath());\n", ""),
    ("blank-until-adb-answers", "the window stays blank until adb has answered",
     "app/cbrelvopico.cpp",
     "QMetaObject::invokeMethod(this, &CBrelvoPico::detectAtStartup, Qt::QueuedConnection);",
     "detectAtStartup();"),
    ("other-apps-obb-removed", "Uninstall deletes the downloaded data of every other app too",
     "ops/uninstall.cpp", 'storage + QLatin1String("/Android/obb/") + package,',
     'storage + QLatin1String("/Android/obb"),'),
    ("storage-untrimmed", "a storage path with a blank after it counts as unsafe, so data stays",
     "adb/headsetqueries.cpp",
     "return oneLine(queryHeadset(Adb::echoExternalStorage(serial)).text);",
     "return queryHeadset(Adb::echoExternalStorage(serial)).text.remove(QLatin1Char('\\n'));"),
    # One for each test function that no fault above failed alone, for what it is there for.
    ("legacy-missing-untold", "a missing Legacy build is not told at start-up, only at Install",
     "app/cbrelvopico.cpp", "missingFileErrors({adbPath, apkPath, apkLegacyPath})",
     "missingFileErrors({adbPath, apkPath})"),
    ("pro-named-plain", "a Pico 4 Pro is named a Pico 4",
     "adb/devicelisting.cpp", '{"A8A10", "Pico 4 Pro"},', '{"A8A10", "Pico 4"},'),
    ("storage-parent-allowed", "a storage path with '..' in it prefixes the folders rm deletes",
     "ops/uninstall.cpp", "if (segments.contains(QLatin1String(\"..\")))", "if (false)"),
    ("older-notice-is-error", "an older adb's notice that it replaces its server reads as an error",
     "adb/adbanswers.cpp", '"|adb server is out of date\\\\.\\\\s+killing\\\\.\\\\.\\\\.")));',
     '"")));'),
    ("passing-offline-told", "a headset plugged in is first told as not answering (offline)",
     "app/headsetmessages.cpp", "if (choice.kind == HeadsetChoice::NotReady && choice.settling)",
     "if (false)"),
    ("cut-sentence-not-lost", "a headset lost mid-install is told as a failed install, not lost",
     "adb/adbanswers.cpp",
     "return lost.match(failure).hasMatch()\n            || (!lines.isEmpty() && "
     "lines.last().trimmed().endsWith(QLatin1Char(':')));",
     "return lost.match(failure).hasMatch();"),
    ("newer-adb-words-answer",
     "what adb 33 and later say of themselves reads as the headset's answer",
     "adb/adbanswers.cpp", 'QStringLiteral("^(error: |adb(\\\\.exe)?: |- waiting for )")',
     'QStringLiteral("^(error: |- waiting for )")'),
]

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = os.path.join(ROOT, "build-faults")
TREE = os.path.join(WORK, "tree")
BUILD = os.path.join(WORK, "build")


def run(*args, **kwargs):
    return subprocess.run(args, check=True, **kwargs)


PROGRAM = ("app", "adb", "ops", "probe")


def where(tree, path, old):
    """The file that holds the fault's text once: the one named, or, where the code has moved
    since, the one file of the program that does."""
    def count(file):
        return open(os.path.join(tree, file), encoding="utf-8").read().count(old)
    if os.path.exists(os.path.join(tree, path)) and count(path) == 1:
        return path
    found = [os.path.join(folder, name) for folder in PROGRAM
             for name in sorted(os.listdir(os.path.join(tree, folder)))
             if name.endswith((".cpp", ".h")) and count(os.path.join(folder, name)) == 1]
    return found[0] if len(found) == 1 else None


def check(tree):
    ok = True
    for fault_id, _, path, old, _ in FAULTS:
        if not where(tree, path, old):
            print("%s: its text is not once in %s, nor in one file of the program" % (fault_id, path))
            ok = False
    return ok


def failing_suites(log):
    result = subprocess.run(["ctest", "--test-dir", BUILD, "--label-exclude", "slow",
                             "--parallel", str(os.cpu_count() or 2), "--timeout", "300",
                             "--output-on-failure"],
                            capture_output=True, text=True,
                            env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    # What the failing suites said, to tell a catch from a suite that failed by chance.
    with open(log, "w", encoding="utf-8") as file:
        file.write(result.stdout)
    failed = []
    for line in result.stdout.splitlines():
        words = line.split()
        # "	  8 - tst_queries (Failed)"
        if len(words) >= 4 and words[1] == "-" and words[3].startswith("("):
            failed.append(words[2])
    return sorted(failed)


def failing_functions(logs):
    """For each fault whose log is in logs, the test functions that failed; a suite that timed
    out names no function, and is named itself."""
    rows = ["| fault | test functions that failed |", "|---|---|"]
    alone = []
    for fault_id, *_ in FAULTS:
        try:
            text = open(os.path.join(logs, fault_id + ".log"), encoding="utf-8").read()
        except FileNotFoundError:
            continue
        functions = sorted(set(re.findall(r"^FAIL!  : (\w+::\w+)\(", text, re.M)))
        timed_out = sorted(set(re.findall(r"^\s*\d+ - (\w+) \(Timeout\)", text, re.M)))
        rows.append("| %s | %s |" % (fault_id, ", ".join(
            functions + ["%s (timed out)" % suite for suite in timed_out]) or "none"))
        if len(functions) == 1 and not timed_out:
            alone.append("%s: %s" % (fault_id, functions[0]))
    return rows + ["", "Caught by one test function alone:"] + ["- " + line for line in alone]


def main():
    wanted = [arg for arg in sys.argv[1:] if not arg.startswith("--")]
    if "--check" in sys.argv:
        sys.exit(0 if check(ROOT) else 1)
    report = next((arg.split("=", 1)[1] for arg in sys.argv[1:]
                   if arg.startswith("--functions=")), None)
    if report:
        print("\n".join(failing_functions(os.path.join(WORK, "logs-" + report))))
        return
    os.makedirs(WORK, exist_ok=True)
    if os.path.isdir(TREE):
        run("git", "-C", ROOT, "worktree", "remove", "--force", TREE)
    commit = next((arg.split("=", 1)[1] for arg in sys.argv[1:] if arg.startswith("--commit=")),
                  "HEAD")
    commit = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", commit], check=True,
                            capture_output=True, text=True).stdout.strip()
    run("git", "-C", ROOT, "worktree", "add", "--detach", TREE, commit)
    if not check(TREE):
        sys.exit(1)
    run("cmake", "-S", TREE, "-B", BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Debug",
        "-DBRELVO_WERROR=ON", "-DBRELVO_REQUIRE_REAL_ADB=ON", "-DBRELVO_REQUIRE_ALL_TESTS=ON",
        stdout=subprocess.DEVNULL)
    run("cmake", "--build", BUILD, stdout=subprocess.DEVNULL)
    logs = os.path.join(WORK, "logs-" + commit)
    os.makedirs(logs, exist_ok=True)
    clean = failing_suites(os.path.join(logs, "no-fault.log"))
    if clean:
        sys.exit("the suite fails without a fault: %s" % ", ".join(clean))
    rows = ["Suite of %s:" % commit, "", "| fault | what the user suffers | caught by |",
            "|---|---|---|"]
    missed = 0
    for fault_id, harm, path, old, new in FAULTS:
        if wanted and fault_id not in wanted:
            continue
        file = os.path.join(TREE, where(TREE, path, old))
        original = open(file, encoding="utf-8").read()
        open(file, "w", encoding="utf-8").write(original.replace(old, new))
        started = time.time()
        try:
            # Twice: what includes a header that the first build generates (uic's, from a .ui
            # form) is compiled only by the next.
            built = all(subprocess.run(["cmake", "--build", BUILD], capture_output=True).returncode
                        == 0 for _ in range(2))
            caught = (failing_suites(os.path.join(logs, fault_id + ".log")) if built
                      else ["(does not build)"])
        finally:
            open(file, "w", encoding="utf-8").write(original)
        missed += not caught
        rows.append("| %s | %s | %s |" % (fault_id, harm, ", ".join(caught) or "**missed**"))
        print(rows[-1], "(%.0f s)" % (time.time() - started), flush=True)
    planted = len(rows) - 4
    rows.append("")
    rows.append("%d of %d caught" % (planted - missed, planted))
    rows += [""] + failing_functions(logs)
    with open(os.path.join(WORK, "results-%s.md" % commit), "w", encoding="utf-8") as results:
        results.write("\n".join(rows) + "\n")
    print("\n".join(rows))


if __name__ == "__main__":
    main()

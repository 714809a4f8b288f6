#include "adb/adbanswers.h"
#include "adb/adbcommands.h"
#include "app/cbrelvopico.h"

HeadsetAnswer CBrelvoPico::queryHeadset(const QStringList &arguments, Silence silence)
{
    // The first question that a device leaves unanswered ends the asking of that device: one
    // that hung once would cost the whole bound on every question after it. Another device, a
    // phone beside the headset for one, is still asked.
    const QString serial = Adb::deviceOf(arguments);
    if (known.unanswered.contains(serial))
        return {HeadsetAnswer::NotAnswered, QString(), known.unanswered.value(serial)};
    const AdbRun run = runAdbCommand(arguments);
    const QString complaints = withoutAdbNotices(run.err);
    // Since adb 35, a shell whose link drops ends with exit code 255. Older adb ends it with
    // exit code 0 and no byte at all, as older firmware's shell ends everything: each question
    // is asked so that a true answer says something.
    const bool dropped = run.exitCode == 255
            || (silence == Silence::Unanswered && run.out.isEmpty() && complaints.isEmpty());
    if (run.outcome == AdbRun::Ended && !dropped && !saidByAdb(run.err))
        return {run.exitCode == 0 ? HeadsetAnswer::Answered : HeadsetAnswer::AnsweredNo, run.out,
                complaints};
    const QString reason = run.outcome == AdbRun::Stopped ? adbNoAnswer()
            : run.outcome != AdbRun::Ended                ? adbProblem(run)
            : dropped                                     ? headsetDisconnected()
                                                          : complaints;
    known.unanswered.insert(serial, reason);
    return {HeadsetAnswer::NotAnswered, run.out, reason};
}

QString CBrelvoPico::getDeviceModel(const QString &serial)
{
    return oneLine(queryHeadset(Adb::getprop(serial, Adb::ModelProperty)).text);
}

QString CBrelvoPico::getExternalStorage(const QString &serial)
{
    // White space around a path is never part of it.
    return oneLine(queryHeadset(Adb::echoExternalStorage(serial)).text);
}

HeadsetAnswer CBrelvoPico::getInstalledPackage(const QString &serial)
{
    HeadsetAnswer answer = queryHeadset(Adb::listPackages(serial));
    answer.text = listsPackage(answer.text, Adb::PackageName)
            ? QLatin1String("package:") + Adb::PackageName
            : QString();
    return answer;
}

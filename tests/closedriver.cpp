// Runs the window in a process of its own for the tests of how the program ends: once the
// start-up detection is done it clicks Install, and once adb has been asked for what the mode
// names it prints the log to standard output and ends the program the way the mode says.
//   closedriver close-during-install | close-during-query | escape-during-install |
//               close-during-listing (the first one, before anything is clicked)
//   closedriver close-during-real-install <file>: with a real adb, which keeps no journal, Close
//                                                once the emulated headset made the file (taken
//                                                away then), as the install's stream began
//   closedriver close-during-real-start: Close a tenth of a second after the window is shown,
//                                        while the first listing starts adb's server
#include "app/cbrelvopico.h"
#include "tests/support/bench.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QString mode = application.arguments().value(1);
    CBrelvoPico window;
    window.show();
    auto *install = window.findChild<QPushButton *>("installPushButton");
    auto *close = window.findChild<QPushButton *>("closePushButton");

    QTimer clickInstall;
    QObject::connect(&clickInstall, &QTimer::timeout, [&] {
        if (install->isEnabled()) {
            clickInstall.stop();
            install->click();
        }
    });
    if (mode != "close-during-real-start")
        clickInstall.start(50);

    const QByteArray asked = mode.endsWith("query") ? "\"getprop\"" : "\"install\"";
    const bool real = mode == "close-during-real-install";
    const bool start = mode == "close-during-real-start";
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QFile journal(qEnvironmentVariable("FAKEADB_JOURNAL"));
        if (start) {
            // the first tick
        } else if (mode.endsWith("listing")) {
            // Once the fake has said that it starts the server, not merely been called.
            if (!QFile::exists(qEnvironmentVariable("FAKEADB_STATE") + ".server-starting"))
                return;
        } else if (real) {
            if (!QFile::remove(application.arguments().value(2)))
                return;
        } else if (!journal.open(QIODevice::ReadOnly) || !journal.readAll().contains(asked)) {
            return;
        }
        std::printf("%s\n", qPrintable(logLines(&window).join('\n')));
        std::fflush(stdout);
        if (mode.startsWith("escape"))
            QTest::keyClick(&window, Qt::Key_Escape);
        else
            close->click();
        std::fprintf(stderr, "the program went on\n");
    });
    poll.start(100);
    return application.exec() == 0 ? 3 : 4; // the program must end before this
}

#include "app/cbrelvopico.h"
#include "tests/support/bench.h"

#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

// The activity log in the window: where a new line goes, and what happens to the user's own
// selection. What the user reads of each line is checked where each action is.
class TestLog : public QObject
{
    Q_OBJECT

private slots:
    void scrollsTheNewLineIntoView();
};

void TestLog::scrollsTheNewLineIntoView()
{
    Bench bench(Bench::simulated({}));
    CBrelvoPico *window = bench.window();
    auto *log = window->findChild<QTextEdit *>("logTextEdit");
    const auto lastLineInView = [log] {
        QTextCursor end(log->document());
        end.movePosition(QTextCursor::End);
        end.movePosition(QTextCursor::Left); // onto the last line, before its line break
        return log->viewport()->rect().contains(log->cursorRect(end));
    };
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The start-up detection adds its line once adb answers.
    QTRY_COMPARE(logLines(window).size(), 2);
    for (int i = 0; i < 40; ++i)
        window->logInfo(QString("line %1").arg(i));
    QVERIFY(log->verticalScrollBar()->maximum() > 0);
    QVERIFY(lastLineInView());

    // Also while the user holds a selection at the top, which stays as it is.
    QTextCursor selection(log->document());
    selection.setPosition(0);
    selection.setPosition(8, QTextCursor::KeepAnchor);
    log->setTextCursor(selection);
    QVERIFY(!lastLineInView());
    for (int i = 0; i < 10; ++i)
        window->logError(QString("more %1").arg(i));
    QVERIFY(lastLineInView());
    QCOMPARE(log->textCursor().selectedText(), "Starting");
    QCOMPARE(logLines(window).mid(50), (QStringList{"E more 8", "E more 9"}));
    QCOMPARE(logLines(window).size(), 52);
}

QTEST_MAIN(TestLog)
#include "tst_log.moc"

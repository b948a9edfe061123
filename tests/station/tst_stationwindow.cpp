// The station window against simulated boards on real ptys, driven with the
// mouse and the keyboard: the tiles and counters follow the boards as they
// are put on and taken off, a failing board shows FAIL with its reason, and
// Stop and closing let the boards end as the production runner ends them.

#include "station/stateicon.h"
#include "tests/station/stationfixture.h"
#include "tests/support/fifounblocker.h"
#include "tests/support/jsonlines.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <sys/stat.h>

#include <algorithm>

namespace {

// The number of program records the part has received.
int programRecords(const Simulator &sim)
{
    int records = 0;
    for (const QString &command : sim.receivedCommands())
        records += command.startsWith(QLatin1String(":10")) ? 1 : 0;
    return records;
}

} // namespace

class TestStationWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tilesFollowTheBoards()
    {
        StationFixture line(2);
        const auto window = line.openWindow();
        const QString name0 = tile(*window, 0)->boardName();
        QCOMPARE(textOf(tile(*window, 0), "lblState"), QStringLiteral("STOPPED"));
        QCOMPARE(tile(*window, 0)->accessibleName(), name0 + QStringLiteral(": STOPPED"));

        const QRect logPlace = window->findChild<QPlainTextEdit *>(QStringLiteral("txtLog"))->geometry();
        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QCOMPARE(startStop(*window)->text(), QStringLiteral("Stop"));
        for (int board = 0; board < 2; ++board)
            QTRY_COMPARE_WITH_TIMEOUT(tile(*window, board)->state(), BoardState::Passed, jobTimeout);
        QCOMPARE(textOf(tile(*window, 0), "lblState"), QStringLiteral("PASS"));
        QCOMPARE(tile(*window, 0)->accessibleName(), name0 + QStringLiteral(": PASS"));
        QVERIFY(textOf(tile(*window, 0), "lblDetail").contains(QRegularExpression(QStringLiteral("^Board [12] in "))));
        QCOMPARE(textOf(tile(*window, 0), "lblCounts"), QStringLiteral("1 passed, 0 failed"));
        QTRY_COMPARE(textOf(window.get(), "lblPassed"), QStringLiteral("Passed: 2"));

        // On the fixture, the result stays and says what to do next, in the
        // largest type after the state's word.
        QTRY_COMPARE_WITH_TIMEOUT(textOf(tile(*window, 0), "lblHint"), QStringLiteral("Take the board off."),
                                  jobTimeout);
        QCOMPARE(tile(*window, 0)->state(), BoardState::Passed);
        const int hintPixels = tile(*window, 0)->findChild<QLabel *>(QStringLiteral("lblHint"))->font().pixelSize();
        for (const QLabel *label : tile(*window, 0)->findChildren<QLabel *>()) {
            if (label->objectName() != QLatin1String("lblHint") && label->objectName() != QLatin1String("lblState"))
                QVERIFY2(label->font().pixelSize() < hintPixels, qPrintable(label->objectName()));
        }
        // One board in its first seconds says nothing of an hour.
        QCOMPARE(textOf(window.get(), "lblBoardsPerHour"), QStringLiteral("Boards per hour: \u2014"));
        // The counters' new figures leave the log pane where it was.
        QCOMPARE(window->findChild<QPlainTextEdit *>(QStringLiteral("txtLog"))->geometry(), logPlace);
        // Taken off: the fixture is empty, and the result goes to the small line.
        const QString passedDetail = textOf(tile(*window, 0), "lblDetail");
        line.sims[0]->takeOff();
        QTRY_COMPARE_WITH_TIMEOUT(tile(*window, 0)->state(), BoardState::Empty, jobTimeout);
        QCOMPARE(textOf(tile(*window, 0), "lblState"), QStringLiteral("EMPTY"));
        QCOMPARE(tile(*window, 0)->findChild<StateIcon *>(QStringLiteral("icon"))->state(), BoardState::Empty);
        QCOMPARE(textOf(tile(*window, 0), "lblDetail"), QStringLiteral("Waiting for a board."));
        QCOMPARE(textOf(tile(*window, 0), "lblHint"), QStringLiteral("Last: PASS, ") + passedDetail.section(QLatin1Char(' '), 0, 1).toLower());
        QCOMPARE(tile(*window, 0)->accessibleName(), name0 + QStringLiteral(": EMPTY"));
        QVERIFY(tile(*window, 0)->palette().color(QPalette::Window) != boardStateBackground(BoardState::Passed));
        // A new board on port 0; the board that stayed on port 1 is not run again.
        line.sims[0]->putOn();
        QTRY_COMPARE_WITH_TIMEOUT(textOf(tile(*window, 0), "lblCounts"), QStringLiteral("2 passed, 0 failed"),
                                  jobTimeout);
        QTRY_COMPARE(textOf(window.get(), "lblPassed"), QStringLiteral("Passed: 3"));
        QCOMPARE(textOf(tile(*window, 1), "lblCounts"), QStringLiteral("1 passed, 0 failed"));
        QCOMPARE(line.sims[0]->flash().left(16), QByteArray::fromHex("0102030405060708090A0B0C0D0E0F10"));
        QCOMPARE(logText(*window).count(QStringLiteral("PASS")), 3);

        // Space on the focused button stops once: the button does not click as well.
        startStop(*window)->setFocus();
        QTest::keyClick(startStop(*window), Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(startStop(*window)->text(), QStringLiteral("Start"), jobTimeout);
        QTest::qWait(100);
        QVERIFY(!window->isRunning());
        QCOMPARE(tile(*window, 0)->state(), BoardState::Passed);
    }

    void aFailingBoardShowsFailWithItsReason()
    {
        StationFixture line(2);
        writeFixture(line.path(QStringLiteral("serial.txt")), "1000\n");
        // Board 0 holds zeros where the image goes: programming cannot set bits, so its verify fails.
        line.sims[0]->setFlash(0, QByteArray(16, '\0'));
        const auto window = line.openWindow("[serial]\nfile=serial.txt\nat=1FF0\nbytes=4\n");
        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(tile(*window, 0)->state(), BoardState::Failed, jobTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(tile(*window, 1)->state(), BoardState::Passed, jobTimeout);

        QCOMPARE(textOf(tile(*window, 0), "lblState"), QStringLiteral("FAIL"));
        QCOMPARE(textOf(tile(*window, 0), "lblDetail"), QStringLiteral("Failed at: 0000h   Buffer=01h   FLASH=00h"));
        QCOMPARE(textOf(tile(*window, 0), "lblCounts"), QStringLiteral("0 passed, 1 failed"));
        // The passed board shows the serial number that its flash holds; the failed one shows none.
        const QString detail = textOf(tile(*window, 1), "lblDetail");
        const QRegularExpressionMatch serial = QRegularExpression(QStringLiteral("^Serial (\\d+) in ")).match(detail);
        QVERIFY2(serial.hasMatch(), qPrintable(detail));
        const quint32 number = serial.captured(1).toUInt();
        QVERIFY(number == 1000 || number == 1001);
        QCOMPARE(line.sims[1]->flash().mid(0x1FF0, 4),
                 QByteArray::fromHex(QByteArray::number(number, 16).rightJustified(8, '0')));
        QVERIFY(!logText(*window).contains(tile(*window, 0)->boardName() + QStringLiteral("  PASS")));
        QTRY_COMPARE(textOf(window.get(), "lblSerialsUsed"), QStringLiteral("Serials used: 1"));
        QCOMPARE(textOf(window.get(), "lblSerialsSpent"), QStringLiteral("Serials spent: 1"));
        QCOMPARE(textOf(window.get(), "lblFailed"), QStringLiteral("Failed: 1"));

        // Still on the fixture, the failed board is not run again; a new one passes.
        QTest::qWait(1500);
        QCOMPARE(textOf(tile(*window, 0), "lblCounts"), QStringLiteral("0 passed, 1 failed"));
        line.sims[0]->takeOff();
        QTRY_COMPARE_WITH_TIMEOUT(tile(*window, 0)->state(), BoardState::Empty, jobTimeout);
        QVERIFY(textOf(tile(*window, 0), "lblHint").contains(QRegularExpression(QStringLiteral("^Last: FAIL, board [12]$"))));
        line.sims[0]->putOn();
        QTRY_COMPARE_WITH_TIMEOUT(tile(*window, 0)->state(), BoardState::Passed, jobTimeout);
        QCOMPARE(textOf(tile(*window, 0), "lblCounts"), QStringLiteral("1 passed, 1 failed"));
    }

    // Erase, program and verify on one bar that only rises, the step named
    // beside it, and the erase's time left counting down.
    // A board on the fixture whose boot loader answers the presence probe
    // but not the job gets a state of its own, not FAIL: the operator reseats
    // it, and the next board passes.
    void aBoardThatDoesNotAnswerSaysSo()
    {
        StationFixture line(1);
        line.sims[0]->setFaults({QStringLiteral("mute-at=1")});
        const auto window = line.openWindow();
        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(tile(*window, 0)->state(), BoardState::NoAnswer, jobTimeout);
        QCOMPARE(textOf(tile(*window, 0), "lblState"), QStringLiteral("NO ANSWER"));
        QCOMPARE(textOf(tile(*window, 0), "lblDetail"),
                 QStringLiteral("Check the board's seating and its boot loader jumper."));
        QCOMPARE(tile(*window, 0)->findChild<StateIcon *>(QStringLiteral("icon"))->state(), BoardState::NoAnswer);
        const QColor shown = tile(*window, 0)->palette().color(QPalette::Window);
        for (const BoardState other : allBoardStates) {
            if (other != BoardState::NoAnswer)
                QVERIFY2(shown != boardStateBackground(other), qPrintable(boardStateWord(other)));
        }
        QVERIFY2(logText(*window).contains(
                     QStringLiteral("NO ANSWER: check the board's seating and its boot loader jumper  board 1  ")),
                 qPrintable(logText(*window)));
        // A result like any other: counted once, and in the log.
        QTRY_COMPARE(textOf(window.get(), "lblFailed"), QStringLiteral("Failed: 1"));
        QCOMPARE(boardRecords(line.path(QStringLiteral("line.jsonl"))).size(), 1);

        line.sims[0]->takeOff();
        QTRY_COMPARE_WITH_TIMEOUT(tile(*window, 0)->state(), BoardState::Empty, jobTimeout);
        QCOMPARE(textOf(tile(*window, 0), "lblHint"), QStringLiteral("Last: NO ANSWER, board 1"));
        line.sims[0]->putOn();
        QTRY_COMPARE_WITH_TIMEOUT(tile(*window, 0)->state(), BoardState::Passed, jobTimeout);
        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), jobTimeout);
    }

    void oneBarForTheWholeJob()
    {
        StationFixture line(0);
        SimulatorOptions options;
        options.flashSize = 8192;
        options.pace = true;
        options.eraseSeconds = 1.5;
        line.sims.push_back(std::make_unique<Simulator>(options));
        line.useImage(1024);
        const auto window = line.openWindow("erase=true\nskip-blank=true\n");
        const auto *bar = tile(*window, 0)->findChild<QProgressBar *>(QStringLiteral("progress"));
        QList<int> values;
        QStringList steps;
        QTimer sample;
        connect(&sample, &QTimer::timeout, this, [&] {
            if (tile(*window, 0)->state() != BoardState::Working)
                return;
            values << bar->value();
            const QString step = textOf(tile(*window, 0), "lblStep");
            if (steps.isEmpty() || steps.last() != step)
                steps << step;
        });
        sample.start(20);
        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(tile(*window, 0)->state(), BoardState::Passed, jobTimeout);
        sample.stop();

        QVERIFY2(std::is_sorted(values.cbegin(), values.cend()), qPrintable(QDebug::toString(values)));
        QVERIFY2(values.last() >= 90, qPrintable(QString::number(values.last())));
        const QRegularExpression erasing(QStringLiteral("^Erasing, up to (\\d+) s left$"));
        QList<int> left;
        for (const QString &step : std::as_const(steps)) {
            if (const QRegularExpressionMatch match = erasing.match(step); match.hasMatch())
                left << match.captured(1).toInt();
        }
        QVERIFY2(left.size() >= 2 && left.first() > left.last(), qPrintable(steps.join(QLatin1Char('|'))));
        QVERIFY2(steps.contains(QStringLiteral("Programming")) && steps.contains(QStringLiteral("Verifying")),
                 qPrintable(steps.join(QLatin1Char('|'))));
        QVERIFY(steps.indexOf(QStringLiteral("Programming")) < steps.indexOf(QStringLiteral("Verifying")));
    }

    // A reason or a waiting text with a part's control characters in it
    // shows them escaped, on the tile and in the log pane.
    void aPartsNoiseIsShownEscaped()
    {
        StationFixture line(1);
        const auto window = line.openWindow();
        StationTile *shown = tile(*window, 0);
        shown->showWaiting(QStringLiteral("Waiting for the port: \x1B[2J\x07"));
        QCOMPARE(textOf(shown, "lblDetail"), QStringLiteral("Waiting for the port: \\x1B[2J\\x07"));
        BoardReport report;
        report.number = 1;
        report.reason = QStringLiteral("Invalid Echo->\x1B[2J\x07\r\n in Müller's fixture");
        shown->showFailed(report);
        QCOMPARE(textOf(shown, "lblDetail"), QStringLiteral("Invalid Echo->\\x1B[2J\\x07\\r\\n in Müller's fixture"));
        shown->showFinishing(QStringLiteral("\x07"));
        QCOMPARE(textOf(shown, "lblHint"), QStringLiteral("Stopping: \\x07"));
    }

    void aJobThatCannotStartSaysWhy()
    {
        StationFixture line(1);
        writeFixture(line.path(QStringLiteral("serial.txt")), "2000 1999\n");
        const auto window = line.openWindow("[serial]\nfile=serial.txt\nat=1FF0\n");
        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QVERIFY(!window->isRunning());
        QCOMPARE(startStop(*window)->text(), QStringLiteral("Start"));
        const QString notice = textOf(window.get(), "lblNotice");
        QVERIFY2(notice.contains(QStringLiteral("1999")), qPrintable(notice));
        QVERIFY(logText(*window).contains(notice));
        QCOMPARE(tile(*window, 0)->state(), BoardState::Stopped);
        QVERIFY(line.sims[0]->receivedCommands().isEmpty());
    }

    // A board with a result runs again only when the operator clicks Run
    // again on its tile; the button is there only while a result is shown.
    void runAgainOnItsTile()
    {
        StationFixture line(1);
        const auto window = line.openWindow();
        const auto runAgain = [&] { return tile(*window, 0)->findChild<QPushButton *>(QStringLiteral("cmdRunAgain")); };
        QVERIFY(runAgain()->isHidden());
        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(tile(*window, 0), "lblHint"), QStringLiteral("Take the board off."),
                                  jobTimeout);
        QVERIFY(runAgain()->isVisible());
        QTest::qWait(1000);
        QCOMPARE(textOf(window.get(), "lblPassed"), QStringLiteral("Passed: 1"));

        QTest::mouseClick(runAgain(), Qt::LeftButton);
        QVERIFY(runAgain()->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(textOf(window.get(), "lblPassed"), QStringLiteral("Passed: 2"), jobTimeout);
        QVERIFY(logText(*window).contains(QStringLiteral("Run again, as the operator asked.")));
        QVERIFY(logText(*window).contains(QStringLiteral("PASS  board 2")));
        QTest::qWait(1000);
        QCOMPARE(textOf(window.get(), "lblPassed"), QStringLiteral("Passed: 2"));
        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), jobTimeout);
    }

    // What reading the job had to say is in the window, not only on stderr,
    // which nobody reads when the station starts from the desktop's menu.
    void theJobsNoticesAreInTheWindow()
    {
        StationFixture line(1);
        writeFixture(line.path(QStringLiteral("fw.hex")), ":01300000AA25\n:00000001FF\n"); // 3000h, beyond 8 KB
        const auto window = line.openWindow();
        QVERIFY2(logText(*window).contains(QStringLiteral("The Loaded File exceeds the size of Part Selected.")),
                 qPrintable(logText(*window)));
    }

    // A station that stops by itself says why, in the station-wide line; the
    // board its counter had no number for was never touched: it is no
    // failed board, on its tile, in the counts or in the log.
    void aStationThatStopsByItselfSaysWhy()
    {
        StationFixture line(1);
        writeFixture(line.path(QStringLiteral("serial.txt")), "2000 2000\n");
        const auto window = line.openWindow("[serial]\nfile=serial.txt\nat=1FF0\n");
        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(window.get(), "lblPassed"), QStringLiteral("Passed: 1"), jobTimeout);
        line.sims[0]->takeOff();
        QTRY_COMPARE_WITH_TIMEOUT(tile(*window, 0)->state(), BoardState::Empty, jobTimeout);
        line.sims[0]->putOn();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), jobTimeout);
        const QString notice = textOf(window.get(), "lblNotice");
        QVERIFY2(notice.startsWith(QStringLiteral("The station stopped: ")) && notice.contains(QStringLiteral("2000")),
                 qPrintable(notice));
        QVERIFY(tile(*window, 0)->state() != BoardState::Failed);
        QVERIFY(tile(*window, 0)->palette().color(QPalette::Window) != boardStateBackground(BoardState::Failed));
        QCOMPARE(textOf(tile(*window, 0), "lblCounts"), QStringLiteral("1 passed, 0 failed"));
        QCOMPARE(textOf(window.get(), "lblFailed"), QStringLiteral("Failed: 0"));
        QCOMPARE(boardRecords(line.path(QStringLiteral("line.jsonl"))).size(), 1);
    }

    void stopWhileProgramming()
    {
        StationFixture line(1, true);
        line.useImage(1024);
        const auto window = line.openWindow();
        QTest::keyClick(window.get(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(programRecords(*line.sims[0]) >= 8, jobTimeout);
        QCOMPARE(tile(*window, 0)->state(), BoardState::Working);
        QVERIFY(textOf(tile(*window, 0), "lblDetail").startsWith(QStringLiteral("Board 1: ")));

        QTest::keyClick(window.get(), Qt::Key_Return);
        QCOMPARE(startStop(*window)->text(), QStringLiteral("Stopping"));
        QVERIFY(!startStop(*window)->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(startStop(*window)->text(), QStringLiteral("Start"), jobTimeout);
        QVERIFY(!window->isRunning());
        // The runner reports a job it cut short as failed, and says so.
        QCOMPARE(tile(*window, 0)->state(), BoardState::Failed);
        const QString reason = textOf(tile(*window, 0), "lblDetail");
        QVERIFY2(reason.startsWith(QStringLiteral("Stopped by the operator before the job ended (last step: Programming Flash")), qPrintable(reason));
        QVERIFY2(logText(*window).contains(QStringLiteral("FAIL  board 1  ") + reason), qPrintable(logText(*window)));
        // What was on its way when the stop came still reaches the paced part;
        // then nothing more.
        int sent = programRecords(*line.sims[0]);
        for (int waited = 0; waited < 5000; waited += 500) {
            QTest::qWait(500);
            if (programRecords(*line.sims[0]) == sent)
                break;
            sent = programRecords(*line.sims[0]);
        }
        QVERIFY2(sent < 64, qPrintable(QString::number(sent)));

        // Enter starts again: the board it stopped is still on its fixture,
        // failed, and is not run again until it is taken off.
        QTest::keyClick(window.get(), Qt::Key_Enter);
        QVERIFY(window->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(textOf(tile(*window, 0), "lblHint").contains(QStringLiteral("Take the board off.")),
                                 jobTimeout);
        QTest::qWait(1000);
        // No second job: the record the stop cut in half may still be finished
        // by the presence checks' "U"s, but no board 2 ever starts.
        QVERIFY2(!logText(*window).contains(QStringLiteral("board 2")), qPrintable(logText(*window)));
        QCOMPARE(tile(*window, 0)->state(), BoardState::Failed);
        QVERIFY(programRecords(*line.sims[0]) <= sent + 1);
        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), jobTimeout);
        // Each Start and Stop has its line.
        const QString log = logText(*window);
        QCOMPARE(log.count(QStringLiteral("  Started.")), 2);
        QCOMPARE(log.count(QStringLiteral("  Stopped: Stopped by the operator.")), 2);
    }

    void closingWhileProgrammingAsksFirst()
    {
        StationFixture line(1, true);
        line.useImage(1024);
        const auto window = line.openWindow();
        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(tile(*window, 0)->state(), BoardState::Working, jobTimeout);

        QString asked;
        answerNextBox(QMessageBox::No, &asked);
        QVERIFY(!window->close());
        QVERIFY2(asked.startsWith(QStringLiteral("Boards are being programmed.")), qPrintable(asked));
        QVERIFY(window->isVisible());
        QVERIFY(window->isRunning());
        const int before = programRecords(*line.sims[0]);
        QTRY_VERIFY(programRecords(*line.sims[0]) > before);

        answerNextBox(QMessageBox::Yes, &asked);
        QVERIFY(!window->close());
        // It closes once the runner has ended its boards, never before.
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), jobTimeout);
        QVERIFY(!window->isRunning());
    }

    void aSignalStopsAndClosesWithoutAsking()
    {
        StationFixture line(1, true);
        line.useImage(1024);
        const auto window = line.openWindow();
        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(programRecords(*line.sims[0]) >= 4, jobTimeout);
        // What kelvra-station does on SIGINT, SIGTERM or SIGHUP.
        window->stopAndClose();
        QVERIFY(!QApplication::activeModalWidget());
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), jobTimeout);
        QVERIFY(!window->isRunning());
        // The board's job ended through the runner: its line is in the production log.
        QVERIFY(contentOf(line.path(QStringLiteral("line.jsonl"))).contains("\"exit_status\":1"));
    }

    void closingWhileWaitingDoesNotAsk()
    {
        StationFixture line(1);
        line.sims[0]->takeOff();
        const auto window = line.openWindow();
        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(tile(*window, 0)->state(), BoardState::Waiting, jobTimeout);
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), jobTimeout);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void theHeadSaysWhenTheImageChanges()
    {
        StationFixture line(1);
        const auto window = line.openWindow();
        const QString shown = textOf(window.get(), "lblImage");
        QVERIFY2(shown.startsWith(QStringLiteral("fw.hex   SHA-256 ")) && shown.endsWith(QStringLiteral("0000h to 000Fh")),
                 qPrintable(shown));
        auto *changed = window->findChild<QLabel *>(QStringLiteral("lblImageChanged"));
        QVERIFY(!changed->isVisible());

        // Saved as editors save: a new file in the old one's place.
        writeFixture(line.path(QStringLiteral("fw.new")), ":0200000055AAFF\n:00000001FF\n");
        QVERIFY(QFile::remove(line.path(QStringLiteral("fw.hex"))));
        QVERIFY(QFile::rename(line.path(QStringLiteral("fw.new")), line.path(QStringLiteral("fw.hex"))));
        QTRY_VERIFY(changed->isVisible());
        QCOMPARE(textOf(window.get(), "lblImage"), shown);

        // The loaded image is programmed until the operator reloads.
        auto *reload = window->findChild<QPushButton *>(QStringLiteral("cmdReload"));
        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QVERIFY(!reload->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(tile(*window, 0)->state(), BoardState::Passed, jobTimeout);
        QCOMPARE(line.sims[0]->flash().left(2), QByteArray::fromHex("0102"));
        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(reload->isEnabled(), jobTimeout);
        QTest::mouseClick(reload, Qt::LeftButton);
        QVERIFY(!changed->isVisible());
        QVERIFY(textOf(window.get(), "lblImage").endsWith(QStringLiteral("0000h to 0001h")));
    }

    void anImageReplacedByAFifoIsNeverOpened()
    {
        StationFixture line(1);
        const auto window = line.openWindow();
        const QString image = line.path(QStringLiteral("fw.hex"));
        QVERIFY(QFile::remove(image));
        QCOMPARE(::mkfifo(QFile::encodeName(image).constData(), 0600), 0);
        const FifoUnblocker unblocker(image);
        auto *reload = window->findChild<QPushButton *>(QStringLiteral("cmdReload"));
        QTRY_VERIFY(reload->isVisible());
        const QString changed = textOf(window.get(), "lblImageChanged");
        QTest::mouseClick(reload, Qt::LeftButton);
        const QString notice = textOf(window.get(), "lblNotice");

        QCOMPARE(changed, QStringLiteral("The image file cannot be read any more; the station goes on with the "
                                         "image it loaded."));
        QCOMPARE(notice, QStringLiteral("The image was not reloaded: %1 is not a regular file").arg(image));
        QVERIFY(textOf(window.get(), "lblImage").endsWith(QStringLiteral("0000h to 000Fh")));
    }
};

QTEST_MAIN(TestStationWindow)
#include "tst_stationwindow.moc"

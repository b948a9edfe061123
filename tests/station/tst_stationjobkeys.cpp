// What the job file asks of the station window, driven with the mouse and the
// keyboard against simulated boards on real ptys: the fixtures' labels, the
// batch's count, the lot and the operator asked at Start, a fixture switched
// off from its tile, the sound of a FAIL, and the questions before a reload
// or a close.

#include "station/elidedlabel.h"
#include "station/lotdialog.h"
#include "station/stateicon.h"
#include "tests/station/stationfixture.h"
#include "tests/support/jsonlines.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QSignalSpy>

namespace {

// Fills in the Start dialog's fields once it is open, and presses Enter; or
// clicks Cancel when `lot` is empty.
void answerLotDialog(const QString &lot, const QString &operatorName)
{
    answerNextModal<LotDialog>([lot, operatorName](LotDialog *dialog) {
        if (lot.isEmpty()) {
            QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel),
                              Qt::LeftButton);
            return;
        }
        auto *lotField = dialog->findChild<QLineEdit *>(QStringLiteral("edLot"));
        auto *operatorField = dialog->findChild<QLineEdit *>(QStringLiteral("edOperator"));
        lotField->clear();
        QTest::keyClicks(lotField, lot);
        operatorField->clear();
        // Start stays disabled until both are filled in.
        if (dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->isEnabled())
            qFatal("Start is enabled without an operator");
        QTest::keyClicks(operatorField, operatorName);
        QTest::keyClick(operatorField, Qt::Key_Return);
    });
}

QPushButton *fixtureSwitch(const QWidget &window, int board)
{
    return tile(window, board)->findChild<QPushButton *>(QStringLiteral("cmdFixtureOff"));
}

void stopStation(StationWindow &window)
{
    if (window.isRunning())
        QTest::mouseClick(startStop(window), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), jobTimeout);
}

} // namespace

class TestStationJobKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The tiles go by the operator's names; the port is in the tooltip and the log pane.
    void labelsNameTheTiles()
    {
        StationFixture line(2);
        const auto window = line.openWindow("labels=Fixture 1, Fixture 2\n");
        const QString port0 = line.ports().at(0);
        QCOMPARE(tile(*window, 0)->findChild<ElidedLabel *>(QStringLiteral("lblPort"))->shownText(),
                 QStringLiteral("Fixture 1"));
        QCOMPARE(tile(*window, 1)->accessibleName(), QStringLiteral("Fixture 2: STOPPED"));
        QCOMPARE(tile(*window, 0)->toolTip(), port0);
        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(tile(*window, 0)->state(), BoardState::Passed, jobTimeout);
        QTRY_VERIFY2(logText(*window).contains(QRegularExpression(QStringLiteral("Fixture 1 \\(pts\\d+\\)  PASS  board "))),
                     qPrintable(logText(*window)));
        stopStation(*window);
    }

    // With a count, the head says how far the batch is, and the station
    // stops once that many have passed, over every Start.
    void aBatchStopsWhenItsCountHasPassed()
    {
        StationFixture line(1);
        const auto window = line.openWindow("count=2\n");
        QCOMPARE(textOf(window.get(), "lblBatch"), QStringLiteral("0 of 2"));
        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(window.get(), "lblBatch"), QStringLiteral("1 of 2"), jobTimeout);
        stopStation(*window);
        line.sims[0]->takeOff();
        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(tile(*window, 0)->state(), BoardState::Empty, jobTimeout);
        line.sims[0]->putOn();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), jobTimeout);
        QCOMPARE(textOf(window.get(), "lblBatch"), QStringLiteral("2 of 2"));
        QCOMPARE(textOf(window.get(), "lblNotice"),
                 QStringLiteral("The station stopped: 2 boards passed, as the job's count asks."));
        QCOMPARE(tile(*window, 0)->state(), BoardState::Passed);
        // The batch is done: a Start says so and touches no board.
        line.sims[0]->takeOff();
        line.sims[0]->putOn();
        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QVERIFY(!window->isRunning());
        QCOMPARE(textOf(window.get(), "lblNotice"),
                 QStringLiteral("The batch is done: 2 boards passed, as the job's count asks."));
        QVERIFY(line.sims[0]->receivedCommands().isEmpty());
        QCOMPARE(boardRecords(line.path(QStringLiteral("line.jsonl"))).size(), 2);
    }

    // Asked at Start: Cancel starts nothing; what is given is in the head
    // and in every board's line of the log.
    void theLotAndTheOperatorAreAskedAtStart()
    {
        StationFixture line(1);
        const auto window = line.openWindow("ask=lot, operator\nlot=L-0\n");
        QCOMPARE(textOf(window.get(), "lblWho"), QStringLiteral("Lot L-0"));
        answerLotDialog({}, {});
        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QVERIFY(!window->isRunning());
        QVERIFY(line.sims[0]->receivedCommands().isEmpty());

        answerLotDialog(QStringLiteral("L-2417"), QStringLiteral("Ana Ruiz"));
        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QVERIFY(window->isRunning());
        QCOMPARE(textOf(window.get(), "lblWho"), QStringLiteral("Lot L-2417   Operator Ana Ruiz"));
        QTRY_COMPARE_WITH_TIMEOUT(tile(*window, 0)->state(), BoardState::Passed, jobTimeout);
        stopStation(*window);
        const QList<QJsonObject> records = boardRecords(line.path(QStringLiteral("line.jsonl")));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().value(QStringLiteral("lot")).toString(), QStringLiteral("L-2417"));
        QCOMPARE(records.first().value(QStringLiteral("operator")).toString(), QStringLiteral("Ana Ruiz"));
    }

    // A fixture switched off on its tile is neither asked for a board nor
    // run, says OFF, and the switch is in the log pane and the production log.
    void aFixtureSwitchedOffIsLeftAlone()
    {
        StationFixture line(2);
        const auto window = line.openWindow();
        QTest::mouseClick(fixtureSwitch(*window, 1), Qt::LeftButton);
        QCOMPARE(tile(*window, 1)->state(), BoardState::Off);
        QCOMPARE(textOf(tile(*window, 1), "lblState"), QStringLiteral("OFF"));
        QCOMPARE(tile(*window, 1)->findChild<StateIcon *>(QStringLiteral("icon"))->state(), BoardState::Off);
        QVERIFY(logText(*window).contains(tile(*window, 1)->boardName() + QStringLiteral("  Switched off.")));

        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(tile(*window, 0)->state(), BoardState::Passed, jobTimeout);
        QTest::qWait(1500);
        QCOMPARE(tile(*window, 1)->state(), BoardState::Off);
        QVERIFY(line.sims[1]->receivedCommands().isEmpty());

        QTest::mouseClick(fixtureSwitch(*window, 1), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(tile(*window, 1)->state(), BoardState::Passed, jobTimeout);
        stopStation(*window);
        QList<QJsonObject> switches = jsonLines(line.path(QStringLiteral("line.jsonl")));
        switches.removeIf([](const QJsonObject &entry) {
            return !entry.value(QStringLiteral("event")).toString().startsWith(QStringLiteral("fixture-"));
        });
        QCOMPARE(switches.size(), 2);
        QCOMPARE(switches.at(0).value(QStringLiteral("event")).toString(), QStringLiteral("fixture-off"));
        QCOMPARE(switches.at(1).value(QStringLiteral("event")).toString(), QStringLiteral("fixture-on"));
        QCOMPARE(switches.at(0).value(QStringLiteral("port")).toString(), line.ports().at(1));
    }

    // A FAIL sounds, unless the job file says beep=false; a PASS never does.
    void aFailSounds_data()
    {
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<int>("cues");
        QTest::newRow("as the setting says") << QByteArray() << 1;
        QTest::newRow("beep=false") << QByteArray("beep=false\n") << 0;
    }
    void aFailSounds()
    {
        QFETCH(QByteArray, keys);
        QFETCH(int, cues);
        StationFixture line(2);
        line.sims[1]->setFlash(0, QByteArray(16, '\0')); // its verify fails
        const auto window = line.openWindow(keys);
        QSignalSpy sounded(window.get(), &StationWindow::failCueSounded);
        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(tile(*window, 1)->state(), BoardState::Failed, jobTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(tile(*window, 0)->state(), BoardState::Passed, jobTimeout);
        stopStation(*window);
        QCOMPARE(sounded.size(), cues);
    }

    // confirm=reload, quit: the image is reloaded, and the running station
    // closed, only once the operator says yes.
    void reloadAndQuitAskFirst()
    {
        StationFixture line(1);
        line.sims[0]->takeOff();
        const auto window = line.openWindow("confirm=reload, quit\n");
        writeFixture(line.path(QStringLiteral("fw.hex")), ":0200000055AAFF\n:00000001FF\n");
        auto *reload = window->findChild<QPushButton *>(QStringLiteral("cmdReload"));
        QTRY_VERIFY(reload->isVisible());
        QString asked;
        answerNextBox(QMessageBox::No, &asked);
        QTest::mouseClick(reload, Qt::LeftButton);
        QVERIFY2(asked.startsWith(QStringLiteral("Reload the image from ")), qPrintable(asked));
        QVERIFY(textOf(window.get(), "lblImage").endsWith(QStringLiteral("0000h to 000Fh")));
        answerNextBox(QMessageBox::Yes, &asked);
        QTest::mouseClick(reload, Qt::LeftButton);
        QVERIFY(textOf(window.get(), "lblImage").endsWith(QStringLiteral("0000h to 0001h")));

        QTest::mouseClick(startStop(*window), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(tile(*window, 0)->state(), BoardState::Waiting, jobTimeout);
        asked.clear();
        answerNextBox(QMessageBox::No, &asked);
        QVERIFY(!window->close());
        QCOMPARE(asked, QStringLiteral("The station is running. Stop it and close it?"));
        QVERIFY(window->isVisible());
        QVERIFY(window->isRunning());
        answerNextBox(QMessageBox::Yes, &asked);
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), jobTimeout);
    }
};

QTEST_MAIN(TestStationJobKeys)
#include "tst_stationjobkeys.moc"

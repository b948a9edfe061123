/*
 * Runs runEraseSequence against a simulated part and checks what the user is told, what the part
 * receives and, where it matters, what its flash holds afterwards. Each test builds a
 * SimulatedPart, gives its link and the marked blocks to a RecordingBlockView, runs the sequence
 * and compares the recordings. The view borrows the link, so the part has to be declared before
 * it. The link's CommTimeOut is shared state: the sequence changes it per block, the view samples
 * it, and after a run it is expected back at 1.
 */
#include "operations/erasesequence.h"
#include "tests/support/scaledclock.h"
#include "tests/support/simulatedpart.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QTest>

namespace {

// The erase window's block map as the sequence sees it: what it marks, and
// each call with the time-out the link had when the block's command ended.
class RecordingBlockView : public EraseBlockView
{
public:
    RecordingBlockView(const SerialLink &link, QList<int> marked)
        : m_link(link), m_marked(std::move(marked))
    {
    }

    bool isMarked(int block) const override { return m_marked.contains(block); }
    void startBlinking(int block) override { events.append(QStringLiteral("blink %1").arg(block)); }
    void stopBlinking() override
    {
        // Sampling here works because the sequence stops the blinking before it moves to the next
        // block or puts the time-out back; read after the run, the link would show just the
        // restored value.
        events.append(QStringLiteral("stop"));
        timeOuts.append(m_link.CommTimeOut);
    }
    void showErased(int block) override { events.append(QStringLiteral("erased %1").arg(block)); }
    void closeWindow() override { events.append(QStringLiteral("close")); }

    QStringList events;
    QList<int> timeOuts;

private:
    const SerialLink &m_link;
    QList<int> m_marked;
};

// The last data byte is the high byte of the block's start: 00 for 0000h, 40 for 4000h, C0 for
// C000h. The checksum brings the byte sum to zero: for block 2, 02+03+01+40 = 46h, and 46h+BAh =
// 100h.
const QString block0 = QStringLiteral(":020000030100FA");
const QString block2 = QStringLiteral(":020000030140BA");
const QString block4 = QStringLiteral(":0200000301C03A");

} // namespace

// The erase sequence against a simulated part over a real pty.
class EraseSequenceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noBlockMarked();
    void blocksInOrderWithOwnTimeOuts();
    void failedBlockStopsTheRest();
    void abortEndsPendingErase();
    void slowEraseWithinItsEstimate_data();
    void slowEraseWithinItsEstimate();
};

void EraseSequenceTest::noBlockMarked()
{
    SimulatedPart part;
    RecordingBlockView view(part.link, {});

    QCOMPARE(runEraseSequence(part.context, view), OperationResult::Failed);
    QCOMPARE(part.feedback.notices.size(), 1);
    QCOMPARE(part.feedback.notices[0].title, QStringLiteral("KELVRA"));
    QCOMPARE(part.feedback.notices[0].text, QStringLiteral("There are no Blocks to Erase!"));
    QCOMPARE(part.feedback.notices[0].icon, Feedback::Icon::Information);
    QCOMPARE(part.simulator.receivedCommands(), QStringList{}); // not even initialised
    // The window is closed on this early way out too, with no blink before it.
    QCOMPARE(view.events, QStringList{"close"});
}

void EraseSequenceTest::blocksInOrderWithOwnTimeOuts()
{
    SimulatedPart part;
    // Zeros make an erase visible, since erased flash reads FFh; block 1 at 2000h is filled as
    // well and serves as the control.
    part.simulator.setFlash(0x0000, QByteArray(16, '\0'));
    part.simulator.setFlash(0x2000, QByteArray(16, '\0'));
    part.simulator.setFlash(0x4000, QByteArray(16, '\0'));
    // The marks are given as 2, 0, yet the order expected below is 0, 2: the sequence goes by
    // block number.
    RecordingBlockView view(part.link, {2, 0});

    QCOMPARE(runEraseSequence(part.context, view), OperationResult::Succeeded);

    QCOMPARE(part.feedback.notices.size(), 1);
    // The figures fit a 20 MHz clock, where 8 KB take 114.80 s and 16 KB take 129.60 s. The total
    // comes from the unrounded sum, 244.40; adding the rounded time-outs 115 and 130 would give
    // 245.
    QCOMPARE(part.feedback.notices[0].text,
             QStringLiteral("This Erase Operation may take up to 244 Seconds."));
    QCOMPARE(part.commandsAfterInit(), (QStringList{block0, block2}));
    QCOMPARE(view.timeOuts, (QList<int>{115, 130}));
    QCOMPARE(view.events, (QStringList{"blink 0", "stop", "erased 0", "blink 2", "stop", "erased 2",
                                       "close"}));
    QCOMPARE(part.feedback.statuses.mid(part.feedback.statuses.indexOf("Init OK")),
             (QStringList{"Init OK", "Erasing Block 0.", "Block 0 Erased.", "Erasing Block 2.",
                          "Block 2 Erased.", "The Selected Blocks have been Erased."}));
    QCOMPARE(part.link.CommTimeOut, 1);

    const QByteArray flash = part.simulator.flash();
    QCOMPARE(flash.mid(0x0000, 16), QByteArray(16, '\xFF'));
    QCOMPARE(flash.mid(0x2000, 16), QByteArray(16, '\0')); // block 1 was not marked
    QCOMPARE(flash.mid(0x4000, 16), QByteArray(16, '\xFF'));
}

void EraseSequenceTest::failedBlockStopsTheRest()
{
    SimulatedPart part;
    part.simulator.setFaults({QStringLiteral("erase-fail=2")});
    RecordingBlockView view(part.link, {0, 2, 4});

    QCOMPARE(runEraseSequence(part.context, view), OperationResult::Failed);
    QCOMPARE(part.feedback.lastStatus(), QStringLiteral("Block 2 Erase Failed."));
    QCOMPARE(part.commandsAfterInit(), (QStringList{block0, block2}));
    // Block 2 stops blinking but gets no erased event, and block 4 has no event at all.
    QCOMPARE(view.events,
             (QStringList{"blink 0", "stop", "erased 0", "blink 2", "stop", "close"}));
    QCOMPARE(part.link.CommTimeOut, 1);
}

void EraseSequenceTest::abortEndsPendingErase()
{
    SimulatedPart part;
    part.simulator.setFaults({QStringLiteral("erase-hang")});
    RecordingBlockView view(part.link, {0, 1});
    // The timer can fire only if the sequence runs the event loop while it waits for the part's
    // answer.
    QTimer::singleShot(300, [&] { part.link.AbortRequest = true; }); // Esc in the erase window

    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(runEraseSequence(part.context, view), OperationResult::Failed);
    // Block 0 would otherwise be waited for 115 seconds.
    QVERIFY(elapsed.elapsed() < 60'000);
    QCOMPARE(part.feedback.lastStatus(), QStringLiteral("Block 0 Erase Failed."));
    QCOMPARE(part.commandsAfterInit(), QStringList{block0});
    QVERIFY(!part.link.AbortRequest); // the read that gave up consumed it
    QCOMPARE(view.events.last(), QStringLiteral("close"));
}

void EraseSequenceTest::slowEraseWithinItsEstimate_data()
{
    QTest::addColumn<double>("eraseSeconds");
    QTest::addColumn<QString>("lastStatus");

    // The clock runs 20 times fast: block 4's 121-second estimate passes in
    // about 6 s, a 1-second wait in 50 ms.
    QTest::newRow("20 s erase") << 1.0 << "The Selected Blocks have been Erased.";
    // 7 real seconds are 140 on the fast clock, past the 121 allowed; the 1.0 above comes to 20.
    QTest::newRow("longer than its estimate") << 7.0 << "Block 4 Erase Failed.";
}

void EraseSequenceTest::slowEraseWithinItsEstimate()
{
    QFETCH(double, eraseSeconds);
    QFETCH(QString, lastStatus);

    ScaledClock clock(20);
    SimulatorOptions options;
    options.eraseSeconds = eraseSeconds;
    SimulatedPart part(options, clock);
    // At 40 MHz a 16 KB block is estimated at 121.01 s, which gives the time-out of 121.
    part.context.oscillator = Oscillator{QStringLiteral("40"), 40};
    RecordingBlockView view(part.link, {4});

    runEraseSequence(part.context, view);
    QCOMPARE(view.timeOuts, QList<int>{121});
    QCOMPARE(part.feedback.lastStatus(), lastStatus);
}

QTEST_GUILESS_MAIN(EraseSequenceTest)
#include "tst_erasesequence.moc"

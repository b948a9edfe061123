#include "erasewindowprobe.h"

#include "mainwindow/erasewindow.h"
#include "tests/support/scaledclock.h"
#include "tests/support/simulatedpart.h"
#include "widgets/shape.h"

#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QtTest>

namespace {

const QColor yellow(255, 255, 0);

const QString block0 = QStringLiteral(":020000030100FA");
const QString block2 = QStringLiteral(":020000030140BA");
const QString block4 = QStringLiteral(":0200000301C03A");

// Five times real time: a block's 115 s time-out passes in 23 s should a
// fault stretch it, while InitDevice's one-second reads still get 200 ms.
constexpr double clockFactor = 5;

ChipRecord part64K()
{
    return builtInParts().last();
}

SimulatorOptions slowErase(double seconds, const QStringList &faults = {})
{
    SimulatorOptions options;
    options.eraseSeconds = seconds;
    options.faults = faults;
    return options;
}

// Notes every colour each block shows while the sequence runs.
class ColourWatch
{
public:
    explicit ColourWatch(EraseWindow &window)
    {
        QObject::connect(&m_sampler, &QTimer::timeout, [this, &window] {
            for (int k = 0; k < eraseBlockCount; ++k)
                seen[k].insert(block(window, k)->backColor().rgb());
        });
        m_sampler.start(10);
    }

    std::array<QSet<QRgb>, eraseBlockCount> seen;

private:
    QTimer m_sampler;
};

// Opens the window modally, marks the blocks and presses "ERASE!"; returns
// once the sequence has closed the window.
void eraseThroughTheWindow(EraseWindow &window, const QList<int> &blocks)
{
    QTimer::singleShot(0, &window, [&window, blocks] {
        for (int k : blocks)
            QTest::mouseClick(caption(window, k), Qt::LeftButton);
        QTest::mouseClick(window.findChild<QPushButton *>("cmdErase"), Qt::LeftButton);
    });
    window.exec();
}

} // namespace

// The erase window driving the erase sequence against a simulated part.
class TestEraseWindowSequence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void marksBlinkThenTurnYellow();
    void failureAtBlock2StopsBeforeBlock4();
    void escapeAbortsAPendingErase();
    void clicksDuringTheSequenceStartAndChangeNothing();
    void eraseWithNothingMarkedClosesTheWindow();
};

void TestEraseWindowSequence::marksBlinkThenTurnYellow()
{
    // Each block keeps the part busy for 0.7 s, long enough for the 250 ms blink.
    ScaledClock clock(clockFactor);
    SimulatedPart part(slowErase(0.7), clock);
    EraseWindow window(part64K(), part.context);
    ColourWatch watch(window);

    eraseThroughTheWindow(window, {0, 2});

    QVERIFY(!window.isVisible());
    for (int k : {0, 2}) {
        QVERIFY2(watch.seen[k].contains(magenta.rgb()), qPrintable(QString::number(k)));
        QCOMPARE(block(window, k)->backColor(), yellow);
    }
    for (int k : {1, 3, 4}) {
        QCOMPARE(watch.seen[k], QSet<QRgb>{blue.rgb()});
        QCOMPARE(block(window, k)->backColor(), blue);
    }
    const QStringList statuses = part.feedback.statuses;
    QCOMPARE(statuses.mid(statuses.indexOf(QStringLiteral("Init OK"))),
             (QStringList{"Init OK", "Erasing Block 0.", "Block 0 Erased.", "Erasing Block 2.",
                          "Block 2 Erased.", "The Selected Blocks have been Erased."}));
    QCOMPARE(part.feedback.notices.size(), 1);
    QCOMPARE(part.feedback.notices[0].title, QStringLiteral("KELVRA"));
    QCOMPARE(part.feedback.notices[0].text, QStringLiteral("This Erase Operation may take up to 244 Seconds."));
    QCOMPARE(part.feedback.commandStates, (QList<bool>{false, true}));
    QCOMPARE(part.commandsAfterInit(), (QStringList{block0, block2}));
    QCOMPARE(part.link.CommTimeOut, 1);
}

void TestEraseWindowSequence::failureAtBlock2StopsBeforeBlock4()
{
    ScaledClock clock(clockFactor);
    SimulatedPart part(slowErase(0.1, {QStringLiteral("erase-fail=2")}), clock);
    EraseWindow window(part64K(), part.context);

    eraseThroughTheWindow(window, {0, 2, 4});

    QVERIFY(!window.isVisible());
    QCOMPARE(part.feedback.lastStatus(), QStringLiteral("Block 2 Erase Failed."));
    QCOMPARE(part.commandsAfterInit(), (QStringList{block0, block2}));
    QCOMPARE(block(window, 0)->backColor(), yellow);
    QVERIFY(block(window, 2)->backColor() != yellow);
    QCOMPARE(block(window, 4)->backColor(), blue);
    QCOMPARE(part.feedback.commandStates, (QList<bool>{false, true}));
}

void TestEraseWindowSequence::escapeAbortsAPendingErase()
{
    // The part never answers the erase; only Esc can end the wait early.
    ScaledClock clock(clockFactor);
    SimulatedPart part(slowErase(0, {QStringLiteral("erase-hang")}), clock);
    EraseWindow window(part64K(), part.context);
    double escapedAt = -1;
    bool openAfterEscape = false;
    QTimer escape;
    QObject::connect(&escape, &QTimer::timeout, [&] {
        if (part.feedback.lastStatus() == QLatin1String("Erasing Block 0.")) {
            escape.stop();
            escapedAt = clock.seconds();
            QTest::keyClick(window.findChild<QPushButton *>("cmdErase"), Qt::Key_Escape);
            openAfterEscape = window.isVisible();
        }
    });
    escape.start(50);

    eraseThroughTheWindow(window, {0, 2});

    QVERIFY(!window.isVisible());
    QCOMPARE(part.feedback.lastStatus(), QStringLiteral("Block 0 Erase Failed."));
    QVERIFY(escapedAt >= 0);
    QVERIFY(openAfterEscape);
    // The wait ended on the key, well inside block 0's 115 s time-out, and
    // the read that gave up took the request with it.
    QVERIFY(clock.seconds() - escapedAt < 60);
    QVERIFY(!part.link.AbortRequest);
    QCOMPARE(part.commandsAfterInit(), QStringList{block0});
}

void TestEraseWindowSequence::eraseWithNothingMarkedClosesTheWindow()
{
    SimulatedPart part;
    EraseWindow window(part64K(), part.context);

    eraseThroughTheWindow(window, {});

    QVERIFY(!window.isVisible());
    QCOMPARE(part.feedback.notices.size(), 1);
    QCOMPARE(part.feedback.notices[0].text, QStringLiteral("There are no Blocks to Erase!"));
    QCOMPARE(part.simulator.receivedCommands(), QStringList{});
}

// Seconds into an erase the window's own buttons and blocks are clicked
// again: no second sequence starts (it would send "U" to a busy part and call
// the first block failed), and the marks stay as they were.
void TestEraseWindowSequence::clicksDuringTheSequenceStartAndChangeNothing()
{
    ScaledClock clock(clockFactor);
    SimulatedPart part(slowErase(2), clock);
    EraseWindow window(part64K(), part.context);
    bool clicked = false;
    bool buttonsLookDisabled = false;
    QTimer clicks;
    QObject::connect(&clicks, &QTimer::timeout, [&] {
        if (part.feedback.lastStatus() != QLatin1String("Erasing Block 2."))
            return;
        clicks.stop();
        clicked = true;
        const QStringList buttons = {"cmdErase", "cmdSelAll", "cmdDesAll"};
        buttonsLookDisabled = true;
        for (const QString &name : buttons) {
            auto *button = window.findChild<QPushButton *>(name);
            buttonsLookDisabled = buttonsLookDisabled && !button->isEnabled();
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QTest::mouseClick(caption(window, 1), Qt::LeftButton);
        QTest::mouseClick(caption(window, 2), Qt::LeftButton);
    });
    clicks.start(50);

    eraseThroughTheWindow(window, {2});

    QVERIFY(clicked);
    QCOMPARE(part.simulator.receivedCommands().count(QStringLiteral("U")), 1);
    QCOMPARE(part.feedback.lastStatus(), QStringLiteral("The Selected Blocks have been Erased."));
    QCOMPARE(part.commandsAfterInit(), QStringList{block2});
    QVERIFY(!window.isMarked(1));
    QVERIFY(window.isMarked(2));
    QCOMPARE(part.feedback.commandStates, (QList<bool>{false, true}));
    QVERIFY(buttonsLookDisabled);
}

QTEST_MAIN(TestEraseWindowSequence)
#include "tst_erasewindowsequence.moc"

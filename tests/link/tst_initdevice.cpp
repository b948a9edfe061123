/*
 * Checks how InitDevice brings a part into step: it sends "U" until the part answers properly,
 * then sends the timing record with the oscillator's whole megahertz. Faults given to the
 * simulated part make either step go wrong. The tests compare the result and the statuses shown
 * with the commands the simulator received, so a needless retry or a command sent after a failure
 * is noticed as well.
 */
#include "operations/displayblocks.h"
#include "protocol/initdevice.h"
#include "tests/support/simulatedpart.h"

#include <QTest>

#include <memory>

// Bringing the boot loader into step, against the simulated part on a pty.
class TestInitDevice : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SimulatedPart> part;

    // The faults are fixed when the part is built, so this has to come before a test uses part. An
    // empty list gives a part that answers properly.
    void connect(const QStringList &faults)
    {
        SimulatorOptions options;
        options.faults = faults;
        part = std::make_unique<SimulatedPart>(options);
    }

private Q_SLOTS:
    void cleanup() { part.reset(); }

    void outcome_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("lastStatus");
        QTest::addColumn<QStringList>("commands");

        // The data byte is 0Bh, 11 MHz, and the checksum is 100h - (1 + 2 + 0Bh) = F2h.
        const QString timing = QStringLiteral(":010000020BF2");
        QTest::newRow("ready") << QStringList() << true << "Timing Parameters OK."
                               << QStringList{"U", timing};
        QTest::newRow("U answered on the second try")
            << QStringList{"bad-u-once"} << true << "Timing Parameters OK."
            << QStringList{"U", "U", timing};
        // Silence ends the attempt at once, while a wrong answer is asked again, up to three times
        // in total.
        QTest::newRow("silent part is asked once")
            << QStringList{"silent"} << false << "Comm Timeout. No Response from Part."
            << QStringList{"U"};
        QTest::newRow("three wrong answers to U")
            << QStringList{"bad-u"} << false << "Invalid Response to 'U'.-->?"
            << QStringList{"U", "U", "U"};
        // The second "U" is missing from the commands: a bad timing echo does not start the
        // sequence over.
        QTest::newRow("timing echo in lower case")
            << QStringList{"lowercase-echo"} << false << "Invalid Echo(1)->:010000020bf2"
            << QStringList{"U", timing};
        QTest::newRow("timing refused") << QStringList{"fail-status"} << false
                                        << "Timing Command Failed." << QStringList{"U", timing};
    }
    void outcome()
    {
        QFETCH(QStringList, faults);
        QFETCH(bool, ready);
        QFETCH(QString, lastStatus);
        QFETCH(QStringList, commands);

        connect(faults);
        RecordingFeedback feedback;
        QCOMPARE(InitDevice(part->link, feedback, Oscillator{QStringLiteral("11.0592"), 11}),
                 ready);
        QCOMPARE(feedback.statuses.value(0), QStringLiteral("Initializing Device..."));
        QCOMPARE(feedback.lastStatus(), lastStatus);
        QCOMPARE(part->simulator.receivedCommands(), commands);
    }

    void nothingIsSentWithoutOscillatorOrPort()
    {
        connect({});
        RecordingFeedback feedback;
        QVERIFY(!InitDevice(part->link, feedback, Oscillator{QString(), 0}));
        // The whole list is compared, so even the "Initializing Device..." status must not appear
        // before the oscillator has been checked.
        QCOMPARE(feedback.statuses, QStringList{"ERROR: Osc is Not Set!"});

        part->port.close();
        QVERIFY(!InitDevice(part->link, feedback, Oscillator{QStringLiteral("12"), 12}));
        QCOMPARE(feedback.lastStatus(), QStringLiteral("ERROR: Comm Port not Available!"));
        // Covers both calls above, since the same simulator has been listening from the start.
        QVERIFY(part->simulator.receivedCommands().isEmpty());
    }

    void talkingPartIsLetFinishFirst()
    {
        // At line speed the part is still sending half a display block (about
        // 0.65 s) when the next operation starts.
        SimulatorOptions options;
        options.pace = true;
        part = std::make_unique<SimulatedPart>(options);
        // Written straight to the link, with nobody reading the answer, so that the display text
        // is still coming in when InitDevice starts.
        part->link.write(rangeRecord(0x0000, 0x01FF, RangeFunction::Display) + QLatin1Char('\r'));
        // Makes sure the part has begun to talk. Otherwise InitDevice could start on a quiet line
        // and the test would prove nothing.
        QTRY_VERIFY(part->port.bytesWaiting() > 0);

        RecordingFeedback feedback;
        QVERIFY(InitDevice(part->link, feedback, Oscillator{QStringLiteral("11.0592"), 11}));
        QCOMPARE(feedback.lastStatus(), QStringLiteral("Timing Parameters OK."));
        // A single "U" shows that no leftover display text was taken for a wrong answer, which
        // would have caused another try.
        QCOMPARE(part->simulator.receivedCommands().count(QStringLiteral("U")), 1);
    }

    void timingByteIsTheWholeMegahertz()
    {
        connect({});
        RecordingFeedback feedback;
        QVERIFY(InitDevice(part->link, feedback, Oscillator{QStringLiteral("3.6864"), 3}));
        // 3.6864 MHz is sent as 03, and 100h - (1 + 2 + 3) = FAh.
        QCOMPARE(part->simulator.receivedCommands().last(), QStringLiteral(":0100000203FA"));
    }
};

QTEST_GUILESS_MAIN(TestInitDevice)
#include "tst_initdevice.moc"

/*
 * Runs blankCheck() on a simulated part and compares its result, the last status text and the
 * state it leaves behind with what is expected. A data table drives the cases in which the part
 * answers, and a separate test covers a part that falls silent. Each run builds its own
 * SimulatedPart, so flash contents and faults do not carry over.
 */
#include "operations/blankcheck.h"
#include "tests/support/scaledclock.h"
#include "tests/support/simulatedpart.h"

#include <QTest>

Q_DECLARE_METATYPE(BlankCheckResult)

// The blank check against a simulated part over a real pty. The part is
// erased unless a case programs a byte.
class BlankCheckTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data();
    void answers();
    void answerTimesOut();
};

void BlankCheckTest::answers_data()
{
    QTest::addColumn<bool>("pace");
    QTest::addColumn<int>("programmed"); // address holding 00h, or -1
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("record");
    QTest::addColumn<BlankCheckResult>("result");
    QTest::addColumn<QString>("status");

    const QString blank = QStringLiteral("The Selected Range is Blank.");
    // The record holds 05 data bytes, address 0000, type 04, then start, end and 01. Its bytes add
    // up to 208h, so the checksum is F8h, which brings the low byte to zero.
    QTest::newRow("erased part")
        << false << -1 << 0x0000 << 0xFFFF << ":050000040000FFFF01F8" << BlankCheckResult::Blank
        << blank;
    QTest::newRow("first programmed byte")
        << false << 0x1A00 << 0x0000 << 0x1FFF << ":0500000400001FFF01D8"
        << BlankCheckResult::NotBlank << "Part Not Erased at 1A00h";
    // 1A00h is the first address past the end, so an end sent one too high would give NotBlank.
    QTest::newRow("programmed byte beyond the range")
        << false << 0x1A00 << 0x0000 << 0x19FF << ":05000004000019FF01DE" << BlankCheckResult::Blank
        << blank;
    // 1A00h lies between the two bounds, so swapping them into order would find it and change both
    // record and result.
    QTest::newRow("start above end is sent as it is")
        << false << 0x1A00 << 0x2000 << 0x1000 << ":050000042000100001C6" << BlankCheckResult::Blank
        << blank;
    QTest::newRow("address arriving character by character")
        << true << 0x1A00 << 0x0000 << 0xFFFF << ":050000040000FFFF01F8"
        << BlankCheckResult::NotBlank << "Part Not Erased at 1A00h";
}

void BlankCheckTest::answers()
{
    QFETCH(bool, pace);
    QFETCH(int, programmed);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, record);
    QFETCH(BlankCheckResult, result);
    QFETCH(QString, status);

    SimulatorOptions options;
    options.pace = pace;
    SimulatedPart part(options);
    if (programmed >= 0)
        part.simulator.setFlash(programmed, QByteArray(1, '\0'));

    QCOMPARE(blankCheck(part.context, {start, end}), result);
    // Exactly one command may follow the timing record, so a repeated request fails here too.
    QCOMPARE(part.commandsAfterInit(), QStringList{record});
    QCOMPARE(part.feedback.lastStatus(), status);
    // The longer wait for this answer must not stay set for later commands.
    QCOMPARE(part.link.CommTimeOut, 1);
}

void BlankCheckTest::answerTimesOut()
{
    ScaledClock clock(40); // the ten seconds pass in a quarter of a second
    SimulatedPart part({}, clock);
    // The timing record counts as command 1, which makes the blank check request command 2.
    part.simulator.setFaults({QStringLiteral("mute-at=2")}); // echoes the request only

    QCOMPARE(blankCheck(part.context, {0x0000, 0xFFFF}), BlankCheckResult::Failed);
    QCOMPARE(part.feedback.lastStatus(),
             QStringLiteral("Timeout: No Blank Check Answer from Part within 10 Seconds."));
    QCOMPARE(part.link.CommTimeOut, 1);
    // Commands are disabled once and enabled again even though the check failed.
    QCOMPARE(part.feedback.commandStates, (QList<bool>{false, true}));
}

QTEST_GUILESS_MAIN(BlankCheckTest)
#include "tst_blankcheck.moc"

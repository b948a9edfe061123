/*
 * Runs verifyFlash() on a simulated part and checks the result, the last status text, the beeps
 * and the commands the part received. A default DataBuffer equals the erased flash, so a case
 * writes just the bytes that are to differ. The _data() functions supply the rows that the test of
 * the same name fetches, once per row.
 */
#include "operations/verifyflash.h"
#include "tests/support/simulatedpart.h"

#include <QTest>

namespace {

int displayRequestCount(const QStringList &commands)
{
    // A command shorter than eight characters, such as "X", gives an empty mid() and is not
    // counted.
    return int(std::count_if(commands.begin(), commands.end(), [](const QString &command) {
        return command.mid(7, 2) == QLatin1String("04");
    }));
}

} // namespace

// Verifying against a simulated part over a real pty. The part is erased
// unless a case says otherwise.
class VerifyFlashTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void equalRange();
    void firstDifference_data();
    void firstDifference();
    void abandonedLineAtPace();
    void lowerCaseDigits_data();
    void lowerCaseDigits();
};

void VerifyFlashTest::equalRange()
{
    SimulatedPart part;
    QByteArray flash(0x2000, '\0');
    // Mixing in the high address byte makes the 256-byte pages differ: 0023h holds 23h, but 0123h
    // holds 22h. Data read from the wrong page would not pass as equal.
    for (int address = 0; address < flash.size(); ++address)
        flash[address] = char(address ^ (address >> 8));
    part.simulator.setFlash(0, flash);
    DataBuffer buffer;
    std::copy(flash.begin(), flash.end(), buffer.bytes.begin());

    QCOMPARE(verifyFlash(part.context, buffer, {0x0000, 0x1FFF}), OperationResult::Succeeded);
    QCOMPARE(part.feedback.lastStatus(), QStringLiteral("Flash Verified OK."));
    QCOMPARE(part.feedback.beeps, 1);
    const QStringList commands = part.commandsAfterInit();
    // 2000h bytes in 8 requests make blocks of 400h bytes.
    QCOMPARE(displayRequestCount(commands), 8);
    QVERIFY(!commands.contains(QStringLiteral("X")));
}

void VerifyFlashTest::firstDifference_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QList<int>>("differences"); // addresses where the buffer holds 12h
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("requests");

    const QString at0123 = QStringLiteral("Failed at: 0123h   Buffer=12h   FLASH=FFh");
    // The second difference, at 0500h, lies in the next block; one request shows that the run
    // stopped before it.
    QTest::newRow("difference in the first block")
        << 0x0000 << 0x1FFF << QList<int>{0x0123, 0x0500} << at0123 << 1;
    QTest::newRow("difference at the start of the range")
        << 0x0123 << 0x1FFF << QList<int>{0x0123} << at0123 << 1;
    // 07FFh ends the second 400h block, so the first must pass and a second request go out.
    QTest::newRow("difference in the last byte of the second block")
        << 0x0000 << 0x07FF << QList<int>{0x07FF}
        << "Failed at: 07FFh   Buffer=12h   FLASH=FFh" << 2;
    // The end address is inclusive: 0100h is the last byte compared, and the difference right
    // after it must not count.
    QTest::newRow("bytes beyond the end are not compared")
        << 0x0000 << 0x0100 << QList<int>{0x0101, 0x03FF} << "Flash Verified OK." << 1;
}

void VerifyFlashTest::firstDifference()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QList<int>, differences);
    QFETCH(QString, status);
    QFETCH(int, requests);

    SimulatedPart part;
    DataBuffer buffer;
    for (const int address : differences)
        buffer[address] = 0x12;
    // Kept to show that verifying leaves the caller's buffer unchanged.
    const DataBuffer before = buffer;

    const bool matches = status == QLatin1String("Flash Verified OK.");
    QCOMPARE(verifyFlash(part.context, buffer, {start, end}),
             matches ? OperationResult::Succeeded : OperationResult::Failed);
    QCOMPARE(part.feedback.lastStatus(), status);
    QCOMPARE(part.feedback.beeps, matches ? 1 : 0);
    QCOMPARE(buffer.bytes, before.bytes);

    // The "X" follows the display request of the failing block; the part
    // takes it in on its own thread.
    QTRY_COMPARE(part.commandsAfterInit().last() == QLatin1String("X"), !matches);
    // Counted after the wait above: once the "X" has arrived, the requests sent before it are in
    // the list too.
    QCOMPARE(displayRequestCount(part.commandsAfterInit()), requests);

    // Nothing of the abandoned transfer spoils the next run.
    QCOMPARE(verifyFlash(part.context, DataBuffer(), {start, end}), OperationResult::Succeeded);
}

void VerifyFlashTest::abandonedLineAtPace()
{
    // At line speed the part is still sending the line it was in when the
    // "X" reaches it; the next command must not take that for its answer.
    SimulatorOptions options;
    options.pace = true;
    SimulatedPart part(options);
    DataBuffer buffer;
    // A difference in the very first byte abandons the transfer while nearly the whole block is
    // still to come.
    buffer[0x0000] = 0x12;

    QCOMPARE(verifyFlash(part.context, buffer, {0x0000, 0x03FF}), OperationResult::Failed);
    QCOMPARE(verifyFlash(part.context, DataBuffer(), {0x0000, 0x000F}), OperationResult::Succeeded);
}

void VerifyFlashTest::lowerCaseDigits_data()
{
    QTest::addColumn<int>("bufferByte");
    QTest::addColumn<QString>("status");

    // The part sends its digits in lower case, "ab" for ABh; a comparison of text instead of
    // values would fail here.
    QTest::newRow("equal by value") << 0xAB << "Flash Verified OK.";
    // The buffer's byte is formatted in upper case, while the flash's digits appear just as the
    // part sent them.
    QTest::newRow("shown as received")
        << 0xAC << "Failed at: 0010h   Buffer=ACh   FLASH=abh";
}

void VerifyFlashTest::lowerCaseDigits()
{
    QFETCH(int, bufferByte);
    QFETCH(QString, status);

    SimulatedPart part;
    part.simulator.setFaults({QStringLiteral("lowercase-display")});
    part.simulator.setFlash(0x0010, QByteArray("\xAB", 1));
    DataBuffer buffer;
    buffer[0x0010] = quint8(bufferByte);

    // The result is not checked here; the status text alone tells the two rows apart.
    verifyFlash(part.context, buffer, {0x0000, 0x03FF});
    QCOMPARE(part.feedback.lastStatus(), status);
}

QTEST_GUILESS_MAIN(VerifyFlashTest)
#include "tst_verifyflash.moc"

/*
 * Reads a simulated part through readFlash() and checks the display requests it sends, the bytes
 * that land in the buffer and the feedback given. Buffers are filled beforehand with a marker
 * value where a test must show which bytes a read left alone. Faults set on the simulator cover
 * late, malformed and missing answers as well as a lost line. The last test runs two reads on one
 * link, to show that a read given up half-way does not disturb the next.
 */
#include "operations/readflash.h"
#include "tests/support/scaledclock.h"
#include "tests/support/simulatedpart.h"

#include <QTest>

namespace {

// Neither 00h nor the FFh of erased flash, so a byte stored by mistake from an erased part stands
// out in the buffer.
constexpr quint8 untouched = 0x5A;

// "SSSS-EEEE" for each display request: the range it asked for.
QStringList displayRequests(const QStringList &commands)
{
    QStringList requests;
    for (const QString &command : commands) {
        // In ":05000004000003FF00F5" the type 04 is at 7, the start 0000 at 9, the end 03FF at 13
        // and the last data byte 00 at 17. mid() past the end gives an empty string, so short
        // commands such as "U" simply do not match.
        if (command.mid(7, 2) == QLatin1String("04") && command.mid(17, 2) == QLatin1String("00"))
            requests.append(command.mid(9, 4) + QLatin1Char('-') + command.mid(13, 4));
    }
    return requests;
}

QByteArray flashPattern()
{
    QByteArray flash(DataBuffer::Size, '\0');
    // The page number keeps blocks apart: 0000h holds 07h and 0400h holds 0Bh, so a block stored
    // in the wrong place is noticed.
    for (int address = 0; address < flash.size(); ++address)
        flash[address] = char(address * 13 + address / 256 + 7);
    return flash;
}

DataBuffer bufferOf(quint8 value)
{
    DataBuffer buffer;
    buffer.bytes.fill(value);
    return buffer;
}

} // namespace

// Reading against a simulated part over a real pty.
class ReadFlashTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wireRecord();
    void blockArithmetic_data();
    void blockArithmetic();
    void lowerCaseDigits();
    void echoOnSecondTry();
    void failures_data();
    void failures();
    void hangUpMidRead();
    void stoppedReadLeavesTheLineQuiet_data();
    void stoppedReadLeavesTheLineQuiet();
};

void ReadFlashTest::wireRecord()
{
    SimulatedPart part;
    DataBuffer buffer;
    QCOMPARE(readFlash(part.context, buffer, {0x0000, 0x0000}), OperationResult::Succeeded);
    // A single byte still asks for a whole block, 0000h to 03FFh. The bytes add up to 010Bh, whose
    // low byte gives the checksum F5h.
    QCOMPARE(part.commandsAfterInit(), QStringList{":05000004000003FF00F5"});
}

void ReadFlashTest::blockArithmetic_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QStringList>("requests");

    QTest::newRow("one byte of a whole block") << 0x0000 << 0x0000 << QStringList{"0000-03FF"};
    QTest::newRow("one block") << 0x0000 << 0x03FF << QStringList{"0000-03FF"};
    QTest::newRow("one byte into the second block")
        << 0x0000 << 0x0400 << QStringList{"0000-03FF", "0400-07FF"};
    // Blocks of 400h bytes run from the start address, not from multiples of 400h: 0010h to 0410h
    // is 1025 bytes and needs a second block for its last byte. Only FFFFh cuts a block short.
    QTest::newRow("blocks from an unaligned start")
        << 0x0010 << 0x0410 << QStringList{"0010-040F", "0410-080F"};
    QTest::newRow("block cut at FFFFh") << 0xFC10 << 0xFFFF << QStringList{"FC10-FFFF"};
    QTest::newRow("block cut at FFFFh, start off the lines")
        << 0xF808 << 0xFFFF << QStringList{"F808-FC07", "FC08-FFFF"};
}

void ReadFlashTest::blockArithmetic()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QStringList, requests);

    SimulatedPart part;
    const QByteArray flash = flashPattern();
    part.simulator.setFlash(0, flash);
    DataBuffer buffer = bufferOf(untouched);

    QCOMPARE(readFlash(part.context, buffer, {start, end}), OperationResult::Succeeded);
    QCOMPARE(displayRequests(part.commandsAfterInit()), requests);
    QCOMPARE(part.feedback.lastStatus(), QStringLiteral("Flash Read OK."));
    QCOMPARE(part.feedback.beeps, 1);
    // Counts the bytes wanted, not those the part sent: 1 for the first row, though 1024 were
    // requested.
    QCOMPARE(part.feedback.lastProgress, qint64(end - start + 1));

    // to is exclusive here, unlike end, hence the end + 1 below.
    const auto bytes = [&](int from, int to) {
        return QByteArray(reinterpret_cast<const char *>(buffer.bytes.data()) + from, to - from);
    };
    QCOMPARE(bytes(start, end + 1), flash.mid(start, end - start + 1));
    QCOMPARE(bytes(0, start), QByteArray(start, char(untouched)));
    QCOMPARE(bytes(end + 1, DataBuffer::Size), QByteArray(0xFFFF - end, char(untouched)));
}

void ReadFlashTest::lowerCaseDigits()
{
    SimulatedPart part;
    part.simulator.setFaults({QStringLiteral("lowercase-display")});
    part.simulator.setFlash(0x0010, QByteArray("\xAB\xCD\xEF", 3));
    DataBuffer buffer;

    QCOMPARE(readFlash(part.context, buffer, {0x0010, 0x0012}), OperationResult::Succeeded);
    QCOMPARE(buffer[0x0010], quint8(0xAB));
    QCOMPARE(buffer[0x0011], quint8(0xCD));
    QCOMPARE(buffer[0x0012], quint8(0xEF));
}

void ReadFlashTest::echoOnSecondTry()
{
    // Longer than the first one-second wait can last, shorter than three.
    SimulatedPart part;
    part.simulator.setFaults({QStringLiteral("display-delay=1.8")});
    part.simulator.setFlash(0x0000, QByteArray("\x12", 1));
    DataBuffer buffer;

    QCOMPARE(readFlash(part.context, buffer, {0x0000, 0x0000}), OperationResult::Succeeded);
    QCOMPARE(buffer[0x0000], quint8(0x12));
    QCOMPARE(displayRequests(part.commandsAfterInit()).size(), 1); // waited, not sent again
}

void ReadFlashTest::failures_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("status");

    QTest::newRow("line without =")
        << QStringList{"bad-display-line"}
        << "Error Reading Flash.0000?" + QString(32, QLatin1Char('F')) + "\\r\\n";
    // The timing record is the first the part counts, so the second is the display request.
    QTest::newRow("silent after the echo")
        << QStringList{"mute-at=2"} << "Timeout Receiving Echo.";
    QTest::newRow("initialisation fails")
        << QStringList{"silent"} << "Comm Timeout. No Response from Part.";
}

void ReadFlashTest::failures()
{
    QFETCH(QStringList, faults);
    QFETCH(QString, status);

    ScaledClock clock(10);
    SimulatedPart part({}, clock);
    part.simulator.setFaults(faults);
    DataBuffer buffer = bufferOf(untouched);

    QVERIFY(readFlash(part.context, buffer, {0x0000, 0x03FF}) != OperationResult::Succeeded);
    QCOMPARE(part.feedback.lastStatus(), status);
    // Unlike programFlash(), a read whose initialisation fails gives no beep.
    QCOMPARE(part.feedback.beeps, 0);
    QCOMPARE(buffer.bytes, bufferOf(untouched).bytes);
}

void ReadFlashTest::hangUpMidRead()
{
    SimulatedPart part;
    // The line goes after the second block's request: the timing record, two blocks.
    part.simulator.setFaults({QStringLiteral("hangup-after=3")});
    part.simulator.setFlash(0, flashPattern());
    DataBuffer buffer = bufferOf(untouched);

    // The range is three blocks. The first arrives in full, the line is lost at the second, and
    // the read must fail although part of the buffer is already filled.
    QCOMPARE(readFlash(part.context, buffer, {0x0000, 0x0BFF}), OperationResult::Failed);
    QVERIFY2(part.feedback.lastStatus().startsWith(QLatin1String("ERROR:")),
             qPrintable(part.feedback.lastStatus()));
    QCOMPARE(part.feedback.beeps, 0);
    // The last state reported must be true after a failure as well, or the commands would stay
    // disabled.
    QCOMPARE(part.feedback.commandStates.last(), true);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer.bytes.data()), 0x400),
             flashPattern().left(0x400)); // the first block stays read
}

void ReadFlashTest::stoppedReadLeavesTheLineQuiet_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<int>("interruptAfterReads"); // 0: not interrupted
    QTest::addColumn<QString>("status");

    QTest::newRow("bad display line") << QStringList{"bad-display-line"} << 0
                                      << "Error Reading Flash.0000?" + QString(32, QLatin1Char('F'))
            + "\\r\\n";
    // The timing answer, its line end, the echo, then 20 of the block's lines.
    QTest::newRow("interrupted half-way") << QStringList() << 4 + 20 << "Timeout Reading Flash";
}

void ReadFlashTest::stoppedReadLeavesTheLineQuiet()
{
    QFETCH(QStringList, faults);
    QFETCH(int, interruptAfterReads);
    QFETCH(QString, status);

    // At line speed the part is still sending the rest of its block when the
    // read gives up; the next operation must not take that for its answers.
    SimulatorOptions options;
    options.pace = true;
    options.faults = faults;
    SimulatedPart part(options);
    int reads = 0;
    // Called for traffic in both directions; only what comes from the part is counted. The count
    // is 1 at the first such call, so an interruptAfterReads of 0 never matches.
    part.link.setTrace([&](const QString &direction, const QString &) {
        if (direction == QLatin1String("<") && ++reads == interruptAfterReads)
            part.link.AbortRequest = true; // as Esc or Ctrl-C
    });
    DataBuffer buffer;

    QCOMPARE(readFlash(part.context, buffer, {0x0000, 0x03FF}), OperationResult::Failed);
    QCOMPARE(part.feedback.lastStatus(), status);
    // The part logs the command on its own time, so the check is retried until "X" arrives or the
    // time-out passes.
    QTRY_COMPARE(part.simulator.receivedCommands().last(), QStringLiteral("X"));

    part.simulator.setFaults({});
    part.link.setTrace({});
    // AbortRequest is not cleared in this test, so after the interrupted row this succeeds only if
    // the request does not outlive the first read.
    QCOMPARE(readFlash(part.context, buffer, {0x0000, 0x000F}), OperationResult::Succeeded);
    // One "U" for each read: leftover display lines taken for an answer could force a further try.
    QCOMPARE(part.simulator.receivedCommands().count(QStringLiteral("U")), 2);
}

QTEST_GUILESS_MAIN(ReadFlashTest)
#include "tst_readflash.moc"

/*
 * Pins how a fill and an address range are read from typed text and applied to the buffer. One
 * group writes a fill into a fresh buffer and reads the answer to the fill question; the other
 * checks the Start and End boxes against the last address of the part. The box checks return new
 * box texts, a fault and where the focus goes, and the fault is turned into its message in a
 * separate step. The tables hold the edge cases, and each test function runs once for each row of
 * its table.
 */
#include "base/databuffer.h"
#include "base/fillanswer.h"
#include "base/rangecheck.h"

#include <QTest>

// Makes the enum known to the meta-type system, through which addColumn and QFETCH carry the
// outcome column.
Q_DECLARE_METATYPE(FillAnswer::Outcome)
Q_DECLARE_METATYPE(RangeCheck::Focus)

class TestFillAndRange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fillBuffer_data();
    void fillBuffer();
    void fillAnswer_data();
    void fillAnswer();
    void startCheck_data();
    void startCheck();
    void endCheck_data();
    void endCheck();
    void resetCoversThePart();
    void rangeReadsBothBoxes();
};

// Which addresses a fill of 00h over a fresh buffer changes.
void TestFillAndRange::fillBuffer_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("firstFilled"); // -1: nothing
    QTest::addColumn<int>("lastFilled");

    QTest::newRow("whole buffer, end 10000h") << 0 << 0x10000 << 0 << 0xFFFF;
    // 7FFFFFFFh is the largest 32-bit int, so counting up to it as it stands would overflow. The
    // fill has to end at FFFFh, and just 16 bytes change.
    QTest::newRow("end far beyond") << 0xFFF0 << 0x7FFFFFFF << 0xFFF0 << 0xFFFF;
    QTest::newRow("one byte") << 0x1234 << 0x1234 << 0x1234 << 0x1234;
    QTest::newRow("start above end") << 0x0101 << 0x0100 << -1 << -1;
    QTest::newRow("both ends included") << 0x0010 << 0x001F << 0x0010 << 0x001F;
}

void TestFillAndRange::fillBuffer()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, firstFilled);
    QFETCH(int, lastFilled);

    DataBuffer buffer;
    FillBuffer(buffer, start, end, 0x00);
    // The whole buffer is compared, so a byte written outside the range fails as well. A fresh
    // buffer holds FFh, which makes each 00h visible.
    for (int address = 0; address < DataBuffer::Size; ++address) {
        const bool filled = firstFilled >= 0 && address >= firstFilled && address <= lastFilled;
        if (buffer[address] != (filled ? 0x00 : 0xFF))
            QFAIL(qPrintable(QStringLiteral("wrong byte at %1").arg(address, 4, 16)));
    }
}

void TestFillAndRange::fillAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<FillAnswer::Outcome>("outcome");
    QTest::addColumn<int>("value");

    using O = FillAnswer::Outcome;
    QTest::newRow("0") << "0" << O::Fill << 0x00;
    QTest::newRow("ff") << "ff" << O::Fill << 0xFF;
    QTest::newRow("FF") << "FF" << O::Fill << 0xFF;
    QTest::newRow("255d") << "255d" << O::Fill << 0xFF;
    QTest::newRow("255D") << "255D" << O::Fill << 0xFF;
    QTest::newRow("12d") << "12d" << O::Fill << 12;
    QTest::newRow("13d gives 0Dh") << "13d" << O::Fill << 0x0D;
    // A closing D marks a decimal number even where the text would also be valid hex: 3D gives 3,
    // not 61.
    QTest::newRow("3D is decimal 3") << "3D" << O::Fill << 0x03;
    // Before the D stands no decimal digit, so the number read is 0 and the fill goes ahead with
    // 00h.
    QTest::newRow("AD is decimal, no digit") << "AD" << O::Fill << 0x00;
    QTest::newRow("ZZ reads 0") << "ZZ" << O::Fill << 0x00;
    // Reading stops at the first character that is no digit, here after 7F.
    QTest::newRow("trailing junk ignored") << "7Fxyz" << O::Fill << 0x7F;
    QTest::newRow("leading zeros, five digits") << "000FF" << O::Fill << 0xFF;
    QTest::newRow("blanks around") << " 55 " << O::Fill << 0x55;
    QTest::newRow("256d") << "256d" << O::OutOfRange << 0;
    QTest::newRow("100") << "100" << O::OutOfRange << 0;
    // Four hex digits are taken as a signed 16-bit number, so FFFF is -1 and misses the range 0 to
    // 255 instead of overflowing.
    QTest::newRow("FFFF is -1") << "FFFF" << O::OutOfRange << 0;
    QTest::newRow("8000 is negative") << "8000" << O::OutOfRange << 0;
    QTest::newRow("7FFF") << "7FFF" << O::OutOfRange << 0;
    QTest::newRow("-1d") << "-1d" << O::OutOfRange << 0;
    QTest::newRow("10000") << "10000" << O::Overflow << 0;
    // With five digits the value is no longer taken as a 16-bit pattern: 65535 is above 32767 and
    // overflows. Five digits alone are no fault, as 000FF shows.
    QTest::newRow("0FFFF, five digits") << "0FFFF" << O::Overflow << 0;
    QTest::newRow("40000d") << "40000d" << O::Overflow << 0;
    // 32767 and -32768 are the last values that fit, so this row and the next lie one step outside
    // on either side.
    QTest::newRow("32768d") << "32768d" << O::Overflow << 0;
    QTest::newRow("-32769d") << "-32769d" << O::Overflow << 0;
    // Twenty hex digits do not fit 64 bits either, so the overflow must be noticed while the
    // digits are read.
    QTest::newRow("twenty digits") << "FFFFFFFFFFFFFFFFFFFF" << O::Overflow << 0;
    QTest::newRow("empty") << "" << O::Nothing << 0;
    QTest::newRow("cancelled") << QString() << O::Nothing << 0;
}

void TestFillAndRange::fillAnswer()
{
    QFETCH(QString, answer);
    QFETCH(FillAnswer::Outcome, outcome);
    QFETCH(int, value);

    const FillAnswer read = readFillAnswer(answer);
    QCOMPARE(read.outcome, outcome);
    // The value counts for a fill alone; the 0 in the other rows is a filler.
    if (outcome == FillAnswer::Outcome::Fill)
        QCOMPARE(int(read.value), value);
}

void TestFillAndRange::startCheck_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("chipEnd");
    QTest::addColumn<QString>("newStart");
    QTest::addColumn<QString>("newEnd");
    QTest::addColumn<QString>("message");

    const QString refused =
        QStringLiteral("Start Address is Out of Range of Chip. Must be between 0000 and 1FFF.");
    QTest::newRow("four-digit form") << "a" << "1FFF" << 0x1FFF << "000A" << "1FFF" << "";
    QTest::newRow("low 16 bits kept") << "12345" << "FFFF" << 0xFFFF << "2345" << "FFFF" << "";
    // The cut to 16 bits comes before the check: 12345h becomes 2345h, which is above 1FFFh. A
    // refused Start goes back to 0000 and End keeps its text.
    QTest::newRow("12345 checked as 2345") << "12345" << "1FFF" << 0x1FFF << "0000" << "1FFF"
                                           << refused;
    QTest::newRow("beyond the part") << "2000" << "0080" << 0x1FFF << "0000" << "0080" << refused;
    QTest::newRow("last address") << "1fff" << "1FFF" << 0x1FFF << "1FFF" << "1FFF" << "";
    // A Start above End is accepted if the part has that address. End is raised to it, so the
    // range holds one byte and no message appears.
    QTest::newRow("above End copies") << "0100" << "0080" << 0x1FFF << "0100" << "0100" << "";
    QTest::newRow("empty refused") << "" << "0080" << 0x1FFF << "0000" << "0080" << refused;
    QTest::newRow("not hex refused") << "12G" << "0080" << 0x1FFF << "0000" << "0080" << refused;
    // The value would be 1, but more than eight digits are refused whatever they amount to.
    QTest::newRow("nine digits refused") << "000000001" << "0080" << 0x1FFF << "0000" << "0080"
                                         << refused;
}

void TestFillAndRange::startCheck()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, chipEnd);
    QFETCH(QString, newStart);
    QFETCH(QString, newEnd);
    QFETCH(QString, message);

    const RangeCheck check = checkStart({start, end}, chipEnd);
    QCOMPARE(check.boxes, (RangeBoxes{newStart, newEnd}));
    // A fault-free check must give an empty text, so the message column also tells which focus to
    // expect.
    QCOMPARE(rangeFaultText(check.fault, start, chipEnd), message);
    QCOMPARE(check.focusBack, message.isEmpty() ? RangeCheck::Focus::Stay : RangeCheck::Focus::Start);
}

void TestFillAndRange::endCheck_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("chipEnd");
    QTest::addColumn<QString>("newEnd");
    QTest::addColumn<QString>("message");

    // The lower limit in this message is the Start box, which is 0100 in each refused row below.
    const QString refused = QStringLiteral(
        "End Address is Out of Range of Chip. It must be between 0100 and 1FFF.");
    // 00FF is one below Start. A refused End becomes the last address of the part, not Start.
    QTest::newRow("below Start") << "0100" << "00FF" << 0x1FFF << "1FFF" << refused;
    QTest::newRow("part's last address") << "0100" << "1FFF" << 0x1FFF << "1FFF" << "";
    QTest::newRow("beyond the part") << "0100" << "2000" << 0x1FFF << "1FFF" << refused;
    QTest::newRow("equal to Start") << "0100" << "100" << 0x1FFF << "0100" << "";
    QTest::newRow("12345 becomes 2345") << "0000" << "12345" << 0xFFFF << "2345" << "";
    QTest::newRow("empty refused") << "0100" << "" << 0x1FFF << "1FFF" << refused;
    QTest::newRow("not hex refused") << "0100" << "-5" << 0x1FFF << "1FFF" << refused;
}

void TestFillAndRange::endCheck()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, chipEnd);
    QFETCH(QString, newEnd);
    QFETCH(QString, message);

    const RangeCheck check = checkEnd({start, end}, chipEnd);
    // Checking End must leave the Start box as it was, so the expected boxes reuse the text passed
    // in.
    QCOMPARE(check.boxes, (RangeBoxes{start, newEnd}));
    QCOMPARE(rangeFaultText(check.fault, start, chipEnd), message);
    QCOMPARE(check.focusBack, message.isEmpty() ? RangeCheck::Focus::Stay : RangeCheck::Focus::End);
}

void TestFillAndRange::resetCoversThePart()
{
    QCOMPARE(resetRange(0x3FFF), (RangeBoxes{"0000", "3FFF"}));
}

void TestFillAndRange::rangeReadsBothBoxes()
{
    const std::optional<AddressRange> range = readRange("00a0", "1FFF");
    QVERIFY(range);
    QCOMPARE(range->start, 0x00A0);
    QCOMPARE(range->end, 0x1FFF);
    // One unreadable box is enough to give no range at all.
    QVERIFY(!readRange("0000", "xyz"));
}

QTEST_GUILESS_MAIN(TestFillAndRange)
#include "tst_fillandrange.moc"

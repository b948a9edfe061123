/*
 * Pins down the exact text of hex numbers and records, from single digits up to whole commands. A
 * record is a colon, the data count, a four-digit address, the type, the data and a checksum that
 * brings the byte sum to a multiple of 256. The last two tests call the lower-level steps
 * directly: MkHex appends a byte to the text and adds it to the running sum, then AddChkSum closes
 * the text from that sum.
 */
#include "base/hexformat.h"
#include "base/kelvraerror.h"

#include <QTest>

class TestHexFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void digits_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("twoDigits");
        QTest::addColumn<QString>("fourDigits");
        QTest::newRow("zero") << 0 << "00" << "0000";
        QTest::newRow("byte max") << 255 << "FF" << "00FF";
        QTest::newRow("16-bit max") << 65535 << "FF" << "FFFF";
        // 65536 is 10000h, and only the low four digits are kept.
        QTest::newRow("wraps at 64K") << 65536 << "00" << "0000";
        QTest::newRow("upper case") << 0xABC << "BC" << "0ABC";
    }
    void digits()
    {
        QFETCH(int, value);
        QFETCH(QString, twoDigits);
        QFETCH(QString, fourDigits);
        // Dec2Hex is given a masked value here, so 65535 and 0xABC test their low bytes, FF and
        // BC.
        QCOMPARE(Dec2Hex(value & 0xFF), twoDigits);
        QCOMPARE(Dec4Hex(value), fourDigits);
    }

    void records_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("address");
        QTest::addColumn<QList<int>>("data");
        QTest::addColumn<QString>("record");
        // Count 2 and type 5 add up to 7, and 100h - 7 = F9h.
        QTest::newRow("manufacturer id") << 5 << 0 << QList<int>{0, 0} << ":020000050000F9";
        QTest::newRow("erase status and vector") << 3 << 0 << QList<int>{4} << ":0100000304F8";
        QTest::newRow("erase block 1") << 3 << 0 << QList<int>{1, 0x20} << ":020000030120DA";
        QTest::newRow("timing 11 MHz") << 2 << 0 << QList<int>{11} << ":010000020BF2";
        // The sum 5 + 4 + 3 + FFh is 10Bh. Only its low byte 0Bh counts, which gives F5h.
        QTest::newRow("display 0000-03FF")
            << 4 << 0 << QList<int>{0, 0, 3, 0xFF, 0} << ":05000004000003FF00F5";
        QTest::newRow("program three bytes")
            << 0 << 0 << QList<int>{2, 0, 0x30} << ":03000000020030CB";
        // Count 1 plus FFh is 100h, whose low byte is 0. The checksum must then be the two digits
        // 00, not 100.
        QTest::newRow("checksum of a sum of 256 is 00")
            << 0 << 0 << QList<int>{0xFF} << ":01000000FF00";
    }
    void records()
    {
        QFETCH(int, type);
        QFETCH(int, address);
        QFETCH(QList<int>, data);
        QFETCH(QString, record);
        QCOMPARE(buildRecord(type, address, data), record);
    }

    void sumOf512GivesChecksum00()
    {
        // 255 + 255 + 2 = 512. The sum is kept in 16 bits and not cut to a byte on the way, so
        // AddChkSum has to reduce it itself.
        QString text;
        qint16 sum = 0;
        MkHex(text, 0xFF, sum);
        MkHex(text, 0xFF, sum);
        MkHex(text, 0x02, sum);
        QCOMPARE(sum, qint16(512));
        AddChkSum(text, sum);
        QCOMPARE(text, QStringLiteral("FFFF0200"));
    }

    void byteOutsideRangeIsAnOverflow()
    {
        QString text;
        qint16 sum = 0;
        for (const int value : {-1, 256}) {
            try {
                MkHex(text, value, sum);
                QFAIL("MkHex accepted a value that is not a byte");
            } catch (const KelvraError &error) {
                QCOMPARE(error.message(), QStringLiteral("Overflow"));
            }
        }
        // Neither value left digits behind, so the range is checked before the text is touched.
        QVERIFY(text.isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestHexFormat)
#include "tst_hexformat.moc"

/*
 * Checks two calculations: CalcEraseTime, which turns a clock in MHz and a byte count into
 * seconds, and MarkedBlocks::touchedBy, which turns an address range into block numbers. Both are
 * called directly, mostly with table rows, so no part or link is needed. The tests share no state
 * and may run in any order.
 */
#include "operations/erasetime.h"
#include "operations/markedblocks.h"

#include <QTest>

class EraseTimeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void calcEraseTime_data();
    void calcEraseTime();
    void clockOutsideTableIsClamped();
    void blocksTouchedByRange_data();
    void blocksTouchedByRange();
};

void EraseTimeTest::calcEraseTime_data()
{
    QTest::addColumn<int>("clock");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<double>("seconds");

    // The time is not proportional to the size: 8 KB more add 129.60 - 114.80 = 14.80 s at 20 MHz,
    // but 444.06 - 272.03 = 172.03 s at 1 MHz.
    QTest::newRow("1 MHz, 8 KB") << 1 << 8192 << 272.03;
    QTest::newRow("20 MHz, 8 KB") << 20 << 8192 << 114.80;
    QTest::newRow("20 MHz, 16 KB") << 20 << 16384 << 129.60;
    QTest::newRow("40 MHz, 16 KB") << 40 << 16384 << 121.01;
    QTest::newRow("1 MHz, 16 KB") << 1 << 16384 << 444.06;
    // Between rows A is interpolated, B is the upper row's.
    QTest::newRow("12 MHz, 16 KB") << 12 << 16384 << 142.71;
    QTest::newRow("2 MHz, 8 KB") << 2 << 8192 << 226.27;
    QTest::newRow("35 MHz, 16 KB") << 35 << 16384 << 122.40;
}

void EraseTimeTest::calcEraseTime()
{
    QFETCH(int, clock);
    QFETCH(int, bytes);
    QFETCH(double, seconds);
    // The expected values carry two decimals, hence the tolerance.
    QVERIFY2(qAbs(CalcEraseTime(qint16(clock), bytes) - seconds) < 0.01,
             qPrintable(QString::number(CalcEraseTime(qint16(clock), bytes))));
}

void EraseTimeTest::clockOutsideTableIsClamped()
{
    QCOMPARE(CalcEraseTime(0, 8192), CalcEraseTime(1, 8192));
    QCOMPARE(CalcEraseTime(-5, 8192), CalcEraseTime(1, 8192));
    QCOMPARE(CalcEraseTime(50, 16384), CalcEraseTime(40, 16384));
}

void EraseTimeTest::blocksTouchedByRange_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QList<int>>("blocks");

    QTest::newRow("one byte") << 0x0000 << 0x0000 << QList<int>{0};
    QTest::newRow("last byte of block 0") << 0x1FFF << 0x1FFF << QList<int>{0};
    // Both ends belong to the range, so the single step from 1FFFh to 2000h touches two blocks.
    QTest::newRow("across 0 and 1") << 0x1FFF << 0x2000 << QList<int>{0, 1};
    QTest::newRow("inside block 3") << 0x9000 << 0xA000 << QList<int>{3};
    QTest::newRow("whole flash") << 0x0000 << 0xFFFF << QList<int>{0, 1, 2, 3, 4};
    // An inverted range gives an empty list; the ends are not swapped.
    QTest::newRow("start above end") << 0x4000 << 0x0000 << QList<int>{};
}

void EraseTimeTest::blocksTouchedByRange()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QList<int>, blocks);
    QCOMPARE(MarkedBlocks::touchedBy({start, end}).blocks(), blocks);
}

QTEST_GUILESS_MAIN(EraseTimeTest)
#include "tst_erasetime.moc"

#include "link/programflash.h"
#include "link/readflash.h"
#include "link/verifyflash.h"
#include "tests/protect/simulatedpart.h"

#include <QTest>

#include <algorithm>
#include <functional>

using Transfer = std::function<OperationResult(DeviceContext &, DataBuffer &, AddressRange)>;
Q_DECLARE_METATYPE(Transfer)

// Program, read and verify refuse a range they cannot carry out before the
// part hears anything of it (an empty file leaves the boxes inverted).
class TransferRangeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refused_data();
    void refused();
};

void TransferRangeTest::refused_data()
{
    QTest::addColumn<Transfer>("transfer");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("status");

    const Transfer program = [](DeviceContext &c, DataBuffer &b, AddressRange r) {
        return programFlash(c, b, r);
    };
    const Transfer read = [](DeviceContext &c, DataBuffer &b, AddressRange r) {
        return readFlash(c, b, r);
    };
    const Transfer verify = [](DeviceContext &c, DataBuffer &b, AddressRange r) {
        return verifyFlash(c, b, r);
    };
    const QString inverted = QStringLiteral("Start Address FFFFh is above End Address 0000h.");
    QTest::newRow("program, inverted") << program << 0xFFFF << 0x0000 << "Nothing to Program: " + inverted;
    QTest::newRow("read, inverted") << read << 0xFFFF << 0x0000 << "Nothing to Read: " + inverted;
    QTest::newRow("verify, inverted") << verify << 0xFFFF << 0x0000 << "Nothing to Verify: " + inverted;
    QTest::newRow("program, past FFFFh")
        << program << 0xFFF0 << 0x10000
        << "Nothing to Program: the Range must lie between 0000h and FFFFh.";
    QTest::newRow("read, below 0000h")
        << read << -1 << 0x0010 << "Nothing to Read: the Range must lie between 0000h and FFFFh.";
}

void TransferRangeTest::refused()
{
    QFETCH(Transfer, transfer);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, status);

    SimulatedPart part;
    DataBuffer buffer;
    buffer.bytes.fill(0x00);

    QCOMPARE(transfer(part.context, buffer, {start, end}), OperationResult::Failed);
    QCOMPARE(part.feedback.statuses, QStringList{status});
    QCOMPARE(part.feedback.beeps, 0);
    QCOMPARE(part.simulator.receivedCommands(), QStringList{});
    QVERIFY(std::all_of(buffer.bytes.begin(), buffer.bytes.end(), [](quint8 b) { return b == 0; }));
    QCOMPARE(part.simulator.flash(), QByteArray(DataBuffer::Size, char(0xFF)));
}

QTEST_GUILESS_MAIN(TransferRangeTest)
#include "tst_transferrange.moc"

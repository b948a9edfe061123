/*
 * Puts programFlash(), readFlash() and verifyFlash() behind one function type, so the same test
 * bodies run for each of them. One test gives them ranges that are inverted or leave the address
 * space and checks that neither part nor buffer changes. The other records the progress reports of
 * two successive runs over a valid range.
 */
#include "operations/programflash.h"
#include "operations/readflash.h"
#include "operations/verifyflash.h"
#include "tests/support/simulatedpart.h"

#include <QTest>

#include <algorithm>
#include <functional>

using Transfer = std::function<OperationResult(DeviceContext &, DataBuffer &, AddressRange)>;
// Lets addColumn() and QFETCH carry a Transfer in a test table. The macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Transfer)

namespace {

// The wrapper fixes the signature at three parameters; the choice about erased records, a fourth
// one of programFlash(), keeps its default.
const Transfer programTransfer = [](DeviceContext &c, DataBuffer &b, AddressRange r) {
    return programFlash(c, b, r);
};
const Transfer readTransfer = [](DeviceContext &c, DataBuffer &b, AddressRange r) {
    return readFlash(c, b, r);
};
const Transfer verifyTransfer = [](DeviceContext &c, DataBuffer &b, AddressRange r) {
    return verifyFlash(c, b, r);
};

// Every progress report, in order.
class ProgressLog : public RecordingFeedback
{
public:
    void progress(qint64 done, qint64 total) override
    {
        reports.append({done, total});
        // Passes the report on, so the base class still records it.
        RecordingFeedback::progress(done, total);
    }
    QList<QPair<qint64, qint64>> reports;
};

} // namespace

// What program, read and verify share: the range they work on and the
// progress they report over it.
class TransferRangeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refused_data();
    void refused();
    void progress_data();
    void progress();
};

// A range they cannot carry out is refused before the part hears anything of
// it (a file of address records only leaves the boxes inverted).
void TransferRangeTest::refused_data()
{
    QTest::addColumn<Transfer>("transfer");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("status");

    const QString inverted = QStringLiteral("Start FFFFh is above End 0000h.");
    QTest::newRow("program, inverted")
        << programTransfer << 0xFFFF << 0x0000 << "Nothing to Program: " + inverted;
    QTest::newRow("read, inverted")
        << readTransfer << 0xFFFF << 0x0000 << "Nothing to Read: " + inverted;
    QTest::newRow("verify, inverted")
        << verifyTransfer << 0xFFFF << 0x0000 << "Nothing to Verify: " + inverted;
    QTest::newRow("program, past FFFFh")
        << programTransfer << 0xFFF0 << 0x10000
        << "Nothing to Program: the Range must lie between 0000h and FFFFh.";
    QTest::newRow("read, below 0000h")
        << readTransfer << -1 << 0x0010
        << "Nothing to Read: the Range must lie between 0000h and FFFFh.";
}

void TransferRangeTest::refused()
{
    QFETCH(Transfer, transfer);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, status);

    SimulatedPart part;
    DataBuffer buffer;
    // 00h differs from the erased FFh: programming would change the flash, and reading would
    // change the buffer.
    buffer.bytes.fill(0x00);

    QCOMPARE(transfer(part.context, buffer, {start, end}), OperationResult::Failed);
    QCOMPARE(part.feedback.statuses, QStringList{status});
    QCOMPARE(part.feedback.beeps, 0);
    // Empty means that not even the initialisation was sent.
    QCOMPARE(part.simulator.receivedCommands(), QStringList{});
    QVERIFY(std::all_of(buffer.bytes.begin(), buffer.bytes.end(), [](quint8 b) { return b == 0; }));
    QCOMPARE(part.simulator.flash(), QByteArray(DataBuffer::Size, char(0xFF)));
}

// Each run starts its bar at 0 and counts the bytes of the range up to all of them.
void TransferRangeTest::progress_data()
{
    QTest::addColumn<Transfer>("transfer");

    QTest::newRow("program") << programTransfer;
    QTest::newRow("read") << readTransfer;
    QTest::newRow("verify") << verifyTransfer;
}

void TransferRangeTest::progress()
{
    QFETCH(Transfer, transfer);

    SimulatedPart part;
    ProgressLog log;
    // Uses the link and oscillator of the simulated part, but sends the feedback to log instead of
    // part.feedback.
    DeviceContext context{part.link, log, part.context.oscillator};
    // Left as constructed, the buffer matches the erased flash, so the verify row succeeds without
    // programming first.
    DataBuffer buffer;
    const AddressRange range{0x0008, 0x0417}; // 1040 bytes: two blocks, 65 records

    // The second run shows that the count starts again at 0 and carries nothing over from the
    // first.
    for (int run = 0; run < 2; ++run) {
        log.reports.clear();
        QCOMPARE(transfer(context, buffer, range), OperationResult::Succeeded);
        QCOMPARE(log.reports.first(), (QPair<qint64, qint64>{0, 1040}));
        QCOMPARE(log.reports.last(), (QPair<qint64, qint64>{1040, 1040}));
        // Equal neighbours are allowed; only a step back fails.
        for (qsizetype i = 1; i < log.reports.size(); ++i)
            QVERIFY(log.reports[i].first >= log.reports[i - 1].first);
    }
}

QTEST_GUILESS_MAIN(TransferRangeTest)
#include "tst_transferrange.moc"

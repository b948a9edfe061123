// Files from Intel HEX writers that no one here wrote load to the same bytes,
// and every file Kelvra writes is read back by srec_cat without complaint.

#include "formats/hexreader.h"
#include "formats/hexwriter.h"
#include "tests/support/recordingfeedback.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Half-open spans of a generated image, with gaps between them and both ends
// of the address space.
const QList<QPair<int, int>> spans = {{0x0000, 0x0100}, {0x0105, 0x0333}, {0x1000, 0x1001},
                                      {0x7FF0, 0x8010}, {0xFF00, 0x10000}};

struct Run
{
    // Stays -1 when the program did not start, ran for more than 30 seconds or crashed, so a
    // comparison with 0 fails in those cases too.
    int exitCode = -1;
    QByteArray errors;
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // On a timeout the process is still running; the QProcess destructor kills it on return.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardError()};
}

QString srecCat()
{
    // Empty when the program is not in the PATH, which initTestCase turns into a failure before
    // any row runs.
    return QStandardPaths::findExecutable(QStringLiteral("srec_cat"));
}

// intelhex from Debian's python3-intelhex, with a start address record of the given kind.
const char *intelhexScript = R"(
import sys
from intelhex import IntelHex
image, out, count, start = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
data = open(image, 'rb').read()
ih = IntelHex()
for span in sys.argv[5:]:
    first, end = (int(x, 16) for x in span.split('-'))
    ih.puts(first, data[first:end])
ih.start_addr = {'EIP': 0x1234} if start == 'linear' else {'CS': 0x12, 'IP': 0x34}
ih.write_hex_file(out, byte_count=count)
)";

} // namespace

// QTest calls initTestCase before the data functions, so the image file exists and m_imageFile is
// set when the argument lists are built. The rows share one folder and reuse the same output
// names, each run writing over the file of the one before.
class TestHexPeers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void peerFilesLoad_data();
    void peerFilesLoad();
    void srecCatReadsWhatKelvraWrites_data();
    void srecCatReadsWhatKelvraWrites();

private:
    QTemporaryDir m_dir;
    QString m_imageFile;
    QByteArray m_image;
};

void TestHexPeers::initTestCase()
{
    QVERIFY2(!srecCat().isEmpty(), "srec_cat (Debian package srecord) is needed");
    QVERIFY2(run(QStringLiteral("/usr/bin/python3"), {"-c", "import intelhex"}).exitCode == 0,
             "/usr/bin/python3 with intelhex (Debian package python3-intelhex) is needed");

    // The fixed seed gives the same image on each run, so a failing address can be found again.
    QRandomGenerator random(20261222);
    m_image.resize(DataBuffer::Size);
    for (char &byte : m_image)
        byte = char(random.bounded(256));
    m_imageFile = m_dir.filePath(QStringLiteral("image.bin"));
    QFile file(m_imageFile);
    // The file is closed when this function ends, which flushes the image before another program
    // opens it.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(m_image) == m_image.size());
}

void TestHexPeers::peerFilesLoad_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");

    const QString out = m_dir.filePath(QStringLiteral("peer.hex"));
    QStringList pythonSpans;
    QStringList crop;
    // Both programs take the end as exclusive, as spans does. The second span becomes 105-333 for
    // the script and 0x105 0x333 for -crop.
    for (const auto &[first, end] : spans) {
        pythonSpans.append(QStringLiteral("%1-%2").arg(first, 0, 16).arg(end, 0, 16));
        crop << QStringLiteral("0x%1").arg(first, 0, 16) << QStringLiteral("0x%1").arg(end, 0, 16);
    }
    // The record length also picks the start address record: 16 goes with the linear kind (EIP),
    // 32 with the segment kind (CS and IP), so both kinds are loaded.
    for (const int count : {16, 32}) {
        QTest::addRow("intelhex, %d bytes a record", count)
            << "/usr/bin/python3"
            << (QStringList{"-c", intelhexScript, m_imageFile, out, QString::number(count),
                            count == 16 ? "linear" : "segment"}
                + pythonSpans);
        // srec_cat starts with an extended linear address record.
        QTest::addRow("srec_cat, %d bytes a record", count)
            << srecCat()
            << (QStringList{m_imageFile, "-binary", "-crop"} + crop
                + QStringList{"-o", out, "-intel", QStringLiteral("-obs=%1").arg(count)});
    }
}

void TestHexPeers::peerFilesLoad()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);

    const Run written = run(program, arguments);
    // Stopping here matters because a peer.hex left by an earlier row would otherwise be loaded in
    // place of the missing one.
    QVERIFY2(written.exitCode == 0, written.errors.constData());

    DataBuffer buffer;
    RecordingFeedback feedback;
    AddressRange range;
    QVERIFY2(LoadFile(m_dir.filePath(QStringLiteral("peer.hex")), buffer, 0xFFFF, feedback, range),
             qPrintable(feedback.lastStatus()));

    // Starts out as a fresh buffer, so the gaps are compared too: 0100h to 0104h must stay
    // untouched by the load.
    DataBuffer expected;
    for (const auto &[first, end] : spans) {
        for (int address = first; address < end; ++address)
            expected[address] = quint8(m_image.at(address));
    }
    for (int address = 0; address < DataBuffer::Size; ++address) {
        if (buffer[address] != expected[address])
            QFAIL(qPrintable(QStringLiteral("byte %1h differs").arg(address, 4, 16)));
    }
    // The first span begins at 0000h and the last ends at FFFFh, so the range covers everything
    // despite the gaps.
    QCOMPARE(range.start, 0x0000);
    QCOMPARE(range.end, 0xFFFF);
}

void TestHexPeers::srecCatReadsWhatKelvraWrites_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    QTest::newRow("whole image") << 0x0000 << 0xFFFF;
    // 0123h to 4567h is 17477 bytes, 5 more than a multiple of 16, so full 16-byte records alone
    // cannot hold it.
    QTest::newRow("odd start, short last record") << 0x0123 << 0x4567;
    QTest::newRow("one byte at the top") << 0xFFFF << 0xFFFF;
}

void TestHexPeers::srecCatReadsWhatKelvraWrites()
{
    QFETCH(int, start);
    QFETCH(int, end);

    DataBuffer buffer;
    for (int address = 0; address < DataBuffer::Size; ++address)
        buffer[address] = quint8(m_image.at(address));
    RecordingFeedback feedback;
    const QString hexFile = m_dir.filePath(QStringLiteral("kelvra.hex"));
    QVERIFY(SaveFile(hexFile, buffer, {start, end}, feedback));

    const QString binFile = m_dir.filePath(QStringLiteral("back.bin"));
    // A binary file begins at address 0, so the data is moved down by start. Without the offset,
    // back.bin would have start extra bytes in front.
    const Run read = run(srecCat(), {hexFile, "-intel", "-offset", QStringLiteral("-0x%1").arg(start, 0, 16),
                                     "-o", binFile, "-binary"});
    QCOMPARE(read.exitCode, 0);
    // srec_cat can warn and still exit with 0, so its error output must be empty as well.
    QCOMPARE(read.errors, QByteArray());
    QFile back(binFile);
    QVERIFY(back.open(QIODevice::ReadOnly));
    // The end address is included, hence the + 1: FFFFh to FFFFh is one byte.
    QCOMPARE(back.readAll(), m_image.mid(start, end - start + 1));
}

QTEST_GUILESS_MAIN(TestHexPeers)
#include "tst_hexpeers.moc"

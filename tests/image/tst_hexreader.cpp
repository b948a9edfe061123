/*
 * Loads Intel HEX texts through LoadFile and checks what comes back: the result, the address
 * range, the status texts, the notices and the contents of the buffer. The record helpers build
 * the input, writeFile puts it into the test's folder, and the buffer and range are preset to
 * values that betray an unwanted write. A failed load keeps the bytes stored before the faulty
 * line but must leave the range alone. The last tests turn to the file itself: missing files,
 * folders, devices, names that are not UTF-8, and a FIFO fed by a second thread while the load
 * reads.
 */
#include "base/filename.h"
#include "base/hexformat.h"
#include "formats/hexreader.h"
#include "tests/image/fixturefile.h"
#include "tests/support/recordingfeedback.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// The bytes a load must leave at one place of the buffer.
struct Stored
{
    int address;
    QByteArray bytes;
};
// Lets the stored column of the load table hold a list of places.
Q_DECLARE_METATYPE(QList<Stored>)

namespace {

// What the buffer holds before each load, so that a store of FFh shows too.
constexpr quint8 before = 0x5A;
// No row expects these two addresses after a successful load, so a range that was written to by
// mistake is recognised.
const AddressRange untouchedRange{0x1111, 0x2222};

QByteArray dataRecord(int address, const QByteArray &bytes, int type = 0x00)
{
    // The detour over quint8 is needed where char is signed: the byte ABh would otherwise reach
    // buildRecord as a negative number.
    QList<int> values;
    for (const char byte : bytes)
        values.append(quint8(byte));
    return buildRecord(type, address, values).toLatin1();
}

// Sixteen consecutive characters: 'A' gives A to P, 'a' gives a to p, so the two records of a test
// cannot be confused.
QByteArray sixteen(char first)
{
    QByteArray bytes;
    for (int n = 0; n < 16; ++n)
        bytes.append(char(first + n));
    return bytes;
}

// The line end follows the last record too; a test for an unfinished last line appends its record
// outside this function.
QByteArray lines(const QList<QByteArray> &records, const QByteArray &lineEnd = "\r\n")
{
    QByteArray text;
    for (const QByteArray &record : records)
        text += record + lineEnd;
    return text;
}

} // namespace

class TestHexReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void load_data();
    void load();
    void progressAddsADotEvery16Lines();
    void unreadableFileSaysWhy_data();
    void unreadableFileSaysWhy();
    void readsEveryKindOfFile_data();
    void readsEveryKindOfFile();

private:
    QString writeFile(const QByteArray &content);
    QTemporaryDir m_dir;
};

// The name is the same each time and the old content is truncated. The table row for an empty file
// relies on this name in its message.
QString TestHexReader::writeFile(const QByteArray &content)
{
    const QString path = m_dir.filePath(QStringLiteral("in.hex"));
    writeFixture(path, content);
    return path;
}

void TestHexReader::load_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("chipEnd");
    QTest::addColumn<QString>("failure"); // the status of a failed load; empty for success
    QTest::addColumn<int>("start");       // the range after a successful load
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("notices");
    QTest::addColumn<QList<Stored>>("stored");

    const QByteArray eof = ":00000001FF";
    const QByteArray a = sixteen('A');
    const QByteArray b = sixteen('a');

    QTest::newRow("two records and the end")
        << lines({dataRecord(0x0000, a), dataRecord(0x0010, b), eof}) << 0xFFFF << ""
        << 0x0000 << 0x001F << 0 << QList<Stored>{{0x0000, a + b}};
    QTest::newRow("no end record") << lines({dataRecord(0x0100, a)}) << 0xFFFF << "" << 0x0100
                                   << 0x010F << 0 << QList<Stored>{{0x0100, a}};
    // The data is that of the row before, but the end record carries address 0000, which pulls the
    // start of the range down from 0100h. The end stays at 010Fh.
    QTest::newRow("end record's address counts")
        << lines({dataRecord(0x0100, a), eof}) << 0xFFFF << "" << 0x0000 << 0x010F << 0
        << QList<Stored>{{0x0100, a}};
    // Nothing at all is no file to load, whatever kind of file gave it.
    QTest::newRow("empty file") << QByteArray() << 0xFFFF
                                << "Cannot read " + m_dir.filePath("in.hex") + ": the file is empty"
                                << 0 << 0 << 0 << QList<Stored>{};
    // The two bytes lie at 00A0h and 00A1h; the range starts at 0000h only because of the end
    // record.
    QTest::newRow("lower case, blanks after the checksum")
        << lines({dataRecord(0x00A0, QByteArray("\xAB\xCD", 2)).toLower() + "   ", eof})
        << 0xFFFF << "" << 0x0000 << 0x00A1 << 0 << QList<Stored>{{0x00A0, "\xAB\xCD"}};
    QTest::newRow("LF line ends") << lines({dataRecord(0x0000, a), dataRecord(0x0010, b)}, "\n")
                                  << 0xFFFF << "" << 0x0000 << 0x001F << 0
                                  << QList<Stored>{{0x0000, a + b}};
    QTest::newRow("CR line ends") << lines({dataRecord(0x0000, a), dataRecord(0x0010, b)}, "\r")
                                  << 0xFFFF << "" << 0x0000 << 0x001F << 0
                                  << QList<Stored>{{0x0000, a + b}};
    QTest::newRow("last line without line end")
        << lines({dataRecord(0x0000, a)}) + dataRecord(0x0010, b) << 0xFFFF << "" << 0x0000
        << 0x001F << 0 << QList<Stored>{{0x0000, a + b}};
    // The end record does not stop the reading, so a later data record is stored and moves the end
    // of the range to 020Fh.
    QTest::newRow("lines after the end record are read")
        << lines({eof, dataRecord(0x0200, a)}) << 0xFFFF << "" << 0x0000 << 0x020F << 0
        << QList<Stored>{{0x0200, a}};

    // Extended and start address records carry no data and leave the range alone.
    QTest::newRow("extended linear address 0000")
        << lines({":020000040000FA", dataRecord(0x0100, a)}) << 0xFFFF << "" << 0x0100 << 0x010F
        << 0 << QList<Stored>{{0x0000, "\x5A\x5A"}, {0x0100, a}};
    // The two payload bytes of such a record must not be stored at its address field 0000h, so 5Ah
    // is still expected there.
    QTest::newRow("extended segment address 0000")
        << lines({":020000020000FC", dataRecord(0x0100, a)}) << 0xFFFF << "" << 0x0100 << 0x010F
        << 0 << QList<Stored>{{0x0000, "\x5A\x5A"}, {0x0100, a}};
    QTest::newRow("start addresses")
        << lines({dataRecord(0x0100, a), ":0400000300001234B3", ":0400000500001234B1"}) << 0xFFFF
        << "" << 0x0100 << 0x010F << 0 << QList<Stored>{{0x0000, "\x5A\x5A\x5A\x5A"}, {0x0100, a}};
    QTest::newRow("extended linear address 0001")
        << lines({dataRecord(0x0100, a), ":020000040001F9", dataRecord(0x0000, b)}) << 0xFFFF
        << "Line 2: Extended Linear Address 0001 is beyond FFFFh"
        << 0 << 0 << 0 << QList<Stored>{{0x0000, "\x5A"}, {0x0100, a}};
    // A segment counts in steps of 16 bytes, so 1000h stands for address 10000h, the first one
    // outside the buffer.
    QTest::newRow("extended segment address 1000")
        << lines({":020000021000EC"}) << 0xFFFF
        << "Line 1: Extended Segment Address 1000 is beyond FFFFh"
        << 0 << 0 << 0 << QList<Stored>{};
    // The right checksum is FA, as 02h + 04h + FAh is 100h. Address records go through the same
    // check as data.
    QTest::newRow("extended address, wrong checksum")
        << lines({":020000040000FB"}) << 0xFFFF << "CheckSum Error" << 0 << 0 << 0
        << QList<Stored>{};

    // The first record runs from 1FF8h to 2007h and the second lies wholly beyond the part. Both
    // are stored in full, the range is cut at 1FFFh, and there is one notice for the file, not one
    // for each record.
    QTest::newRow("beyond the part") << lines({dataRecord(0x1FF8, a), dataRecord(0x3FF0, b)})
                                     << 0x1FFF << "" << 0x1FF8 << 0x1FFF << 1
                                     << QList<Stored>{{0x1FF8, a}, {0x3FF0, b}};
    // Of the 32 bytes, 16 fit up to FFFFh and are stored; the next one would be at 10000h and ends
    // the load.
    QTest::newRow("past FFFFh") << lines({dataRecord(0xFFF0, a + b)}) << 0xFFFF
                                << "Line 1: Data beyond address FFFFh" << 0 << 0 << 0
                                << QList<Stored>{{0xFFF0, a}};

    QByteArray badChecksum = dataRecord(0x0010, b);
    // The record has no line end yet, so its last character is the low digit of the checksum. The
    // choice between 0 and 1 makes sure that the digit changes.
    badChecksum.back() = badChecksum.back() == '0' ? '1' : '0';
    QTest::newRow("checksum altered") << lines({dataRecord(0x0000, a), badChecksum}) << 0xFFFF
                                      << "CheckSum Error" << 0 << 0 << 0
                                      << QList<Stored>{{0x0000, a}};
    // The count announces 16 data bytes, but the line ends after the type, with neither data nor
    // checksum.
    QTest::newRow("line too short") << lines({":10000000"}) << 0xFFFF << "CheckSum Error" << 0
                                    << 0 << 0 << QList<Stored>{};
    // Lines after the end record are still checked, and an empty one is no record.
    QTest::newRow("empty line after the end")
        << lines({dataRecord(0x0000, a), eof, ""}) << 0xFFFF << "Invalid HEX Record" << 0 << 0
        << 0 << QList<Stored>{{0x0000, a}};
    // A line is kept only up to the longest record, 255 data bytes.
    const QByteArray longest = dataRecord(0x0000, QByteArray(255, '\x11'));
    QTest::newRow("longest record") << lines({longest}) << 0xFFFF << "" << 0x0000 << 0x00FE << 0
                                    << QList<Stored>{{0x0000, QByteArray(255, '\x11')}};
    QTest::newRow("longer than any record")
        << lines({dataRecord(0x0000, a), longest + ' '}) << 0xFFFF << "Invalid HEX Record" << 0
        << 0 << 0 << QList<Stored>{{0x0000, a}};
    QTest::newRow("no line end at all") << QByteArray(100'000, ':') << 0xFFFF
                                        << "Invalid HEX Record" << 0 << 0 << 0 << QList<Stored>{};
    QTest::newRow("no start mark") << lines({"10000000"}) << 0xFFFF << "Invalid HEX Record" << 0
                                   << 0 << 0 << QList<Stored>{};
    // "G0" and "00" weigh the same in the checksum, so only the conversion can refuse it.
    QTest::newRow("data pair not hex") << lines({":0200000012G0EC"}) << 0xFFFF
                                       << "Line 1: Invalid Hex Digits 'G0' in Data" << 0 << 0 << 0
                                       << QList<Stored>{{0x0000, "\x12\x5A"}};
    // Here, too, the checksum adds up with G counted as 0. The address is converted before the
    // data, so nothing is stored.
    QTest::newRow("address not hex") << lines({":0100G00012ED"}) << 0xFFFF
                                     << "Line 1: Invalid Hex Digits '00G0' in Address" << 0 << 0
                                     << 0 << QList<Stored>{};
}

void TestHexReader::load()
{
    QFETCH(QByteArray, content);
    QFETCH(int, chipEnd);
    QFETCH(QString, failure);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, notices);
    QFETCH(QList<Stored>, stored);

    DataBuffer buffer;
    buffer.bytes.fill(before);
    // Copied after the fill, so each address that the row does not list is expected to hold 5Ah
    // still.
    DataBuffer expected = buffer;
    for (const Stored &place : stored) {
        for (int n = 0; n < place.bytes.size(); ++n)
            expected[place.address + n] = quint8(place.bytes.at(n));
    }
    RecordingFeedback feedback;
    AddressRange range = untouchedRange;

    const bool loaded = LoadFile(writeFile(content), buffer, chipEnd, feedback, range);

    QCOMPARE(loaded, failure.isEmpty());
    if (loaded) {
        QCOMPARE(range.start, start);
        QCOMPARE(range.end, end);
    } else {
        QCOMPARE(feedback.lastStatus(), failure);
        // A caller that reuses its range after a failed load must find the old one.
        QCOMPARE(range.start, untouchedRange.start);
        QCOMPARE(range.end, untouchedRange.end);
    }
    QCOMPARE(feedback.notices.size(), notices);
    if (notices) {
        QCOMPARE(feedback.notices.first().title, QStringLiteral("KELVRA"));
        QCOMPARE(feedback.notices.first().text,
                 QStringLiteral("The Loaded File exceeds the size of Part Selected. Extra Bytes "
                                "will be discarded."));
        QCOMPARE(feedback.notices.first().icon, Feedback::Icon::Exclamation);
    }
    // Compares all addresses, for failed loads as well, since a stray write could land anywhere.
    for (int address = 0; address < DataBuffer::Size; ++address) {
        if (buffer[address] != expected[address])
            QFAIL(qPrintable(QStringLiteral("byte %1h is %2h, not %3h")
                                 .arg(address, 4, 16)
                                 .arg(buffer[address], 2, 16)
                                 .arg(expected[address], 2, 16)));
    }
}

void TestHexReader::progressAddsADotEvery16Lines()
{
    QList<QByteArray> records;
    for (int line = 1; line <= 47; ++line)
        records.append(dataRecord(line * 16, sixteen('0')));
    RecordingFeedback feedback;
    DataBuffer buffer;
    AddressRange range;

    QVERIFY(LoadFile(writeFile(lines(records)), buffer, 0xFFFF, feedback, range));

    // Lines 1 to 15 show no dot, 16 to 31 one, 32 to 47 two.
    QCOMPARE(feedback.statuses, (QStringList{"Reading Hex File", "Reading Hex File.",
                                             "Reading Hex File.."}));
}

void TestHexReader::unreadableFileSaysWhy_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("failure");

    // The path is part of the expected text, so the message must name the file as well as the
    // reason.
    QTest::newRow("missing") << m_dir.filePath("missing.hex")
                             << "Cannot read " + m_dir.filePath("missing.hex")
                                    + ": No such file or directory";
    // The text gives just the beginning, because the reason for a folder is not fixed here; the
    // test checks separately that some reason follows.
    QTest::newRow("a folder") << m_dir.path() << "Cannot read " + m_dir.path() + ": ";
}

void TestHexReader::unreadableFileSaysWhy()
{
    QFETCH(QString, path);
    QFETCH(QString, failure);

    RecordingFeedback feedback;
    DataBuffer buffer;
    AddressRange range = untouchedRange;
    QVERIFY(!LoadFile(path, buffer, 0xFFFF, feedback, range));
    QVERIFY2(feedback.lastStatus().startsWith(failure), qPrintable(feedback.lastStatus()));
    QVERIFY2(!feedback.lastStatus().endsWith(QLatin1String(": ")), "the description is missing");
    QCOMPARE(range.start, untouchedRange.start);
}

void TestHexReader::readsEveryKindOfFile_data()
{
    QTest::addColumn<QByteArray>("path"); // the name's bytes
    QTest::addColumn<QByteArray>("fifoContent"); // written into path made a FIFO, if not empty
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("failure"); // how the status of a failed load starts

    const QByteArray folder = QFile::encodeName(m_dir.path());
    const QByteArray twoRecords =
        lines({dataRecord(0x0000, sixteen('A')), dataRecord(0x0010, sixteen('a')), ":00000001FF"});
    // FFh occurs nowhere in UTF-8, and 1Bh is the escape control character. Such a name does not
    // survive a plain QString, so the file is written as plain.hex and then renamed by its bytes.
    const QByteArray notUtf8 = folder + "/in\xff\x1b.hex";
    writeFixture(QString::fromLatin1(folder + "/plain.hex"), twoRecords);
    ::rename(folder + "/plain.hex", notUtf8);

    // The size of a FIFO, a device or a pipe says nothing of what it holds.
    QTest::newRow("FIFO") << folder + "/fifo" << twoRecords << true << "";
    QTest::newRow("name not UTF-8") << notUtf8 << QByteArray() << true << "";
    // Each byte that is no printable text appears as an escape. C2h 9Bh is valid UTF-8 for a
    // control character and is still written out as two bytes.
    QTest::newRow("missing, name not UTF-8, control characters")
        << folder + "/gone\xfe\n\xc2\x9b.hex" << QByteArray() << false
        << "Cannot read " + m_dir.path() + "/gone\\xFE\\n\\xC2\\x9B.hex: No such file or directory";
    QTest::newRow("/dev/null") << QByteArray("/dev/null") << QByteArray() << false
                               << "Cannot read /dev/null: the file is empty";
    // Endless, and without a line end: refused after the length of a record.
    QTest::newRow("/dev/zero") << QByteArray("/dev/zero") << QByteArray() << false
                               << "Invalid HEX Record";
    // Random bytes can break a record in several ways, so the expected beginning is left empty and
    // matches any status.
    QTest::newRow("/dev/urandom") << QByteArray("/dev/urandom") << QByteArray() << false << "";
}

void TestHexReader::readsEveryKindOfFile()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, fifoContent);
    QFETCH(bool, loaded);
    QFETCH(QString, failure);

    // QTemporaryDir cannot remove a name that is no UTF-8.
    const auto removeAfter = qScopeGuard([&] {
        // The rows for /dev/null, /dev/zero and /dev/urandom also pass through here; the folder
        // test keeps unlink away from them.
        if (path.startsWith(QFile::encodeName(m_dir.path()) + '/'))
            ::unlink(path.constData());
    });
    // Declared outside the block because it has to outlive the load and be joined after it.
    std::thread writer;
    if (!fifoContent.isEmpty()) {
        ::unlink(path.constData());
        // mkfifo fails on an existing name, hence the unlink before it. A failure returns here,
        // before the thread starts, so no running thread is left behind.
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        // In two parts with a pause, as a slow writer gives them.
        writer = std::thread([path, fifoContent] {
            // Opening a FIFO for writing blocks until someone opens it for reading, so doing this
            // on the test's own thread would never get as far as the load.
            const int fd = ::open(path.constData(), O_WRONLY);
            // The text has 45 + 45 + 13 = 103 bytes, so the cut at 51 falls inside the second
            // record. A reader that took the pause for the end of the file would lose the rest of
            // that record.
            const qsizetype half = fifoContent.size() / 2;
            [[maybe_unused]] ssize_t written = ::write(fd, fifoContent.constData(), half);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            written = ::write(fd, fifoContent.constData() + half, fifoContent.size() - half);
            ::close(fd);
        });
    }
    RecordingFeedback feedback;
    DataBuffer buffer;
    AddressRange range = untouchedRange;
    // Goes through fromBytes because the path may hold bytes that are not UTF-8.
    const bool result = LoadFile(FileName::fromBytes(path), buffer, 0xFFFF, feedback, range);
    // Must come before the checks below: a failing QCOMPARE returns at once, and destroying a
    // thread that was not joined ends the program.
    if (writer.joinable())
        writer.join();

    QCOMPARE(result, loaded);
    if (loaded) {
        QCOMPARE(range.start, 0x0000);
        QCOMPARE(range.end, 0x001F);
        // The last byte of the second record, 'p', shows that the part after the pause arrived
        // too.
        QCOMPARE(buffer[0x001F], quint8('a' + 15));
    } else {
        QVERIFY2(feedback.lastStatus().startsWith(failure), qPrintable(feedback.lastStatus()));
        // Random bytes fail as a record, not as a file that could not be read.
        QVERIFY2(!feedback.lastStatus().contains(QLatin1String("urandom")),
                 qPrintable(feedback.lastStatus()));
        // The start stands for the whole range here; 1111h is left only if the failed load did not
        // write to it.
        QCOMPARE(range.start, untouchedRange.start);
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The class with Q_OBJECT is
// declared in a .cpp file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestHexReader)
#include "tst_hexreader.moc"

#include "base/filename.h"
#include "formats/hexreader.h"
#include "formats/hexwriter.h"
#include "tests/image/fixturefile.h"
#include "tests/support/recordingfeedback.h"

#include <QDir>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const QByteArray endRecord = ":00000001FF\r\n";
const QByteArray oldContent = "the file that was there before\r\n";

// Writes beyond this many bytes fail as on a full disk, for as long as it lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

// Everything a file of name holds, read by the name's bytes.
QByteArray bytesOf(const QByteArray &name)
{
    QByteArray content;
    const int fd = ::open(name.constData(), O_RDONLY);
    char chunk[4096];
    for (ssize_t got; fd >= 0 && (got = ::read(fd, chunk, sizeof chunk)) > 0;)
        content.append(chunk, got);
    if (fd >= 0)
        ::close(fd);
    return content;
}

struct stat statusOf(const QByteArray &name)
{
    struct stat status = {};
    ::lstat(name.constData(), &status);
    return status;
}

constexpr uid_t nobody = 65534;

} // namespace

class TestHexWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void records_data();
    void records();
    void statusCountsDotsPer256Bytes();
    void startAboveEndIsRefused();
    void failedSaveKeepsTheOldFile_data();
    void failedSaveKeepsTheOldFile();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void savedFileLoadsBack();
    void savesIntoWhatTheNameIs_data();
    void savesIntoWhatTheNameIs();
    void readOnlyFolderIsWrittenInPlace();
    void newFileTakesTheUmask_data();
    void newFileTakesTheUmask();

private:
    QTemporaryDir m_dir;
};

void TestHexWriter::records_data()
{
    QTest::addColumn<int>("address"); // one byte set before the save
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QByteArray>("file");

    const QByteArray ffs(32, 'F');
    QTest::newRow("two erased records")
        << 0 << 0xFF << 0x0000 << 0x001F
        << ":10000000" + ffs + "00\r\n:10001000" + ffs + "F0\r\n" + endRecord;
    QTest::newRow("one byte") << 0x1234 << 0x56 << 0x1234 << 0x1234
                              << ":011234005663\r\n" + endRecord;
    QTest::newRow("00h at 0000h") << 0x0000 << 0x00 << 0x0000 << 0x0000
                                  << ":0100000000FF\r\n" + endRecord;
    QTest::newRow("not aligned, remainder last")
        << 0x0015 << 0xAB << 0x0005 << 0x0018
        << ":10000500" + ffs + "FB\r\n:04001500ABFFFFFF3F\r\n" + endRecord;
    QTest::newRow("ends at FFFFh") << 0xFFFF << 0x12 << 0xFFF8 << 0xFFFF
                                   << ":08FFF800FFFFFFFFFFFFFF12F6\r\n" + endRecord;
    QTest::newRow("start just past end") << 0 << 0xFF << 0x0100 << 0x00FF << endRecord;
}

void TestHexWriter::records()
{
    QFETCH(int, address);
    QFETCH(int, value);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QByteArray, file);

    DataBuffer buffer;
    buffer[address] = quint8(value);
    RecordingFeedback feedback;
    const QString path = m_dir.filePath(QStringLiteral("out.hex"));

    QVERIFY(SaveFile(path, buffer, {start, end}, feedback));
    QCOMPARE(contentOf(path), file);
    QCOMPARE(feedback.lastStatus(), QStringLiteral("Buffer Saved OK."));
    QCOMPARE(feedback.beeps, 1);
}

void TestHexWriter::statusCountsDotsPer256Bytes()
{
    DataBuffer buffer;
    RecordingFeedback feedback;
    QVERIFY(SaveFile(m_dir.filePath(QStringLiteral("dots.hex")), buffer, {0x00F0, 0x0310}, feedback));
    QCOMPARE(feedback.statuses, (QStringList{"Saving Hex File", "Saving Hex File.",
                                             "Saving Hex File..", "Saving Hex File...",
                                             "Buffer Saved OK."}));
}

void TestHexWriter::startAboveEndIsRefused()
{
    const QString path = m_dir.filePath(QStringLiteral("kept.hex"));
    writeFixture(path, oldContent);
    DataBuffer buffer;
    RecordingFeedback feedback;

    // An empty file loads as Start FFFF, End 0000.
    QVERIFY(!SaveFile(path, buffer, {0xFFFF, 0x0000}, feedback));
    QCOMPARE(feedback.lastStatus(),
             QStringLiteral("ERROR:Start FFFF is above End 0000; nothing was saved."));
    QCOMPARE(contentOf(path), oldContent);
    QCOMPARE(feedback.beeps, 0);
}

void TestHexWriter::failedSaveKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("description");

    writeFixture(m_dir.filePath(QStringLiteral("plain")), oldContent);
    QTest::newRow("missing folder") << m_dir.filePath(QStringLiteral("nowhere/out.hex"))
                                    << "No such file or directory";
    QTest::newRow("folder is a file") << m_dir.filePath(QStringLiteral("plain/out.hex"))
                                      << "Not a directory";
    QTest::newRow("a folder") << m_dir.path() << "";
}

void TestHexWriter::failedSaveKeepsTheOldFile()
{
    QFETCH(QString, path);
    QFETCH(QString, description);

    DataBuffer buffer;
    RecordingFeedback feedback;
    QVERIFY(!SaveFile(path, buffer, {0x0000, 0x00FF}, feedback));
    QVERIFY2(feedback.lastStatus().startsWith(QStringLiteral("ERROR:Cannot write ") + path + ": "),
             qPrintable(feedback.lastStatus()));
    QVERIFY2(feedback.lastStatus().contains(description), qPrintable(feedback.lastStatus()));
    QVERIFY(!feedback.statuses.contains(QStringLiteral("Buffer Saved OK.")));
    QCOMPARE(feedback.beeps, 0);
    QCOMPARE(contentOf(m_dir.filePath(QStringLiteral("plain"))), oldContent);
}

void TestHexWriter::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<int>("end");

    // A file smaller than Qt's write buffer fails only when it is closed.
    QTest::newRow("12 KB file") << 0x0FFF;
    QTest::newRow("whole image") << 0xFFFF;
}

void TestHexWriter::fullDiskKeepsTheOldFile()
{
    QFETCH(int, end);

    const QString path = m_dir.filePath(QStringLiteral("full.hex"));
    writeFixture(path, oldContent);
    DataBuffer buffer;
    RecordingFeedback feedback;
    bool saved = true;
    {
        const FileSizeLimit limit(4096);
        saved = SaveFile(path, buffer, {0x0000, end}, feedback);
    }
    QVERIFY(!saved);
    QCOMPARE(feedback.lastStatus(),
             QStringLiteral("ERROR:Cannot write ") + path + QStringLiteral(": File too large"));
    QCOMPARE(contentOf(path), oldContent);
    QCOMPARE(QDir(m_dir.path()).entryList({"full.hex*"}, QDir::Files | QDir::Hidden),
             QStringList{"full.hex"});
}

void TestHexWriter::savedFileLoadsBack()
{
    DataBuffer saved;
    QRandomGenerator random(1234);
    for (quint8 &byte : saved.bytes)
        byte = quint8(random.bounded(256));
    const QString path = m_dir.filePath(QStringLiteral("random.hex"));
    RecordingFeedback feedback;

    for (const AddressRange range : {AddressRange{0x0000, 0xFFFF}, AddressRange{0x0123, 0x4567}}) {
        QVERIFY(SaveFile(path, saved, range, feedback));
        DataBuffer loaded;
        loaded.bytes.fill(0x00);
        AddressRange loadedRange;
        QVERIFY(LoadFile(path, loaded, 0xFFFF, feedback, loadedRange));
        for (int address = 0; address < DataBuffer::Size; ++address) {
            const bool inRange = address >= range.start && address <= range.end;
            QCOMPARE(loaded[address], inRange ? saved[address] : quint8(0x00));
        }
        // The end-of-file record's address 0000 starts every loaded range.
        QCOMPARE(loadedRange.start, 0x0000);
        QCOMPARE(loadedRange.end, range.end);
    }
}

void TestHexWriter::savesIntoWhatTheNameIs_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("failure"); // empty when the save succeeds

    const QByteArray folder = QFile::encodeName(m_dir.path());
    // Existing things that are no regular file are written into, never replaced.
    // A save that replaced one as root would replace the system's own node; a
    // copy of it in the test's folder takes that risk instead.
    const QByteArray devices = ::geteuid() == 0 ? folder : QByteArray("/dev");
    QTest::newRow("null device") << devices + "/null" << "";
    QTest::newRow("full device") << devices + "/full"
                                 << "ERROR:Cannot write " + QString::fromLocal8Bit(devices)
                                        + "/full: No space left on device";
    QTest::newRow("FIFO") << folder + "/fifo" << "";
    QTest::newRow("regular file") << folder + "/kept-mode.hex" << "";
    QTest::newRow("through a link") << folder + "/link.hex" << "";
    QTest::newRow("name not UTF-8") << folder + "/out\xff\x1b.hex" << "";
}

void TestHexWriter::savesIntoWhatTheNameIs()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, failure);

    const QByteArray folder = QFile::encodeName(m_dir.path());
    const QByteArray target = folder + "/target.hex";
    const bool root = ::geteuid() == 0;
    // Only the names in the test's folder are removed; QTemporaryDir cannot
    // remove one that is no UTF-8.
    const auto removeAfter = qScopeGuard([&] {
        if (name.startsWith(folder + '/'))
            ::unlink(name.constData());
    });
    if (name.endsWith("/kept-mode.hex")) {
        writeFixture(QString::fromLocal8Bit(name), oldContent);
        QCOMPARE(::chmod(name.constData(), 0640), 0);
        // Only root can give a file away; then the save must give it back.
        if (root)
            QCOMPARE(::chown(name.constData(), nobody, nobody), 0);
    } else if (name.endsWith("/link.hex")) {
        writeFixture(QString::fromLocal8Bit(target), oldContent);
        QCOMPARE(::symlink(target.constData(), name.constData()), 0);
    } else if (name.endsWith("/fifo")) {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    } else if (name == folder + "/null" || name == folder + "/full") {
        QCOMPARE(::mknod(name.constData(), S_IFCHR | 0666, makedev(1, name.endsWith("null") ? 3 : 7)),
                 0);
    }
    const struct stat before = statusOf(name);

    QByteArray fromFifo;
    std::thread reader;
    if (S_ISFIFO(before.st_mode))
        reader = std::thread([&] { fromFifo = bytesOf(name); });
    DataBuffer buffer;
    buffer[0x0001] = 0x42;
    RecordingFeedback feedback;
    const bool saved = SaveFile(FileName::fromBytes(name), buffer, {0x0000, 0x0001}, feedback);
    if (reader.joinable())
        reader.join();

    QCOMPARE(saved, failure.isEmpty());
    if (!saved) {
        QCOMPARE(feedback.lastStatus(), failure);
        QVERIFY(!feedback.statuses.contains(QStringLiteral("Buffer Saved OK.")));
    }
    const struct stat after = statusOf(name);
    const mode_t typeBefore = before.st_mode & S_IFMT;
    QCOMPARE(after.st_mode & S_IFMT, typeBefore ? typeBefore : S_IFREG);
    const QByteArray expected = ":02000000FF42BD\r\n" + endRecord;
    if (S_ISFIFO(before.st_mode))
        QCOMPARE(fromFifo, expected);
    if (S_ISLNK(before.st_mode))
        QCOMPARE(bytesOf(target), expected);
    if (S_ISREG(before.st_mode)) {
        QCOMPARE(bytesOf(name), expected);
        QVERIFY(after.st_ino != before.st_ino); // replaced at once, not rewritten
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
    }
    if (typeBefore == 0)
        QCOMPARE(bytesOf(name), expected);
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(".hex."),
             QStringList{}); // no temporary file is left
}

void TestHexWriter::readOnlyFolderIsWrittenInPlace()
{
    const QByteArray folder = QFile::encodeName(m_dir.path()) + "/read-only";
    const QByteArray name = folder + "/out.hex";
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    writeFixture(QString::fromLocal8Bit(name), oldContent);
    QCOMPARE(::chmod(name.constData(), 0666), 0);
    QCOMPARE(::chmod(folder.constData(), 0555), 0);
    const ino_t inode = statusOf(name).st_ino;

    // Root creates files in any folder; the save runs as nobody then.
    const bool root = ::geteuid() == 0;
    if (root)
        QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0711), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (root && (::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(2);
        DataBuffer buffer;
        RecordingFeedback feedback;
        ::_exit(SaveFile(QString::fromLocal8Bit(name), buffer, {0x0000, 0x0000}, feedback) ? 0 : 1);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    ::chmod(folder.constData(), 0755);

    QCOMPARE(status, 0);
    QCOMPARE(bytesOf(name), ":01000000FF00\r\n" + endRecord);
    QCOMPARE(statusOf(name).st_ino, inode);
    QCOMPARE(QDir(QString::fromLocal8Bit(folder)).entryList(QDir::Files | QDir::Hidden),
             QStringList{"out.hex"});
}

// A new file's mode is what any program's would be: 0666 less the umask.
void TestHexWriter::newFileTakesTheUmask_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("plain name") << QByteArray("new.hex");
    QTest::newRow("name not UTF-8") << QByteArray("new\xff.hex");
}

void TestHexWriter::newFileTakesTheUmask()
{
    QFETCH(QByteArray, file);
    const QByteArray name = QFile::encodeName(m_dir.path()) + '/' + file;
    const auto removeAfter = qScopeGuard([&] { ::unlink(name.constData()); });
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
        ::unlink(name.constData());
        const mode_t before = ::umask(mask);
        DataBuffer buffer;
        RecordingFeedback feedback;
        const bool saved = SaveFile(FileName::fromBytes(name), buffer, {0x0000, 0x0000}, feedback);
        ::umask(before);
        QVERIFY2(saved, qPrintable(feedback.lastStatus()));
        QCOMPARE(statusOf(name).st_mode & 07777, 0666 & ~mask);
        QCOMPARE(bytesOf(name), ":01000000FF00\r\n" + endRecord);
    }
}

QTEST_GUILESS_MAIN(TestHexWriter)
#include "tst_hexwriter.moc"

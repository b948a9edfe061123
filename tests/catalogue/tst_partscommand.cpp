// kelvra-cli parts, run as a new user runs it: the table, what it says on
// stderr, and the settings file afterwards.

#include "files/settingsstore.h"
#include "tests/support/cliprocess.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Runs kelvra-cli for each test and judges it by its exit code, its two output streams and what it
// leaves in the settings folder. initTestCase() points the settings to a temporary folder once,
// and init() empties that folder before each test, so no test depends on another's files.
class TestPartsCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void firstRunListsTheBuiltInParts();
    void listsAHandWrittenTable();
    void invalidTableIsKeptAsBackup();
    void fifoAsSettingsFileIsLeftAlone();
    void unicodeFileIsReadAndLeftAlone();

private:
    QString settingsFile() const { return m_configHome.filePath(QStringLiteral("Kelvra/Kelvra.conf")); }
    // A failing QVERIFY or QCOMPARE returns from this helper only: the calling test is marked as
    // failed but goes on.
    void writeSettings(const QByteArray &text) const
    {
        QFile file(settingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(text), text.size());
    }
    // A missing file gives an empty array too, so a comparison with text that is not empty also
    // proves that the file is there.
    static QByteArray content(const QString &fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir m_configHome;
};

// Compared byte for byte, padding included: each column but the last is as wide as its longest
// entry plus two blanks, so KX8-A is followed by three blanks and KX16-A by two.
const QByteArray builtInListing = "Number  Name             Family  Size   Packages  MaxFreq\n"
                                  "KX8-A   8K Flash Micro   F1      8192   PLCC QFP  40\n"
                                  "KX8-B   8K Flash Micro   F1      8192   PLCC QFP  40\n"
                                  "KX16-A  16K Flash Micro  F1      16384  PLCC QFP  40\n"
                                  "KX16-B  16K Flash Micro  F1      16384  PLCC QFP  40\n"
                                  "KX32-A  32K Flash Micro  F1      32768  PLCC QFP  40\n"
                                  "KX32-B  32K Flash Micro  F1      32768  PLCC QFP  40\n"
                                  "KX64-A  64K Flash Micro  F1      65536  PLCC QFP  40\n";

// Ends the tables written below, so that comparing the whole file also covers a section that holds
// no part.
const QByteArray ports = "[Ports]\nCom1=/dev/ttyS0\nCom2=/dev/ttyS1\nCom3=/dev/ttyUSB0\nCom4=/dev/ttyACM0\n";

void TestPartsCommand::initTestCase()
{
    // Before any settings are read here, so that this process and kelvra-cli share the store.
    qputenv("XDG_CONFIG_HOME", m_configHome.path().toUtf8());
}

void TestPartsCommand::init()
{
    // removeRecursively() succeeds on a folder that is not there, so this also works before the
    // first test. The folder is made again because writeSettings() creates only the file.
    QDir folder(m_configHome.filePath(QStringLiteral("Kelvra")));
    QVERIFY(folder.removeRecursively());
    QVERIFY(folder.mkpath(QStringLiteral(".")));
}

void TestPartsCommand::firstRunListsTheBuiltInParts()
{
    const CliRun run = runCli({QStringLiteral("parts")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.toUtf8(), builtInListing);
    QCOMPARE(run.err, QString());
    QVERIFY(!QFileInfo::exists(settingsFile() + QStringLiteral(".bak")));

    const SettingsStore store;
    // Makes sure that this process looks at the file the command wrote; the reads below would
    // prove nothing otherwise.
    QCOMPARE(store.fileName(), settingsFile());
    // The seven built-in parts take slots 1 to 7. The sections go on to 30, and slot 8 is the
    // first that holds no part.
    for (int slot = 1; slot <= 30; ++slot) {
        const QString section = QStringLiteral("Part %1").arg(slot);
        QVERIFY2(store.hasSection(QStringLiteral("Kelvra"), section), qPrintable(section));
    }
    QCOMPARE(store.read("Kelvra", "Part 7", "Number"), QStringLiteral("KX64-A"));
    QCOMPARE(store.read("Kelvra", "Part 8", "Number"), QStringLiteral("Empty"));
}

// A Name that QSettings alone would read as a list, and a semicolon in a Family.
void TestPartsCommand::listsAHandWrittenTable()
{
    // The Empty in Part 2 ends the table, so one part is listed. Only Dip is True, which leaves
    // DIP alone under Packages.
    const QByteArray stored = "[Part 1]\nNumber=KX-Test\nName=Flash Micro, rev B\nFamily=F2; new\n"
                              "Size=32768\nDip=True\nPLCC=False\nQFP=False\nMaxFreq=24\n"
                              "[Part 2]\nNumber=Empty\n"
                            + ports;
    writeSettings(stored);

    const CliRun run = runCli({QStringLiteral("parts")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.toUtf8(), QByteArray("Number   Name                Family   Size   Packages  MaxFreq\n"
                                          "KX-Test  Flash Micro, rev B  F2; new  32768  DIP       24\n"));
    QCOMPARE(run.err, QString());
    QCOMPARE(content(settingsFile()), stored);
}

void TestPartsCommand::invalidTableIsKeptAsBackup()
{
    // Size is the only bad value, and it is enough to set the whole table aside. The comment in
    // the first line has to turn up in the backup with the rest.
    const QByteArray stored = "; my parts\n[Part 1]\nNumber=KX-Test\nName=Test Micro\nFamily=F1\n"
                              "Size=12288\nDip=True\nPLCC=False\nQFP=False\nMaxFreq=24\n"
                            + ports;
    writeSettings(stored);

    const CliRun run = runCli({QStringLiteral("parts")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.toUtf8(), builtInListing);
    // A single arg() fills both places of %1, the file's name and the start of the backup's.
    QCOMPARE(run.err, QStringLiteral("The parts table in %1 is not valid (Part 1: Size \"12288\" is "
                                     "not 8192, 16384, 32768 or 65536). The built-in parts are used; "
                                     "the old file is kept as %1.bak.\n")
                          .arg(settingsFile()));
    QCOMPARE(content(settingsFile() + QStringLiteral(".bak")), stored);
    // A new store reads the file again: the built-in table has taken the old one's place.
    QCOMPARE(SettingsStore().read("Kelvra", "Part 1", "Number"), QStringLiteral("KX8-A"));
}

void TestPartsCommand::fifoAsSettingsFileIsLeftAlone()
{
    // Opening a FIFO for reading waits for a writer, so a command that simply opened its settings
    // file would hang here.
    QCOMPARE(mkfifo(QFile::encodeName(settingsFile()).constData(), 0600), 0);

    const CliRun run = runCli({QStringLiteral("parts")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.toUtf8(), builtInListing);
    QCOMPARE(run.err, QStringLiteral("The settings file %1 is not a regular file; Kelvra neither "
                                     "reads nor writes it. The built-in parts are used.\n")
                          .arg(settingsFile()));
    // Still a FIFO after the run, so no regular file was put in its place.
    struct stat status {};
    QCOMPARE(stat(QFile::encodeName(settingsFile()).constData(), &status), 0);
    QVERIFY(S_ISFIFO(status.st_mode));
    // Without QDir::System the FIFO would not be listed. As the single entry it shows that no
    // backup or temporary file was left beside it.
    QCOMPARE(QDir(m_configHome.filePath(QStringLiteral("Kelvra"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList{QStringLiteral("Kelvra.conf")});
}

// The user's table as an editor saves "Unicode": UTF-16 with a byte order mark.
void TestPartsCommand::unicodeFileIsReadAndLeftAlone()
{
    // The section names have %20 for the blank, the form QSettings itself writes, where the other
    // tests have a plain blank.
    const QString table = QStringLiteral("[Part%201]\nNumber=KX24-B\nName=Flash Micro, rev B\nFamily=F1\n"
                                         "Size=32768\nDip=True\nPLCC=False\nQFP=True\nMaxFreq=33\n\n"
                                         "[Part%202]\nNumber=Empty\n");
    // The encoder adds a byte order mark only when asked to.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray stored = utf16(table);
    writeSettings(stored);

    const CliRun run = runCli({QStringLiteral("parts")});
    QCOMPARE(run.exitCode, 0);
    // The table is valid and is listed in place of the built-in parts, although the file is one
    // Kelvra does not write.
    QCOMPARE(run.out.toUtf8(), QByteArray("Number  Name                Family  Size   Packages  MaxFreq\n"
                                          "KX24-B  Flash Micro, rev B  F1      32768  DIP QFP   33\n"));
    QCOMPARE(run.err, QStringLiteral("The settings file %1 is saved as UTF-16LE; Kelvra reads it and leaves "
                                     "it as it is, since it writes settings only as UTF-8 without a byte "
                                     "order mark.\n")
                          .arg(settingsFile()));
    QCOMPARE(content(settingsFile()), stored);
    QVERIFY(!QFileInfo::exists(settingsFile() + QStringLiteral(".bak")));
}

// A core application is enough for these tests, so they run without a display. The class is
// declared in a .cpp file, so moc's code for it is included at the end.
QTEST_GUILESS_MAIN(TestPartsCommand)
#include "tst_partscommand.moc"

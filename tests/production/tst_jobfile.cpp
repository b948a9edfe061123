// The job file: every key read as written, file names taken from the job
// file's folder, and a file with any fault refused whole, by key and reason.

#include "catalogue/partstable.h"
#include "files/settingsstore.h"
#include "production/stationjob.h"
#include "tests/image/fixturefile.h"
#include "tests/support/fifounblocker.h"

#include <QDir>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

const QByteArray goodJob = "[job]\n"
                           "name=Controller board, rev C\n"
                           "image=firmware.hex\n"
                           "part=kx16-a\n"
                           "osc=11.0592\n"
                           "ports=/dev/ttyUSB0, rfc2217://station2:3000\n"
                           "operation=program\n"
                           "erase=true\n"
                           "skip-blank=TRUE\n"
                           "log=logs/production.jsonl\n"
                           "\n"
                           "[serial]\n"
                           "file=/var/lib/line/serial.txt\n"
                           "at=3FF0\n"
                           "format=bcd\n";

// The good job with one line replaced (the key's whole line) or added to [job].
QByteArray jobWith(const QByteArray &key, const QByteArray &line)
{
    // The final newline yields an empty last element, so joining the list again gives back the
    // same ending.
    QList<QByteArray> lines = goodJob.split('\n');
    for (QByteArray &each : lines) {
        // The key has to start the line and be followed by "=", so "at" finds "at=3FF0" and not
        // "part=kx16-a". Groups are not looked at; the first match in the file is taken.
        if (each.startsWith(key + '=')) {
            // An empty replacement leaves a blank line: the key is gone, while the lines after it
            // keep their numbers.
            each = line;
            return lines.join('\n');
        }
    }
    // Index 1 is right below "[job]", so a key the good job lacks, such as baud, lands in that
    // group.
    lines.insert(1, line);
    return lines.join('\n');
}

} // namespace

// The tests follow a job through two stages: readJobFile checks the text and gives a JobFile of
// mostly strings, then stationJob turns that into a ProductionJob and loads the image. Either
// stage gives a job or an error with a status, which in these tests is 2 for a fault in what is
// written and 3 for a file that cannot be used.
class TestJobFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this once before the other tests and their data functions, so the folder, the
    // parts table and firmware.hex are ready for all of them.
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // The store gets a path in the temporary folder where nothing has been written, so the
        // parts table does not depend on the settings of whoever runs the test.
        SettingsStore store(m_folder.filePath(QStringLiteral("Kelvra.conf")));
        QVERIFY(m_parts.LoadParts(store).isEmpty());
        // An end-of-file record alone is a complete Intel HEX file. It is enough for the tests
        // that only need an image to be there, and stationJob loads it too.
        writeFixture(m_folder.filePath(QStringLiteral("firmware.hex")), ":00000001FF\n");
    }

    void readsEveryKeyAsWritten()
    {
        const QString name = writeJob(goodJob);
        // The folder of the job file counts, not the one the program runs in.
        QDir::setCurrent(QDir::rootPath());
        const JobFileReading reading = readJobFile(name, m_parts);
        // A failed check returns from the test function, so the job is dereferenced below only
        // when there is one. The same guard stands before each use of a job in this class.
        QVERIFY2(reading.job, qPrintable(reading.error));
        const JobFile &job = *reading.job;
        QCOMPARE(job.name, QStringLiteral("Controller board, rev C"));
        QCOMPARE(job.image, m_folder.filePath(QStringLiteral("firmware.hex")));
        // The file says kx16-a; the reading gives the part's number as the parts table spells it.
        QCOMPARE(job.part, QStringLiteral("KX16-A"));
        QCOMPARE(job.osc, QStringLiteral("11.0592"));
        QCOMPARE(job.ports, (QStringList{QStringLiteral("/dev/ttyUSB0"),
                                         QStringLiteral("rfc2217://station2:3000")}));
        QCOMPARE(job.operation, QStringLiteral("program"));
        QVERIFY(job.erase);
        QVERIFY(job.skipBlank);
        // A relative path is joined to the job file's folder. The folder logs does not exist
        // there, and reading the job does not mind.
        QCOMPARE(job.log, m_folder.filePath(QStringLiteral("logs/production.jsonl")));
        QVERIFY(job.serial);
        // An absolute path is kept as it is, not put under the job file's folder.
        QCOMPARE(job.serial->file, QStringLiteral("/var/lib/line/serial.txt"));
        // The address is still text at this stage; stationJob makes the number 0x3FF0 of it.
        QCOMPARE(job.serial->at, QStringLiteral("3FF0"));
        QCOMPARE(job.serial->format, QStringLiteral("bcd"));
        QVERIFY(job.serial->bytes.isEmpty());
        QVERIFY(!job.serial->reuseFailed);
    }

    // A hand-written value is its text: commas, semicolons and "#" are part of it.
    void readsValuesAsWritten_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("name");
        // QSettings' own INI reading would change the first three values: an unquoted comma makes
        // a list, a semicolon starts a comment, and "@Rect(1 2 3 4)" becomes a rectangle.
        QTest::newRow("comma without a blank") << QByteArray("name=Board,rev C") << "Board,rev C";
        QTest::newRow("semicolon and hash") << QByteArray("name=Line 4; lot #7") << "Line 4; lot #7";
        QTest::newRow("@ form") << QByteArray("name=@Rect(1 2 3 4)") << "@Rect(1 2 3 4)";
        // Blanks and tabs go on both sides of the key and of the value; the next row shows that
        // quotes protect them, and that the quotes themselves are taken off.
        QTest::newRow("blanks around") << QByteArray("name =  Line 4 \t") << "Line 4";
        QTest::newRow("quoted, with its blanks") << QByteArray("name=\" Line 4 \"") << " Line 4 ";
    }
    void readsValuesAsWritten()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, name);
        // The row's tag becomes the file name, so a tag must not contain a slash and must differ
        // from the others.
        const QString file = writeJob(jobWith("name", line), QStringLiteral("%1.ini").arg(QTest::currentDataTag()));
        const JobFileReading reading = readJobFile(file, m_parts);
        QVERIFY2(reading.job, qPrintable(reading.error));
        QCOMPARE(reading.job->name, name);
        // The ports line follows further down in the file, so this shows that an odd name did not
        // disturb the keys after it, and that ports are still split at their comma.
        QCOMPARE(reading.job->ports, (QStringList{"/dev/ttyUSB0", "rfc2217://station2:3000"}));
    }

    void leavesOutWhatIsOptional()
    {
        // Only the four keys image, part, osc and ports are given, which is the least a job can
        // have.
        const JobFileReading reading = readJobFile(
            writeJob("[job]\nimage=firmware.hex\npart=KX8-A\nosc=12\nports=/dev/ttyUSB0\n",
                     QStringLiteral("line 4.ini")),
            m_parts);
        QVERIFY2(reading.job, qPrintable(reading.error));
        QCOMPARE(reading.job->name, QStringLiteral("line 4"));
        QCOMPARE(reading.job->operation, QStringLiteral("program"));
        QVERIFY(!reading.job->erase);
        QVERIFY(reading.job->log.isEmpty());
        // A rate that is not given stays empty rather than being filled in with a default here.
        QVERIFY(reading.job->baud.isEmpty());
        QVERIFY(!reading.job->serial);
    }

    void takesSixteenPorts()
    {
        // One port to begin with and fifteen from the loop, ttyUSB1 to ttyUSB15, make the largest
        // number a job takes. The devices need not exist, since the reading does not open them.
        QByteArray sixteen = "ports=/dev/ttyUSB0";
        for (int port = 1; port < 16; ++port)
            sixteen += ", /dev/ttyUSB" + QByteArray::number(port);
        const JobFileReading reading =
            readJobFile(writeJob(jobWith("ports", sixteen), QStringLiteral("sixteen.ini")), m_parts);
        QVERIFY2(reading.job, qPrintable(reading.error));
        QCOMPARE(reading.job->ports.size(), 16);
    }

    void refusesTheWholeFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("status");
        // Holds only the beginning of the message, without the "is refused" prefix that the test
        // puts in front. A row may therefore stop where the message goes on with a list or a
        // limit.
        QTest::addColumn<QString>("error");

        // The line that held image is now misspelt, so image is missing as well. The unknown key
        // has to be the one reported, since it tells the user what went wrong.
        QTest::newRow("misspelt key") << jobWith("image", "imgae=firmware.hex") << 2
                                      << "[job] imgae: not a key of a job file; [job] takes name, image,";
        // The line comes before the first group header and so belongs to no group.
        QTest::newRow("key outside the groups") << "baud=9600\n" + goodJob << 2
                                                << "baud: outside the groups of a job file";
        QTest::newRow("unknown group") << goodJob + "[extra]\nx=1\n" << 2
                                       << "[extra]: outside the groups";
        QTest::newRow("no job group") << QByteArray("[serial]\nfile=s.txt\nat=0\n") << 2 << "[job]: missing";
        QTest::newRow("missing image") << jobWith("image", "") << 2 << "[job] image: missing; a job needs it";
        QTest::newRow("image not there") << jobWith("image", "image=gone.hex") << 3
                                         << "[job] image: cannot read " + m_folder.filePath("gone.hex");
        // "." resolves to the job file's own folder, and the message names it by its plain path,
        // without the dot.
        QTest::newRow("image a folder") << jobWith("image", "image=.") << 3 << "[job] image: " + m_folder.path()
            + " is a folder";
        // Its open would wait for a writer that may never come.
        const QString fifo = m_folder.filePath(QStringLiteral("fifo.hex"));
        // mkfifo fails when the path exists, so the check lets this table be built again in the
        // same folder.
        if (!QFileInfo::exists(fifo))
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QTest::newRow("image a FIFO") << jobWith("image", "image=fifo.hex") << 3 << "[job] image: " + fifo
            + " is not a regular file";
        QTest::newRow("unknown part") << jobWith("part", "part=KX99") << 2
                                      << "[job] part: 'KX99' is not in the parts table";
        // The message is cut before the upper limit, which belongs to the part.
        QTest::newRow("osc beyond the part")
            << jobWith("osc", "osc=50") << 2
            << "[job] osc: Fosc Frequency is Out of Range. Must be between 1 MHz and";
        QTest::newRow("no osc") << jobWith("osc", "") << 2 << "[job] osc: missing";
        QTest::newRow("odd rate") << jobWith("baud", "baud=12345") << 2
                                  << "[job] baud: '12345' is neither a standard rate nor auto";
        QTest::newRow("empty ports") << jobWith("ports", "ports=") << 2 << "[job] ports: empty";
        QTest::newRow("empty port") << jobWith("ports", "ports=/dev/ttyUSB0,,/dev/ttyUSB1") << 2
                                    << "[job] ports: an empty port between two commas";
        QTest::newRow("port twice") << jobWith("ports", "ports=/dev/ttyUSB0, /dev/ttyUSB0") << 2
                                    << "[job] ports: /dev/ttyUSB0 is named twice";
        // Both tiles would open one device, and the second find it in use by the first.
        QTest::newRow("one device, two paths")
            << jobWith("ports", "ports=/dev/ttyUSB1, /dev/ttyUSB0, /dev/../dev/ttyUSB0") << 2
            << "[job] ports: /dev/ttyUSB0 and /dev/../dev/ttyUSB0 are one device; name each port once";
        // A link can be followed only to something that exists. /dev/null is present on Unix
        // systems, while a ttyUSB device may not be plugged in where the test runs.
        const QString link = m_folder.filePath(QStringLiteral("board1"));
        if (!QFileInfo(link).isSymLink())
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), link));
        QTest::newRow("a link and its device") << jobWith("ports", "ports=/dev/null, " + link.toUtf8()) << 2
                                               << "[job] ports: /dev/null and " + link + " are one device";
        // One more than takesSixteenPorts: ttyUSB0 and sixteen from the loop, so the two tests
        // together fix the limit from both sides.
        QByteArray seventeen = "ports=/dev/ttyUSB0";
        for (int port = 1; port < 17; ++port)
            seventeen += ", /dev/ttyUSB" + QByteArray::number(port);
        QTest::newRow("17 ports") << jobWith("ports", seventeen) << 2
                                  << "[job] ports: 17 ports; a job takes 1 to 16";
        // QSettings takes the last of a key's lines, and would quietly leave out the others.
        QTest::newRow("key twice") << jobWith("part", "part=KX8-A\npart=kx16-a") << 2
                                   << "[job] part: given on lines 4 and 5; give each key once";
        QTest::newRow("key twice, in a second [job]") << goodJob + "[job]\nosc=12\n" << 2
                                                       << "[job] osc: given on lines 5 and 17";
        QTest::newRow("serial key twice") << goodJob + "at=3FF0\n" << 2
                                          << "[serial] at: given on lines 14 and 16";
        // The station names its tiles by the ports before it opens any.
        QTest::newRow("no network port") << jobWith("ports", "ports=/dev/ttyUSB0, tcp://station2:0") << 2
                                         << "[job] ports: 'tcp://station2:0' is no network port: the port number "
                                            "must be 1 to 65535, not '0'. A network port is";
        // The message must show the escape character as the text \x1B, because the raw byte would
        // make a terminal clear its screen. Naming the port twice is just a way to get it into a
        // message.
        QTest::newRow("control character in a port") << jobWith("ports", "ports=/dev/tty\x1b[2J, /dev/tty\x1b[2J") << 2
                                                     << "[job] ports: /dev/tty\\x1B[2J is named twice";
        // This row and several below put their key in place of name, which is optional, so the
        // file has no second fault. The good job names two ports, hence two labels are due.
        QTest::newRow("a label short") << jobWith("name", "labels=Fixture 1") << 2
                                       << "[job] labels: 1 labels for 2 ports; give one label per port";
        QTest::newRow("a label too many") << jobWith("name", "labels=A, B, C") << 2
                                          << "[job] labels: 3 labels for 2 ports; give one label per port";
        // "A," splits into "A" and an empty label. That is two for two ports, so the count is
        // right and only the emptiness can be the reason.
        QTest::newRow("an empty label") << jobWith("name", "labels=A,") << 2
                                        << "[job] labels: an empty label between two commas";
        QTest::newRow("a label twice") << jobWith("name", "labels=A, A") << 2 << "[job] labels: 'A' is given twice";
        // Zero cannot be written, although a job without the key ends up with a count of 0.
        QTest::newRow("count of none") << jobWith("name", "count=0") << 2 << "[job] count: '0' is not a number of boards";
        QTest::newRow("count not a number") << jobWith("name", "count=fifty") << 2
                                            << "[job] count: 'fifty' is not a number of boards";
        // lot is accepted, so the message names only the word that is not known.
        QTest::newRow("ask for what is not asked") << jobWith("name", "ask=lot, shift") << 2
                                                   << "[job] ask: 'shift' is none of lot, operator";
        QTest::newRow("confirm twice") << jobWith("name", "confirm=quit, quit") << 2
                                       << "[job] confirm: quit is named twice";
        QTest::newRow("beep not a flag") << jobWith("name", "beep=loud") << 2
                                         << "[job] beep: 'loud' is neither true nor false";
        QTest::newRow("other operation") << jobWith("operation", "operation=read") << 2
                                         << "[job] operation: 'read' is neither program nor verify";
        // Case does not matter, as skip-blank=TRUE in the good job shows, but other words for true
        // are refused.
        QTest::newRow("flag not a flag") << jobWith("erase", "erase=yes") << 2
                                         << "[job] erase: 'yes' is neither true nor false";
        // The good job keeps its erase=true, which contradicts verify; the message blames the
        // erase key, not the operation.
        QTest::newRow("verify that erases") << jobWith("operation", "operation=verify") << 2
                                            << "[job] erase: only a program job erases";
        QTest::newRow("serial without file") << jobWith("file", "") << 2 << "[serial] file: missing";
        // Addresses are bare hex digits; the 0x prefix is refused rather than skipped.
        QTest::newRow("serial at not hex") << jobWith("at", "at=0x3FF0") << 2
                                           << "[serial] at: '0x3FF0' is not an address of one to four hex digits";
        // 3FFFh is the last address of the part, so 4000h is the first one outside it.
        QTest::newRow("serial at beyond the part") << jobWith("at", "at=4000") << 2
                                                   << "[serial] at: 4000h lies beyond the end of KX16-A, 3FFFh";
        QTest::newRow("serial bytes") << jobWith("format", "bytes=0") << 2
                                      << "[serial] bytes: '0' is not a number of bytes";
        QTest::newRow("serial format") << jobWith("format", "format=hex") << 2
                                       << "[serial] format: 'hex' is none of be, le, ascii, bcd";
        // The connection string holds further "=" signs: only the first one parts the key from the
        // value. The text opens a group of its own, so whatever is appended after it belongs to
        // [line].
        const QByteArray line = "[line]\ndatabase=host=line4.example dbname=kelvra user=station7\n";
        // The message says why and does not repeat the password.
        QTest::newRow("line with a password")
            << goodJob + "[line]\ndatabase=host=line4.example user=station7 password=x9\n" << 2
            << "[line] database: holds a password, which any user of this machine could read; give it in ~/.pgpass";
        QTest::newRow("line without a database") << goodJob + "[line]\nstation=station7\n" << 2
                                                 << "[line] database: missing; a job needs it";
        QTest::newRow("misspelt line key") << goodJob + line + "staton=station7\n" << 2
                                           << "[line] staton: not a key of a job file; [line] takes database, station";
        // The counter takes the place of file in [serial], and no [line] group follows to say
        // which line's counter is meant.
        QTest::newRow("counter without a line") << jobWith("file", "counter=main") << 2
                                                << "[serial] counter: a line's counter needs the [line] group";
        // The counter has to come before the [line] text to fall into [serial], where the good
        // job's file key still stands.
        QTest::newRow("counter and file") << goodJob + "counter=main\n" + line << 2
                                          << "[serial] counter: a job takes its numbers from a file or from the "
                                             "line's counter, not both";
        QTest::newRow("misspelt serial key") << jobWith("format", "formats=be") << 2
                                             << "[serial] formats: not a key of a job file; [serial] takes file,";
    }

    void refusesTheWholeFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, status);
        QFETCH(QString, error);
        // A file of its own for each row: QSettings keeps what it read of a
        // file and may not see a change within the same second.
        const QString name = writeJob(content, QStringLiteral("%1.ini").arg(QTest::currentDataTag()));
        const JobFileReading reading = readJobFile(name, m_parts);
        QVERIFY(!reading.job);
        // The status tells a fault in the text, 2, from an image that cannot be used, 3, so it is
        // checked apart from the message.
        QCOMPARE(reading.status, status);
        QVERIFY2(reading.error.startsWith(QStringLiteral("The job file %1 is refused: ").arg(name) + error),
                 qPrintable(reading.error));
    }

    void refusesAJobFileItCannotRead()
    {
        // A FIFO: its open would wait for a writer, which nothing gives up.
        const QString fifo = m_folder.filePath(QStringLiteral("job.fifo"));
        // The FIFO gets a name of its own, apart from the image's, because here it is the job file
        // itself that must be turned away.
        if (!QFileInfo::exists(fifo))
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const FifoUnblocker unblocker(fifo);
        // A missing file, a folder and a FIFO give the same status and the same opening words.
        // What follows the name in the message is not compared.
        for (const QString &name : {m_folder.filePath(QStringLiteral("none.ini")), m_folder.path(), fifo}) {
            const JobFileReading reading = readJobFile(name, m_parts);
            QVERIFY(!reading.job);
            QCOMPARE(reading.status, 3);
            QVERIFY2(reading.error.startsWith(QStringLiteral("Cannot read the job file ") + name),
                     qPrintable(reading.error));
        }
    }

    void fillsTheStationsJob()
    {
        // One record of 16 bytes at 0010h, holding 01h to 10h, so the last byte, 10h, lies at
        // 001Fh. The sum of the record is A8h, which makes its checksum 58h.
        writeFixture(m_folder.filePath(QStringLiteral("fw16.hex")),
                     ":100010000102030405060708090A0B0C0D0E0F1058\n:00000001FF\n");
        // replace works on a copy, so goodJob stays as it is for the other tests. "bytes=2" is
        // appended and falls into [serial].
        const QByteArray content = QByteArray(goodJob).replace("firmware.hex", "fw16.hex") + "bytes=2\n";
        const JobFileReading reading = readJobFile(writeJob(content, QStringLiteral("fill.ini")), m_parts);
        QVERIFY2(reading.job, qPrintable(reading.error));
        const StationJob loaded = stationJob(*reading.job, m_parts);
        QVERIFY2(loaded.job, qPrintable(loaded.error));
        const ProductionJob &job = *loaded.job;
        QVERIFY(job.repeat);
        QCOMPARE(job.operation, JobOperation::Program);
        QCOMPARE(job.part.Number, QStringLiteral("KX16-A"));
        // The text 11.0592 becomes a whole number of MHz with the fraction dropped.
        QCOMPARE(job.osc.fosc, 11);
        QCOMPARE(job.range.start, 0); // the end-of-file record at 0000 counts, as Load has it
        // The range ends at the last loaded byte, 0010h + 16 - 1 = 001Fh, not at the end of the
        // part.
        QCOMPARE(job.range.end, 0x1F);
        QCOMPARE((*job.image)[0x1F], quint8(0x10));
        // 32 is the length of the raw digest; written as hex digits it would be 64.
        QCOMPARE(job.sha256.size(), 32);
        QCOMPARE(job.serial.at, 0x3FF0);
        QCOMPARE(job.serial.bytes, 2);
        QCOMPARE(job.serial.format, SerialFormat::Bcd);
        QCOMPARE(job.logFile, m_folder.filePath(QStringLiteral("logs/production.jsonl")));
        QVERIFY(job.labels.isEmpty());
        // 0 stands for a job whose file sets no count.
        QCOMPARE(job.count, 0);
        QVERIFY(job.lot.isEmpty() && job.operatorName.isEmpty());
        // For beep this asks whether a value is present, not whether it is false: it is an
        // optional, and a job file that does not mention it leaves it empty.
        QVERIFY(!loaded.choices.askLot && !loaded.choices.askOperator && !loaded.choices.beep);
        QVERIFY(!loaded.choices.confirmReload && !loaded.choices.confirmQuit);
    }

    // The keys of the station itself: what it shows, asks and counts.
    void fillsTheStationsChoices()
    {
        // The whole block goes in where the name line was and closes with a name of its own. All
        // of it therefore stays in [job], and the rest of the good job is unchanged.
        const QByteArray keys = "labels=Fixture 1, Fixture 2\ncount=50\nlot=L-7\noperator=Ana Ruiz\n"
                                "ask=operator\nbeep=false\nconfirm=quit\n";
        const JobFileReading reading =
            readJobFile(writeJob(jobWith("name", keys + "name=Line"), QStringLiteral("choices.ini")), m_parts);
        QVERIFY2(reading.job, qPrintable(reading.error));
        const StationJob loaded = stationJob(*reading.job, m_parts);
        QVERIFY2(loaded.job, qPrintable(loaded.error));
        QCOMPARE(loaded.job->labels, (QStringList{QStringLiteral("Fixture 1"), QStringLiteral("Fixture 2")}));
        QCOMPARE(loaded.job->count, 50);
        QCOMPARE(loaded.job->lot, QStringLiteral("L-7"));
        QCOMPARE(loaded.job->operatorName, QStringLiteral("Ana Ruiz"));
        QVERIFY(!loaded.choices.askLot);
        // The job file may both give an operator and ask for one; neither switches the other off.
        // The lot is given without being asked for.
        QVERIFY(loaded.choices.askOperator);
        // A written false is kept as a value, which sets it apart from the empty optional of a job
        // that says nothing.
        QCOMPARE(loaded.choices.beep, std::optional<bool>(false));
        QVERIFY(!loaded.choices.confirmReload);
        QVERIFY(loaded.choices.confirmQuit);
    }

    // On a line, the job's numbers come from the line's counter, and its
    // station is named as written, or by the host's name.
    void fillsTheStationsJobOnALine_data()
    {
        QTest::addColumn<QByteArray>("station");
        QTest::addColumn<QString>("named");
        QTest::newRow("station named") << QByteArray("station=station7\n") << QStringLiteral("station7");
        // The expected name is looked up when the test runs, so the row holds on whatever machine
        // it runs on.
        QTest::newRow("the host's name") << QByteArray() << QSysInfo::machineHostName();
    }
    void fillsTheStationsJobOnALine()
    {
        QFETCH(QByteArray, station);
        QFETCH(QString, named);
        // The counter replaces the file line because the two together are refused. The station row
        // comes last so that it falls into [line]; when it is empty, the group has only its
        // database.
        const QByteArray content = QByteArray(goodJob).replace("file=/var/lib/line/serial.txt", "counter=main")
            + "[line]\ndatabase=service=line4\n" + station;
        const JobFileReading reading = readJobFile(writeJob(content, QStringLiteral("line.ini")), m_parts);
        QVERIFY2(reading.job, qPrintable(reading.error));
        const StationJob loaded = stationJob(*reading.job, m_parts);
        QVERIFY2(loaded.job, qPrintable(loaded.error));
        QCOMPARE(loaded.job->line.conninfo, QStringLiteral("service=line4"));
        QCOMPARE(loaded.job->line.station, named);
        QCOMPARE(loaded.job->serial.counter, QStringLiteral("main"));
        // With a counter there is no serial file, and the field stays empty.
        QVERIFY(loaded.job->serial.file.isEmpty());
    }

    void refusesAnImageThatDoesNotLoad()
    {
        // G is not a hex digit. The file exists and is a regular one, so the fault shows only when
        // the content is loaded.
        writeFixture(m_folder.filePath(QStringLiteral("bad.hex")), ":10000000GG\n");
        const JobFileReading reading = readJobFile(
            writeJob(jobWith("image", "image=bad.hex"), QStringLiteral("bad.ini")), m_parts);
        // The first stage has to accept this job, since it does not parse the image. The refusal
        // comes from stationJob, with the same opening words as a refusal of the text.
        QVERIFY2(reading.job, qPrintable(reading.error));
        const StationJob loaded = stationJob(*reading.job, m_parts);
        QVERIFY(!loaded.job);
        QCOMPARE(loaded.status, 3);
        QVERIFY2(loaded.error.startsWith(QStringLiteral("The job file %1 is refused: [job] image: ")
                                             .arg(m_folder.filePath(QStringLiteral("bad.ini")))),
                 qPrintable(loaded.error));
    }

private:
    // Writes into the folder that holds firmware.hex, so relative names in the content find their
    // files, and returns the full path that the error messages are compared with. A name used
    // before is overwritten.
    QString writeJob(const QByteArray &content, const QString &name = QStringLiteral("job.ini"))
    {
        const QString path = m_folder.filePath(name);
        writeFixture(path, content);
        return path;
    }

    // Removed with all its files when the test object is destroyed.
    QTemporaryDir m_folder;
    PartsTable m_parts;
};

// Runs the tests with a QCoreApplication and no GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestJobFile)
#include "tst_jobfile.moc"

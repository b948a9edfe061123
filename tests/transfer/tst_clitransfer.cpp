/*
 * Runs kelvra-cli against a Simulator and judges it by exit code, stderr, stdout and the files it
 * leaves. Each _data slot fills a table that Qt Test feeds row by row to the slot of the same
 * name. A Simulator is made for each test or row, so its flash and its log of received commands
 * start anew, while the temporary directory is shared by the whole run. In the tables, exit code 1
 * goes with a failed operation on the part, 2 with bad arguments and 3 with unusable input or
 * output.
 */
#include "formats/hexwriter.h"
#include "sim/simulator.h"
#include "tests/support/cliprocess.h"
#include "tests/support/recordingfeedback.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// program, read, verify and blank of kelvra-cli against a simulated part on
// a pty, as a user runs them.
class CliTransferTest : public QObject
{
    Q_OBJECT

private:
    // The options every run takes, for the part behind simulator.
    QStringList options(const Simulator &simulator) const
    {
        // refused() keeps the first four entries to get a run without --part, so that option and
        // its value must stay last.
        return {"--port", simulator.portName(), "--osc", "11.0592", "--part", "KX64-A"};
    }
    // The bytes value + address over first..last.
    static QByteArray pattern(int first, int last, quint8 value)
    {
        QByteArray bytes;
        // last is inclusive. The sum is cut to its low byte: with value 30h, address 00CFh gives
        // FFh and 00D0h gives 00h.
        for (int address = first; address <= last; ++address)
            bytes.append(char(value + address));
        return bytes;
    }
    // An Intel HEX file of pattern(), written as the Save command writes.
    QString hexFile(const QString &name, int first, int last, quint8 value)
    {
        DataBuffer buffer;
        const QByteArray bytes = pattern(first, last, value);
        std::copy(bytes.begin(), bytes.end(), buffer.bytes.begin() + first);
        RecordingFeedback feedback;
        const QString path = dir.filePath(name);
        // QVERIFY returns without a value, which a function returning QString cannot do, so a
        // failed save ends the program instead.
        if (!SaveFile(path, buffer, {first, last}, feedback))
            qFatal("could not write %s", qPrintable(path));
        return path;
    }

    // Lives as long as the test object, so files stay from one test or row to the next. A test
    // that needs a name to be free must remove it first, as inputOfEveryKind() does with its FIFO.
    QTemporaryDir dir;

private Q_SLOTS:
    void programReadBackAndBlankCheck();
    void programOverOldData_data();
    void programOverOldData();
    void refused_data();
    void refused();
    void quietVerifyNamesTheDifference();
    void partsBytesArePrintedEscaped_data();
    void partsBytesArePrintedEscaped();
    void inputOfEveryKind_data();
    void inputOfEveryKind();
    void outputOfEveryKind_data();
    void outputOfEveryKind();
};

void CliTransferTest::programReadBackAndBlankCheck()
{
    // One Simulator serves the four runs, and each builds on the flash left before it: program
    // fills 0000h to 0123h, read fetches that, and blank checks from 0000h and then from 0124h.
    Simulator simulator;
    const QString image = hexFile(QStringLiteral("image.hex"), 0x0000, 0x0123, 0x30);

    CliRun run = runCli(options(simulator) + QStringList{"program", image});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains("Flash Programming Successful.\n"), qPrintable(run.err));
    QVERIFY2(run.err.endsWith("Flash Verified OK.\n"), qPrintable(run.err));

    const QString back = dir.filePath(QStringLiteral("back.hex"));
    run = runCli(options(simulator) + QStringList{"read", "-o", back, "--end", "0123"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(fileContents(back), fileContents(image));

    run = runCli(options(simulator) + QStringList{"blank"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.endsWith("Part Not Erased at 0000h\n"), qPrintable(run.err));
    run = runCli(options(simulator) + QStringList{"blank", "--start", "0124"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.endsWith("The Selected Range is Blank.\n"), qPrintable(run.err));
}

void CliTransferTest::programOverOldData_data()
{
    QTest::addColumn<bool>("erase");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stderrHas");

    // Programming can only clear bits. The image has 5Ah + 10h = 6Ah at 0010h, the part holds 00h
    // there and keeps it, so the verify after programming stops at this address.
    QTest::newRow("without erase the old bits stay clear")
        << false << 1 << "Failed at: 0010h   Buffer=6Ah   FLASH=00h\n";
    QTest::newRow("--erase first erases block 0")
        << true << 0 << "This Erase Operation may take up to ";
}

void CliTransferTest::programOverOldData()
{
    QFETCH(bool, erase);
    QFETCH(int, exitCode);
    QFETCH(QString, stderrHas);

    Simulator simulator;
    simulator.setFlash(0x0010, QByteArray(16, '\0'));
    const QString image = hexFile(QStringLiteral("image.hex"), 0x0000, 0x003F, 0x5A);

    QStringList arguments = options(simulator) + QStringList{"program", image};
    if (erase)
        arguments << "--erase";
    const CliRun run = runCli(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(stderrHas), qPrintable(run.err));
    // The erase record is of type 03 with the data bytes 01 and 00; 02 + 03 + 01 = 06 gives the
    // checksum FAh. The next check counts records by their common start, so a second one with
    // other data would show too.
    QCOMPARE(simulator.receivedCommands().contains(":020000030100FA"), erase);
    QCOMPARE(simulator.receivedCommands().filter(":02000003").size(), erase ? 1 : 0);
}

void CliTransferTest::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("withPart");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stderrHas");

    // refused() turns each argument ending in .hex into a path in the temporary directory. It
    // creates empty.hex and bad.hex there, but neither none.hex nor the directory nowhere.
    const QString empty = QStringLiteral("empty.hex");
    const QString nothing = QStringLiteral("empty.hex: the file is empty\n");
    QTest::newRow("empty file") << QStringList{"program", empty} << true << 3 << nothing;
    QTest::newRow("empty file, nothing erased")
        << QStringList{"program", empty, "--erase"} << true << 3 << nothing;
    // With a range of its own, an empty input would verify an erased part.
    QTest::newRow("empty stdin, range given")
        << QStringList{"verify", "-", "--start", "0000", "--end", "00FF"} << true << 3
        << "Cannot read standard input: the file is empty\n";
    QTest::newRow("output that cannot be written")
        << QStringList{"read", "-o", "nowhere/out.hex"} << true << 3
        << "nowhere/out.hex: No such file or directory\n";
    QTest::newRow("bad checksum")
        << QStringList{"verify", "bad.hex"} << true << 3 << "CheckSum Error\n";
    QTest::newRow("missing file") << QStringList{"verify", "none.hex"} << true << 3 << "none.hex";
    QTest::newRow("two files")
        << QStringList{"program", empty, empty} << true << 2 << "Unexpected argument";
    QTest::newRow("read without -o") << QStringList{"read"} << true << 2 << "read needs -o FILE.";
    QTest::newRow("no part")
        << QStringList{"blank"} << false << 2 << "This command needs --part NUMBER.";
    QTest::newRow("inverted range")
        << QStringList{"blank", "--start", "0100", "--end", "00FF"} << true << 2
        << "End Address is Out of Range of Chip.";
}

void CliTransferTest::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, withPart);
    QFETCH(int, exitCode);
    QFETCH(QString, stderrHas);

    QFile(dir.filePath(QStringLiteral("empty.hex"))).open(QIODevice::WriteOnly);
    QFile bad(dir.filePath(QStringLiteral("bad.hex")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // The bytes 01, 00, 00, 00 and 55 add up to 56h, so the right checksum is AAh; AB spoils only
    // the checksum, not the form of the record.
    bad.write(":0100000055AB\r\n:00000001FF\r\n");
    bad.close();
    for (QString &argument : arguments) {
        if (argument.endsWith(QLatin1String(".hex")))
            argument = dir.filePath(argument);
    }

    Simulator simulator;
    QStringList all = options(simulator);
    if (!withPart)
        all = all.mid(0, 4);
    const CliRun run = runCli(all + arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(stderrHas), qPrintable(run.err));
    QCOMPARE(simulator.receivedCommands(), QStringList{}); // the part heard nothing
}

void CliTransferTest::quietVerifyNamesTheDifference()
{
    Simulator simulator;
    // A single byte: 55h + 0200h is 0255h, cut to 55h. The part is erased and holds FFh there.
    const QString image = hexFile(QStringLiteral("one.hex"), 0x0200, 0x0200, 0x55);

    const CliRun run = runCli(options(simulator) + QStringList{"-q", "verify", image});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QStringLiteral("Failed at: 0200h   Buffer=55h   FLASH=FFh\n"));
}

void CliTransferTest::partsBytesArePrintedEscaped_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("lastLine");

    // The 32 digits are one display line of 16 erased bytes. The doubled backslashes are real
    // backslashes in the output: the part's CR and LF must appear as plain text.
    QTest::newRow("display line") << "bad-display-line" << QStringList{"read", "-o", "unread.hex"}
                                  << "Error Reading Flash.0000?" + QString(32, QLatin1Char('F'))
            + "\\r\\n";
    QTest::newRow("noise for an echo")
        << "noise-at=1" << QStringList{"info"}
        << QStringLiteral("Invalid Echo(1)->\\x1B[2J\\x07\\xFF#\\r\\n\\x1B[2J");
}

void CliTransferTest::partsBytesArePrintedEscaped()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, command);
    QFETCH(QString, lastLine);

    // A part that sends line ends and escape sequences cannot drive the terminal.
    Simulator simulator({.faults = {fault}});
    const QString output = dir.filePath(QStringLiteral("unread.hex"));
    command.replaceInStrings(QStringLiteral("unread.hex"), output);
    const CliRun run = runCli(options(simulator) + command);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.endsWith(lastLine + QLatin1Char('\n')), qPrintable(run.err));
    const bool onlyPrintable = std::all_of(run.err.begin(), run.err.end(), [](QChar c) {
        return c == QLatin1Char('\n') || (c >= QLatin1Char(' ') && c <= QLatin1Char('~'));
    });
    QVERIFY2(onlyPrintable, qPrintable(run.err));
    QVERIFY(!QFile::exists(output)); // a failed read writes nothing
}

void CliTransferTest::inputOfEveryKind_data()
{
    QTest::addColumn<QString>("script"); // bash, with $CLI the program and its options
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stderrEnd");

    const QString verified = QStringLiteral("Flash Verified OK.\n");
    // A pipeline returns the status of its last command, here $CLI and not cat. $CLI stays
    // unquoted so that bash splits it into the program and its options.
    QTest::newRow("- from a pipe") << "cat \"$IMAGE\" | $CLI program -" << 0 << verified;
    QTest::newRow("/dev/stdin from a pipe") << "cat \"$IMAGE\" | $CLI program /dev/stdin" << 0
                                            << verified;
    // Opening a FIFO for writing blocks until a reader opens it, so cat must run in the background
    // or the CLI would never start.
    QTest::newRow("FIFO") << "mkfifo \"$DIR/fifo\" && { cat \"$IMAGE\" > \"$DIR/fifo\" & "
                             "$CLI program \"$DIR/fifo\"; }"
                          << 0 << verified;
    // Read whole, the file's data differs from the erased part.
    QTest::newRow("process substitution, range given")
        << "$CLI verify --start 0000 --end 0123 <(cat \"$IMAGE\")" << 1
        << "Failed at: 0000h   Buffer=30h   FLASH=FFh\n";
    QTest::newRow("nothing from a pipe") << "true | $CLI program -" << 3
                                         << "Cannot read standard input: the file is empty\n";
    // The device has no end, so this row can finish with code 3 only if the CLI stops reading at
    // invalid input.
    QTest::newRow("random bytes") << "$CLI verify /dev/urandom" << 3 << "";
}

void CliTransferTest::inputOfEveryKind()
{
    QFETCH(QString, script);
    QFETCH(int, exitCode);
    QFETCH(QString, stderrEnd);

    Simulator simulator;
    const QString image = hexFile(QStringLiteral("image.hex"), 0x0000, 0x0123, 0x30);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The words are joined with blanks for bash to split again, so neither the program path nor an
    // option may contain one.
    environment.insert("CLI", (QStringList{builtProgram("kelvra-cli")} + options(simulator)).join(' '));
    environment.insert("IMAGE", image);
    environment.insert("DIR", dir.path());
    QFile::remove(dir.filePath(QStringLiteral("fifo")));

    const CliRun run = runProgram("bash", {"-c", script}, environment);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.endsWith(stderrEnd), qPrintable(run.err));
    // 124h bytes are 0000h to 0123h, the whole image. With exit code 3 the input must have been
    // turned down before the first command to the part.
    if (exitCode == 0)
        QCOMPARE(simulator.flash().left(0x124), pattern(0x0000, 0x0123, 0x30));
    if (exitCode == 3)
        QCOMPARE(simulator.receivedCommands(), QStringList{});
}

void CliTransferTest::outputOfEveryKind_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stderrEnd");

    // As root, a copy of the node: a read that replaced it must not replace the system's.
    const QString devices = ::geteuid() == 0 ? dir.path() : QStringLiteral("/dev");
    QTest::newRow("null device") << devices + "/null" << 0 << "Buffer Saved OK.\n";
    QTest::newRow("full device") << devices + "/full" << 3
                                 << "ERROR:Cannot write " + devices
                                        + "/full: No space left on device\n";
    QTest::newRow("stdout") << "-" << 0 << "Buffer Saved OK.\n";
}

void CliTransferTest::outputOfEveryKind()
{
    QFETCH(QString, output);
    QFETCH(int, exitCode);
    QFETCH(QString, stderrEnd);

    const QByteArray node = QFile::encodeName(output);
    // True only for the rows made as root. mknod() fails on an existing name, hence the unlink()
    // first; that one may fail when there is nothing to remove.
    if (output.startsWith(dir.path())) {
        ::unlink(node.constData());
        // On Linux, major 1 with minor 3 is the null device and with minor 7 the full one.
        QCOMPARE(::mknod(node.constData(), S_IFCHR | 0666,
                         makedev(1, output.endsWith("null") ? 3 : 7)),
                 0);
    }
    Simulator simulator;
    simulator.setFlash(0x0000, "\x12\x34");

    const CliRun run = runCli(options(simulator) + QStringList{"read", "--end", "0001", "-o", output});
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.endsWith(stderrEnd), qPrintable(run.err));
    // The data goes to stdout and the messages to stderr, so the output can be piped on. 02 + 12 +
    // 34 = 48h gives the record's checksum B8h.
    QCOMPARE(run.out, output == "-" ? QStringLiteral(":020000001234B8\r\n:00000001FF\r\n") : "");
    if (output != "-") {
        // The target must still be a character device: a save that renamed a new file over it
        // would leave a regular file in its place.
        struct stat status = {};
        QCOMPARE(::stat(node.constData(), &status), 0);
        QVERIFY(S_ISCHR(status.st_mode));
    }
}

QTEST_GUILESS_MAIN(CliTransferTest)
#include "tst_clitransfer.moc"

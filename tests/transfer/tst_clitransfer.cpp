#include "image/hexwriter.h"
#include "sim/simulator.h"
#include "tests/support/cliprocess.h"
#include "tests/support/recordingfeedback.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
        return {"--port", simulator.portName(), "--osc", "11.0592", "--part", "KX64-A"};
    }
    // An Intel HEX file of value over first..last, written as the Save command writes.
    QString hexFile(const QString &name, int first, int last, quint8 value)
    {
        DataBuffer buffer;
        for (int address = first; address <= last; ++address)
            buffer[address] = quint8(value + address);
        RecordingFeedback feedback;
        const QString path = dir.filePath(name);
        if (!SaveFile(path, buffer, {first, last}, feedback))
            qFatal("could not write %s", qPrintable(path));
        return path;
    }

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
};

void CliTransferTest::programReadBackAndBlankCheck()
{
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
    QCOMPARE(simulator.receivedCommands().contains(":020000030100FA"), erase);
    QCOMPARE(simulator.receivedCommands().filter(":02000003").size(), erase ? 1 : 0);
}

void CliTransferTest::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("withPart");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stderrHas");

    const QString empty = QStringLiteral("empty.hex");
    const QString nothing =
        QStringLiteral("Nothing to Program: Start Address FFFFh is above End Address 0000h.\n");
    QTest::newRow("empty file") << QStringList{"program", empty} << true << 1 << nothing;
    QTest::newRow("empty file, nothing erased")
        << QStringList{"program", empty, "--erase"} << true << 1 << nothing;
    QTest::newRow("bad checksum")
        << QStringList{"verify", "bad.hex"} << true << 3 << "CheckSum Error\n";
    QTest::newRow("missing file") << QStringList{"verify", "none.hex"} << true << 3 << "none.hex";
    QTest::newRow("two files")
        << QStringList{"program", empty, empty} << true << 2 << "program needs one FILE.";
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

QTEST_GUILESS_MAIN(CliTransferTest)
#include "tst_clitransfer.moc"

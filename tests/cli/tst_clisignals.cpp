#include "formats/hexwriter.h"
#include "sim/simulator.h"
#include "tests/support/cliprocess.h"
#include "tests/support/cliundersignal.h"
#include "tests/support/jsonlines.h"
#include "tests/support/portlock.h"
#include "tests/support/recordingfeedback.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString writeImage(const QString &path, int last)
{
    DataBuffer buffer; // erased: FFh everywhere, as the simulated part starts
    RecordingFeedback feedback;
    if (!SaveFile(path, buffer, {0, last}, feedback))
        qFatal("could not write %s", qPrintable(path));
    return path;
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// SIGINT, SIGTERM and SIGHUP end every kelvra-cli command through its own way
// out: its failure text, "Interrupted.", 128 + the signal as exit status, the
// port and its lock released, and the part ready for the next command.
class CliSignalsTest : public QObject
{
    Q_OBJECT

private:
    QStringList portOptions(const Simulator &simulator) const
    {
        return {"--port", simulator.portName(), "--osc", "11.0592", "--part", "KX64-A"};
    }

    QTemporaryDir dir;

private Q_SLOTS:
    // A FIFO that kelvra-cli stops reading must fail the write, not end the test.
    void initTestCase() { std::signal(SIGPIPE, SIG_IGN); }
    void signalEndsTheOperation_data();
    void signalEndsTheOperation();
    void protectionWriteNeverLeavesTheSettingsErased_data();
    void protectionWriteNeverLeavesTheSettingsErased();
    void signalWhileTheFileLoads_data();
    void signalWhileTheFileLoads();
    void fifoWithoutItsOtherEnd_data();
    void fifoWithoutItsOtherEnd();
    void signalDuringTheQuestion();
};

void CliSignalsTest::signalEndsTheOperation_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<bool>("pace");
    QTest::addColumn<double>("eraseSeconds");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("cue");
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("lastTexts");

    const QString image = QStringLiteral("image.hex");
    QTest::newRow("read, SIGINT") << QStringList{"read", "-o", "back.hex"} << true << 0.0
                                  << QStringList{} << "Reading Flash" << SIGINT << 130
                                  << "Timeout Reading Flash\nInterrupted.\n";
    QTest::newRow("program, SIGTERM") << QStringList{"program", image} << true << 0.0
                                      << QStringList{} << "Programming Flash" << SIGTERM << 143
                                      << "Comm Timeout\nInterrupted.\n";
    QTest::newRow("verify, SIGHUP") << QStringList{"verify", image} << true << 0.0
                                    << QStringList{} << "Verifying Flash" << SIGHUP << 129
                                    << "Timeout Verifying Flash\nInterrupted.\n";
    QTest::newRow("erase, SIGINT") << QStringList{"erase", "0", "1"} << false << 2.0
                                   << QStringList{} << "Erasing Block 0." << SIGINT << 130
                                   << "Erasing Block 0.\nBlock 0 Erase Failed.\nInterrupted.\n";
    QTest::newRow("info of a silent part, SIGTERM")
        << QStringList{"info"} << false << 0.0 << QStringList{"silent"} << "Initializing Device..."
        << SIGTERM << 143 << "Comm Timeout. No Response from Part.\nInterrupted.\n";
}

void CliSignalsTest::signalEndsTheOperation()
{
    QFETCH(QStringList, command);
    QFETCH(bool, pace);
    QFETCH(double, eraseSeconds);
    QFETCH(QStringList, faults);
    QFETCH(QString, cue);
    QFETCH(int, signal);
    QFETCH(int, exitCode);
    QFETCH(QString, lastTexts);

    writeImage(dir.filePath(QStringLiteral("image.hex")), 0x0FFF);
    for (QString &argument : command) {
        if (argument.endsWith(QLatin1String(".hex")))
            argument = dir.filePath(argument);
    }
    const QString output = dir.filePath(QStringLiteral("back.hex"));
    QFile::remove(output);
    const QString log = dir.filePath(QStringLiteral("signal.jsonl"));
    QFile::remove(log);

    Simulator simulator({.pace = pace, .faults = faults, .eraseSeconds = eraseSeconds});
    CliUnderSignal cli(portOptions(simulator) + QStringList{"--log", log} + command);
    QVERIFY2(cli.waitFor(cue), qPrintable(cli.err()));
    QVERIFY(lockFileExists(simulator.portName()));
    cli.send(signal);
    QCOMPARE(cli.finish(), exitCode);
    QVERIFY2(cli.err().endsWith(lastTexts), qPrintable(cli.err()));
    QVERIFY(!lockFileExists(simulator.portName()));
    QVERIFY(!QFileInfo::exists(output)); // an interrupted read saves nothing
    // The log does not take the failure that the stop left for the part's.
    const QList<QJsonObject> logged = jsonLines(log);
    QCOMPARE(logged.size(), 1);
    // It names the step the signal cut short, not what the part said after it.
    QString step = cue;
    while (step.endsWith(QLatin1Char('.')))
        step.chop(1);
    QCOMPARE(logged.first().value("result").toString(),
             QStringLiteral("Stopped by the operator before the job ended (last step: %1)").arg(step));
    QCOMPARE(logged.first().value("exit_status").toInt(), exitCode);

    // The port and the part are free for the next command at once, except
    // that a part that is erasing hears nothing until its erase is done.
    QTest::qWait(int(eraseSeconds * 1000));
    simulator.setFaults({});
    const CliRun next = runCli(portOptions(simulator) + QStringList{"info"});
    QVERIFY2(next.exitCode == 0, qPrintable(next.err));
}

void CliSignalsTest::protectionWriteNeverLeavesTheSettingsErased_data()
{
    QTest::addColumn<QList<int>>("signals");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("SIGTERM") << QList<int>{SIGTERM} << 143;
    QTest::newRow("Ctrl-C twice") << QList<int>{SIGINT, SIGINT} << 130;
}

// Stopped during the erase of the status byte and boot vector, the write
// still programs both; only the security bit after them is left out.
void CliSignalsTest::protectionWriteNeverLeavesTheSettingsErased()
{
    QFETCH(QList<int>, signals);
    QFETCH(int, exitCode);

    Simulator simulator({.eraseSeconds = 1.5});
    simulator.setProtection(0xFF, 0x11, 0x22);
    CliUnderSignal cli(portOptions(simulator)
                       + QStringList{"protect", "--write", "--status", "5A", "--vector", "FC",
                                     "--bits", "1", "--yes"});
    QVERIFY2(cli.waitFor(QStringLiteral("Erasing Status/Boot Vector. Please Wait...")),
             qPrintable(cli.err()));
    for (const int signal : signals) {
        cli.send(signal);
        QTest::qWait(300);
    }
    QCOMPARE(cli.finish(), exitCode);
    const QString finishing =
        QStringLiteral("Finishing the status byte and boot vector; they must not be left erased.\n");
    QCOMPARE(cli.err().count(finishing), signals.size());
    QVERIFY2(cli.err().endsWith(QStringLiteral("Boot Vector Programmed OK.\nInterrupted.\n")),
             qPrintable(cli.err()));
    QCOMPARE(simulator.statusByte(), quint8(0x5A));
    QCOMPARE(simulator.bootVector(), quint8(0xFC));
    QCOMPARE(simulator.securityByte(), quint8(0xFF));
    QVERIFY(!lockFileExists(simulator.portName()));
}

void CliSignalsTest::signalWhileTheFileLoads_data()
{
    QTest::addColumn<bool>("writerFinishes");
    QTest::addColumn<QList<int>>("signals");

    // The read from the FIFO waits in the event loop: the first signal ends
    // it, whether or not the rest of the file comes after it.
    QTest::newRow("the file comes in whole") << true << QList<int>{SIGINT};
    QTest::newRow("the writer stalls, Ctrl-C") << false << QList<int>{SIGINT};
}

// A signal before the operation starts: nothing reaches the part.
void CliSignalsTest::signalWhileTheFileLoads()
{
    QFETCH(bool, writerFinishes);
    QFETCH(QList<int>, signals);

    const QByteArray image = fileContents(writeImage(dir.filePath(QStringLiteral("whole.hex")), 0x0FFF));
    const QString fifo = dir.filePath(QStringLiteral("image.fifo"));
    QFile::remove(fifo);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    Simulator simulator;
    CliUnderSignal cli(portOptions(simulator) + QStringList{"program", fifo});
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
    QVERIFY(writer >= 0);
    const qsizetype half = image.size() / 2;
    QCOMPARE(::write(writer, image.constData(), size_t(half)), ssize_t(half));
    QVERIFY2(cli.waitFor(QStringLiteral("Reading Hex File")), qPrintable(cli.err()));
    for (const int signal : signals) {
        cli.send(signal);
        QTest::qWait(200);
    }
    // The signal may have closed the FIFO already: the rest then finds no reader.
    if (writerFinishes)
        (void)::write(writer, image.constData() + half, size_t(image.size() - half));
    ::close(writer);

    QCOMPARE(cli.finish(), 130);
    QVERIFY2(cli.err().endsWith(QStringLiteral("Interrupted.\n")), qPrintable(cli.err()));
    QVERIFY2(!cli.err().contains(QStringLiteral("Init OK")), qPrintable(cli.err()));
    QCOMPARE(simulator.receivedCommands(), QStringList{});
    // Even a lock left by the second signal's quick end does not hold the port.
    const CliRun next = runCli(portOptions(simulator) + QStringList{"info"});
    QVERIFY2(next.exitCode == 0, qPrintable(next.err));
}

void CliSignalsTest::fifoWithoutItsOtherEnd_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("waitingText");
    QTest::addColumn<int>("signal"); // 0: the other end comes after a second
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("texts"); // FIFO stands for the FIFO's path

    const QString fifo = QStringLiteral("image.fifo");
    QTest::newRow("program, nobody writes, SIGTERM")
        << QStringList{"program", fifo} << "to be written; Ctrl-C gives up." << SIGTERM << 143
        << "Cannot read FIFO: the wait was given up\nInterrupted.\n";
    QTest::newRow("read -o, nobody reads, SIGINT")
        << QStringList{"read", "--end", "0FFF", "-o", fifo} << "to be read; Ctrl-C gives up." << SIGINT
        << 130 << "ERROR:Cannot write FIFO: the wait was given up\nInterrupted.\n";
    // Standard input is not opened, but a read of it waits just the same.
    QTest::newRow("program -, nothing on standard input, SIGINT")
        << QStringList{"program", "-"} << "to be written; Ctrl-C gives up." << SIGINT << 130
        << "Cannot read standard input: the wait was given up\nInterrupted.\n";
    QTest::newRow("program, the writer comes later")
        << QStringList{"program", fifo} << "to be written; Ctrl-C gives up." << 0 << 0 << "File Loaded OK\n";
    QTest::newRow("read -o, the reader comes later")
        << QStringList{"read", "--end", "0FFF", "-o", fifo} << "to be read; Ctrl-C gives up." << 0 << 0
        << "Buffer Saved OK.\n";
}

// A FIFO whose other end nobody opened, or a standard input with nothing in
// it, waits in the event loop: the command says once what it waits for, and
// the first signal gives the wait up.
void CliSignalsTest::fifoWithoutItsOtherEnd()
{
    QFETCH(QStringList, command);
    QFETCH(QString, waitingText);
    QFETCH(int, signal);
    QFETCH(int, exitCode);
    QFETCH(QString, texts);

    const QByteArray image = fileContents(writeImage(dir.filePath(QStringLiteral("whole.hex")), 0x0FFF));
    const QString fifo = dir.filePath(QStringLiteral("image.fifo"));
    QFile::remove(fifo);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const bool fromStandardInput = command.last() == QLatin1String("-");
    if (!fromStandardInput)
        command.replace(command.size() - 1, fifo);
    const bool loads = command.first() == QLatin1String("program");

    Simulator simulator;
    CliUnderSignal cli(portOptions(simulator) + command, QProcessEnvironment::systemEnvironment(),
                       fromStandardInput ? CliUnderSignal::Input::Silent : CliUnderSignal::Input::Closed);
    const QString waiting = QStringLiteral("Waiting for %1 %2\n")
                                .arg(fromStandardInput ? QStringLiteral("standard input") : fifo, waitingText);
    QVERIFY2(cli.waitFor(waiting), qPrintable(cli.err()));
    QByteArray readBack;
    if (signal != 0) {
        cli.send(signal);
    } else {
        QTest::qWait(1000);
        const int end = ::open(QFile::encodeName(fifo).constData(), loads ? O_WRONLY : O_RDONLY);
        QVERIFY(end >= 0);
        if (loads) {
            QCOMPARE(::write(end, image.constData(), size_t(image.size())), ssize_t(image.size()));
        } else {
            char chunk[4096];
            for (ssize_t got; (got = ::read(end, chunk, sizeof chunk)) > 0;)
                readBack.append(chunk, got);
        }
        ::close(end);
    }
    QCOMPARE(cli.finish(), exitCode);
    QVERIFY2(cli.err().contains(texts.replace(QStringLiteral("FIFO"), fifo)), qPrintable(cli.err()));
    QCOMPARE(cli.err().count(waiting), 1);
    if (signal == 0 && !loads)
        QCOMPARE(readBack, image);
}

// protect --write asks on the terminal; a Ctrl-C there is a No, and the
// program ends as interrupted with the part untouched.
void CliSignalsTest::signalDuringTheQuestion()
{
    int terminal = -1;
    int side = -1;
    QVERIFY(::openpty(&terminal, &side, nullptr, nullptr, nullptr) == 0);

    Simulator simulator;
    simulator.setProtection(0xFF, 0x11, 0x22);
    QProcess process;
    process.setChildProcessModifier([side] {
        ::dup2(side, STDIN_FILENO);
        ::dup2(side, STDERR_FILENO);
    });
    process.start(builtProgram(QStringLiteral("kelvra-cli")),
                  portOptions(simulator)
                      + QStringList{"protect", "--write", "--status", "5A", "--vector", "FC"});
    ::close(side);

    QByteArray shown;
    auto readTerminal = [&] {
        char chunk[512];
        pollfd ready{terminal, POLLIN, 0};
        while (::poll(&ready, 1, 100) > 0) {
            const ssize_t got = ::read(terminal, chunk, sizeof chunk);
            if (got <= 0)
                break;
            shown.append(chunk, got);
        }
    };
    for (int wait = 0; wait < 100 && !shown.contains("[y/N] "); ++wait)
        readTerminal();
    QVERIFY2(shown.contains("[y/N] "), shown.constData());

    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(10'000));
    readTerminal();
    ::close(terminal);
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);
    QVERIFY2(shown.endsWith("Nothing was written.\r\nInterrupted.\r\n"), shown.constData());
    QCOMPARE(simulator.statusByte(), quint8(0x11));
    QCOMPARE(simulator.bootVector(), quint8(0x22));
    QVERIFY(simulator.receivedCommands().filter(QStringLiteral(":0100000304")).isEmpty());
}

QTEST_GUILESS_MAIN(CliSignalsTest)
#include "tst_clisignals.moc"

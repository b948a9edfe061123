#include "sim/simulator.h"
#include "tests/support/cliprocess.h"
#include "tests/support/fullfilesystem.h"
#include "tests/support/jsonlines.h"
#include "tests/support/portlock.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

// kelvra-cli with stdout and stderr on one pipe, as `2>&1 | head` gives it,
// and a reader that quits once the cue has come.
class ReaderThatQuits
{
public:
    explicit ReaderThatQuits(const QStringList &arguments)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            qFatal("no pipe");
        m_reader = ends[0];
        const int writer = ends[1];
        m_process.setChildProcessModifier([writer] {
            // As a shell starts a program: SIGPIPE as the system has it.
            ::signal(SIGPIPE, SIG_DFL);
            ::dup2(writer, STDOUT_FILENO);
            ::dup2(writer, STDERR_FILENO);
        });
        m_process.start(builtProgram(QStringLiteral("kelvra-cli")), arguments);
        m_process.closeWriteChannel();
        ::close(writer);
    }
    ~ReaderThatQuits() { quit(); }

    // Reads until the cue has come; false after ten seconds without it.
    bool readUntil(const QByteArray &cue)
    {
        pollfd ready{m_reader, POLLIN, 0};
        char chunk[512];
        while (!m_read.contains(cue) && ::poll(&ready, 1, 10'000) > 0) {
            const ssize_t got = ::read(m_reader, chunk, sizeof chunk);
            if (got <= 0)
                break;
            m_read.append(chunk, got);
        }
        return m_read.contains(cue);
    }
    void quit()
    {
        if (m_reader >= 0)
            ::close(m_reader);
        m_reader = -1;
    }
    void send(int signal) { ::kill(pid_t(m_process.processId()), signal); }
    // The exit status, or -1 when the program did not end by itself within
    // 30 seconds (a signal such as SIGPIPE ended it).
    int finish()
    {
        if (!m_process.waitForFinished(30'000) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }
    QByteArray read() const { return m_read; }

private:
    QProcess m_process;
    int m_reader = -1;
    QByteArray m_read;
};

// How stdout is given to kelvra-cli for one run. ReaderGone is a pipe whose
// reader has quit before the first line, as `| head -0` leaves it.
enum class Stdout { DevFull, Closed, FullDisk, ReaderGone };

// kelvra-cli with its stdout as `output` (a file at `target` for DevFull and
// FullDisk); its exit status, or -1 when it did not end by itself, and its stderr.
std::pair<int, QString> runWithStdout(const QStringList &arguments, Stdout output, const QByteArray &target)
{
    QProcess process;
    process.setChildProcessModifier([output, target] {
        if (int ends[2]; output == Stdout::ReaderGone && ::pipe(ends) == 0) {
            ::dup2(ends[1], STDOUT_FILENO);
            ::close(ends[0]);
            ::close(ends[1]);
            return;
        }
        ::close(STDOUT_FILENO);
        if (output != Stdout::Closed)
            ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644); // takes number 1
    });
    process.start(builtProgram(QStringLiteral("kelvra-cli")), arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(30'000) || process.exitStatus() != QProcess::NormalExit)
        return {-1, {}};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}


} // namespace

Q_DECLARE_METATYPE(Stdout)

// kelvra-cli when its output goes away: a reader that quits, a closed
// descriptor, a full disk. The job is never cut short by it, and results that
// did not reach stdout never end in exit 0.
class LostOutputTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readerThatQuitsNeverCutsTheJobShort_data();
    void readerThatQuitsNeverCutsTheJobShort();
    void resultsThatDoNotArriveEndInExit3_data();
    void resultsThatDoNotArriveEndInExit3();
    void textNobodyWantedIsNoError_data();
    void textNobodyWantedIsNoError();
};

void LostOutputTest::readerThatQuitsNeverCutsTheJobShort_data()
{
    QTest::addColumn<int>("boards");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QByteArray>("cue");
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("imageFiles");

    const QStringList protect = {"protect", "--write", "--status", "5A", "--vector", "FC", "--yes"};
    const QStringList read = {"read", "--end", "03FF", "-o", "back.hex"};
    const QByteArray erasing = "Erasing Status/Boot Vector";
    QTest::newRow("protect --write | head") << 1 << protect << erasing << 0 << 0 << 0;
    // Ctrl-C ends tee first; kelvra-cli's next line finds no reader.
    QTest::newRow("protect --write | tee, Ctrl-C") << 1 << protect << erasing << SIGINT << 130 << 0;
    QTest::newRow("read -o FILE | head") << 1 << read << QByteArray("Reading Flash") << 0 << 0 << 1;
    // Each board's job finishes and logs itself; only the summary on stdout is lost.
    QTest::newRow("two boards | head -1") << 2 << read << QByteArray("\n") << 0 << 3 << 2;
}

// The job goes on to its end through its own way out: the status byte and
// boot vector are programmed, the production log gets its lines, the port's
// lock is released and no temporary file is left beside the output.
void LostOutputTest::readerThatQuitsNeverCutsTheJobShort()
{
    QFETCH(int, boards);
    QFETCH(QStringList, command);
    QFETCH(QByteArray, cue);
    QFETCH(int, signal);
    QFETCH(int, exitCode);
    QFETCH(int, imageFiles);

    QTemporaryDir dir;
    std::vector<std::unique_ptr<Simulator>> parts;
    QStringList arguments = {"--osc", "11.0592", "--part", "KX8-A", "--log", dir.filePath("run.log")};
    for (int n = 0; n < boards; ++n) {
        parts.push_back(std::make_unique<Simulator>(
            SimulatorOptions{.flashSize = 8192, .pace = true, .eraseSeconds = 1.0}));
        parts.back()->setProtection(0xFF, 0x11, 0x22);
        arguments += {"--port", parts.back()->portName()};
    }
    for (const QString &argument : command)
        arguments += argument.endsWith(QLatin1String(".hex")) ? dir.filePath(argument) : argument;

    ReaderThatQuits cli(arguments);
    QVERIFY2(cli.readUntil(cue), cli.read().constData());
    cli.quit();
    if (signal != 0)
        cli.send(signal);
    QCOMPARE(cli.finish(), exitCode);

    const QList<QJsonObject> lines = jsonLines(dir.filePath("run.log"));
    QCOMPARE(lines.size(), boards);
    for (const QJsonObject &line : lines)
        QCOMPARE(line.value("exit_status").toInt(-1), signal != 0 ? 128 + signal : 0);
    for (const auto &part : parts) {
        QVERIFY(!lockFileExists(part->portName()));
        if (command.first() == QLatin1String("protect")) {
            QCOMPARE(part->statusByte(), quint8(0x5A));
            QCOMPARE(part->bootVector(), quint8(0xFC));
        }
    }
    // Whole images and the log, no temporary file ("back.hex.k2x9a").
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), imageFiles + 1);
    QCOMPARE(QDir(dir.path()).entryList({"*.hex"}, QDir::Files).size(), imageFiles);
}

void LostOutputTest::resultsThatDoNotArriveEndInExit3_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Stdout>("output");
    QTest::addColumn<QString>("reason");

    const QString full = QStringLiteral("No space left on device");
    QTest::newRow("info > /dev/full") << QStringList{"--sim", "info"} << Stdout::DevFull << full;
    QTest::newRow("parts > /dev/full") << QStringList{"parts"} << Stdout::DevFull << full;
    QTest::newRow("--version > /dev/full") << QStringList{"--version"} << Stdout::DevFull << full;
    QTest::newRow("two boards' summary > /dev/full")
        << QStringList{"--sim-boards", "2", "--part", "KX8-A", "blank"} << Stdout::DevFull << full;
    QTest::newRow("protect >&-") << QStringList{"--sim", "protect"} << Stdout::Closed
                                 << "Bad file descriptor";
    QTest::newRow("info | head -0") << QStringList{"--sim", "info"} << Stdout::ReaderGone << "Broken pipe";
    QTest::newRow("protect -q > a full disk")
        << QStringList{"--sim", "-q", "protect"} << Stdout::FullDisk << full;
}

void LostOutputTest::resultsThatDoNotArriveEndInExit3()
{
    QFETCH(QStringList, arguments);
    QFETCH(Stdout, output);
    QFETCH(QString, reason);

    std::unique_ptr<FullFileSystem> fullDisk;
    QByteArray target = "/dev/full";
    if (output == Stdout::FullDisk) {
        fullDisk = std::make_unique<FullFileSystem>();
        if (!fullDisk->whyNot().isEmpty())
            QSKIP(qPrintable(fullDisk->whyNot()));
        target = QFile::encodeName(fullDisk->filePath(QStringLiteral("results.txt")));
    }
    const auto [exitCode, err] = runWithStdout(arguments, output, target);
    QVERIFY2(exitCode == 3, qPrintable(err));
    QVERIFY2(err.endsWith(QStringLiteral("Cannot write standard output: %1\n").arg(reason)), qPrintable(err));
}

void LostOutputTest::textNobodyWantedIsNoError_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--version | head -0") << QStringList{"--version"};
    QTest::newRow("--help | head -0") << QStringList{"--help"};
    QTest::newRow("help program | head -0") << QStringList{"help", "program"};
}

// Help and the version are for a reader; one that took none of it
// (`| head -0`, `| grep -q`) lost nothing.
void LostOutputTest::textNobodyWantedIsNoError()
{
    QFETCH(QStringList, arguments);
    const auto [exitCode, err] = runWithStdout(arguments, Stdout::ReaderGone, {});
    QCOMPARE(err, QString());
    QCOMPARE(exitCode, 0);
}

QTEST_GUILESS_MAIN(LostOutputTest)
#include "tst_lostoutput.moc"

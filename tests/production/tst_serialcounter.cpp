#include "production/joberror.h"
#include "production/serialcounter.h"
#include "tests/production/stationfixture.h"
#include "tests/support/cliprocess.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <vector>

namespace {

// An image of 256 bytes, and the serial's place at the part's last bytes.
const QString serialAt = QStringLiteral("1FFC");

QStringList serialsOf(const QList<QJsonObject> &lines)
{
    QStringList serials;
    for (const QJsonObject &line : lines)
        serials.append(line.value(QStringLiteral("serial")).toString());
    return serials;
}

} // namespace

// The counter file's guarantee: a number is never handed to two boards,
// whether many processes share the file or a process is killed at any instant.
class TestSerialCounter : public QObject
{
    Q_OBJECT

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QProcessEnvironment environment() const { return isolatedEnvironment(path(QStringLiteral("config"))); }

    // program's arguments with serial numbers from serial.txt and the log log.jsonl.
    QStringList programArguments(const QStringList &boards) const
    {
        return QStringList{QStringLiteral("program"), path(QStringLiteral("fw.bin")), QStringLiteral("--part"),
                           QStringLiteral("KX8-A"), QStringLiteral("--osc"), QStringLiteral("11.0592"),
                           QStringLiteral("--serial-file"), path(QStringLiteral("serial.txt")),
                           QStringLiteral("--serial-at"), serialAt, QStringLiteral("--erase"), QStringLiteral("--log"),
                           path(QStringLiteral("log.jsonl")), QStringLiteral("-q")}
            + boards;
    }

    void startProcess(QProcess &process, const QStringList &arguments) const
    {
        process.setProcessEnvironment(environment());
        process.start(builtProgram(QStringLiteral("kelvra-cli")), arguments);
        QVERIFY(process.waitForStarted());
    }

    QTemporaryDir m_dir;

private Q_SLOTS:
    void init()
    {
        for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(path(name));
        writeFile(path(QStringLiteral("fw.bin")), QByteArray(256, '\x5A'));
    }

    void returnedNumberGoesFirst()
    {
        writeFile(path(QStringLiteral("serial.txt")), "1000 1002\n");
        SerialSettings settings;
        settings.file = path(QStringLiteral("serial.txt"));
        SerialCounter counter(settings);
        QCOMPARE(counter.take(), 1000u);
        QCOMPARE(counter.take(), 1001u);
        // Given back after a later number went out: kept aside and handed out first.
        counter.giveBack(1000);
        QCOMPARE(readFile(settings.file), QByteArray("1002 1002\nreturned 1000\n"));
        QCOMPARE(counter.take(), 1000u);
        QCOMPARE(counter.take(), 1002u);
        // Past its last: refused, and the file stays as it is.
        QVERIFY_THROWS_EXCEPTION(JobError, counter.take());
        QCOMPARE(readFile(settings.file), QByteArray("1003 1002\n"));
    }

    // A counter whose text would hand one number to two boards is no counter.
    void refusesAFileThatRepeatsANumber_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");

        QTest::newRow("returned twice") << QByteArray("6300\nreturned 6200 6200\n")
                                        << "the returned number 6200 is listed twice.";
        QTest::newRow("returned twice, apart") << QByteArray("6300\nreturned 6200 6201 6200\n")
                                               << "the returned number 6200 is listed twice.";
        QTest::newRow("returned at the next") << QByteArray("6300\nreturned 6300\n")
                                              << "'6300' is not a returned number below the next one.";
    }
    void refusesAFileThatRepeatsANumber()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        writeFile(path(QStringLiteral("serial.txt")), text);
        SerialSettings settings;
        settings.file = path(QStringLiteral("serial.txt"));
        SerialCounter counter(settings);
        try {
            counter.take();
            QFAIL("a number was handed out");
        } catch (const JobError &error) {
            QCOMPARE(error.exitCode, 3);
            QCOMPARE(error.message, QStringLiteral("The serial counter %1 is not a counter file: %2")
                                        .arg(settings.file, reason));
        }
        QCOMPARE(readFile(settings.file), text);
    }

    // A counter reached through a symbolic link counts in the file it leads
    // to, which other stations may name directly.
    void symbolicLinkKeepsCountingInItsTarget()
    {
        writeFile(path(QStringLiteral("serial.txt")), "7\n");
        QVERIFY(QFile::link(path(QStringLiteral("serial.txt")), path(QStringLiteral("station.txt"))));
        SerialSettings settings;
        settings.file = path(QStringLiteral("station.txt"));
        SerialCounter throughLink(settings);
        QCOMPARE(throughLink.take(), 7u);
        QVERIFY(QFileInfo(settings.file).isSymLink());
        settings.file = path(QStringLiteral("serial.txt"));
        SerialCounter direct(settings);
        QCOMPARE(direct.take(), 8u);
        QCOMPARE(throughLink.take(), 9u);
    }

    // 8 boards, two of them failing every time, shared out among 3
    // processes that each run 3 times, all at once.
    void severalProcessesShareOneCounter()
    {
        writeFile(path(QStringLiteral("serial.txt")), "1000\n");
        std::vector<std::unique_ptr<BuiltSim>> parts;
        QStringList links;
        for (int board = 1; board <= 8; ++board) {
            links.append(path(QStringLiteral("board%1").arg(board)));
            QStringList arguments{QStringLiteral("--part"), QStringLiteral("KX8-A"), QStringLiteral("--link"),
                                  links.last()};
            if (board == 3 || board == 8)
                arguments << QStringLiteral("--fault") << QStringLiteral("fail-status");
            parts.push_back(std::make_unique<BuiltSim>(arguments));
        }
        const auto ports = [&links](int first, int last) {
            QStringList arguments;
            for (int board = first; board <= last; ++board)
                arguments << QStringLiteral("--port") << links.at(board - 1);
            return arguments;
        };
        const QList<QStringList> processBoards = {ports(1, 3), ports(4, 6), ports(7, 8)};
        constexpr int rounds = 3;
        std::vector<std::unique_ptr<QProcess>> processes;
        for (const QStringList &boards : processBoards) {
            processes.push_back(std::make_unique<QProcess>());
            startProcess(*processes.back(), programArguments(boards));
        }
        for (int round = 1; round <= rounds; ++round) {
            for (std::size_t i = 0; i < processes.size(); ++i) {
                QVERIFY(processes[i]->waitForFinished(60'000));
                // A run with a failing board ends as failed.
                QVERIFY2(processes[i]->exitCode() == (i == 1 ? 0 : 1), processes[i]->readAllStandardOutput() + processes[i]->readAllStandardError());
                if (round < rounds)
                    startProcess(*processes[i], programArguments(processBoards.at(int(i))));
            }
        }

        const QList<QJsonObject> log = jsonLines(path(QStringLiteral("log.jsonl")));
        QCOMPARE(log.size(), 8 * rounds);
        const QStringList serials = serialsOf(log);
        QSet<QString> distinct(serials.begin(), serials.end());
        QCOMPARE(distinct.size(), serials.size());
        // None skipped: 1000 onwards, each once, and the counter just past them.
        for (int number = 1000; number < 1000 + 8 * rounds; ++number)
            QVERIFY2(distinct.contains(QString::number(number)), qPrintable(QString::number(number)));
        QCOMPARE(readFile(path(QStringLiteral("serial.txt"))), QByteArray::number(1000 + 8 * rounds) + '\n');
        // The failing boards' numbers are the spent ones, and only theirs.
        int spent = 0;
        for (const QJsonObject &line : log) {
            const bool failing = line.value(QStringLiteral("port")).toString().endsWith(QStringLiteral("board3"))
                || line.value(QStringLiteral("port")).toString().endsWith(QStringLiteral("board8"));
            QCOMPARE(line.value(QStringLiteral("serial_spent")), failing ? QJsonValue(true) : QJsonValue(QJsonValue::Undefined));
            spent += failing;
        }
        QCOMPARE(spent, 2 * rounds);

        // Each good board holds the number of its last line in the log.
        for (const int board : {1, 2, 4, 5, 6, 7}) {
            QString last;
            for (const QJsonObject &line : log) {
                if (line.value(QStringLiteral("port")).toString() == links.at(board - 1))
                    last = line.value(QStringLiteral("serial")).toString();
            }
            const QString readBack = path(QStringLiteral("back%1.bin").arg(board));
            const CliRun read = runCli({QStringLiteral("read"), QStringLiteral("--port"), links.at(board - 1),
                                        QStringLiteral("--part"), QStringLiteral("KX8-A"), QStringLiteral("--osc"),
                                        QStringLiteral("11.0592"), QStringLiteral("--start"), serialAt,
                                        QStringLiteral("-o"), readBack},
                                       environment());
            QCOMPARE(read.exitCode, 0);
            QCOMPARE(readFile(readBack), serialBytes(last.toULongLong(), 4, SerialFormat::BigEndian));
        }
    }

    // kill -9 at random instants of many runs: the counter is always a whole
    // counter file, never goes back, never hands out a logged number again,
    // and no temporary file is left once a run has ended of itself.
    void killedAtAnyInstant()
    {
        writeFile(path(QStringLiteral("serial.txt")), "1\n");
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        QRandomGenerator random(seed);
        quint64 counterBefore = 1;
        constexpr int runs = 30;
        for (int run = 0; run < runs; ++run) {
            QProcess process;
            startProcess(process, programArguments({QStringLiteral("--sim-boards"), QStringLiteral("4")}));
            // Most runs take some 300 ms: the kills fall anywhere in them.
            QTest::qWait(int(random.bounded(350)));
            // Never kill(0): that would be this test's own process group.
            if (const qint64 pid = process.processId(); pid > 0)
                ::kill(pid_t(pid), SIGKILL);
            QVERIFY(process.waitForFinished(10'000) || process.state() == QProcess::NotRunning);

            QString reason;
            const std::optional<SerialCounterState> counter =
                SerialCounterState::parse(readFile(path(QStringLiteral("serial.txt"))), reason);
            QVERIFY2(counter, qPrintable(QStringLiteral("run %1: %2").arg(run).arg(reason)));
            QVERIFY(counter->next >= counterBefore);
            counterBefore = counter->next;
            const QStringList serials = serialsOf(jsonLines(path(QStringLiteral("log.jsonl"))));
            QCOMPARE(QSet<QString>(serials.begin(), serials.end()).size(), serials.size());
            for (const QString &serial : serials)
                QVERIFY(serial.toULongLong() < counter->next);
        }
        // A run after all those kills goes through, and leaves only its own
        // files. A kill between the creation of a lock file and its writing
        // leaves it empty, which holds the device for a second.
        QTest::qWait(1100);
        const CliRun last = runCli(programArguments({QStringLiteral("--sim-boards"), QStringLiteral("4")}),
                                   environment());
        QVERIFY2(last.exitCode == 0, qPrintable(last.out + last.err));
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList({QStringLiteral("fw.bin"), QStringLiteral("log.jsonl"), QStringLiteral("serial.txt")}));
        const QStringList serials = serialsOf(jsonLines(path(QStringLiteral("log.jsonl"))));
        QCOMPARE(QSet<QString>(serials.begin(), serials.end()).size(), serials.size());
    }
};

QTEST_GUILESS_MAIN(TestSerialCounter)
#include "tst_serialcounter.moc"

#include "production/joberror.h"
#include "production/jobrecord.h"
#include "production/lineconnection.h"
#include "production/lineledger.h"
#include "production/linerecords.h"
#include "production/linespool.h"
#include "sim/simprocess.h"
#include "tests/support/cliprocess.h"
#include "tests/support/postgresserver.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

// Every JSON line of a text, as objects.
QList<QJsonObject> jsonLines(const QString &text)
{
    QList<QJsonObject> objects;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        objects.append(QJsonDocument::fromJson(line.toUtf8()).object());
    return objects;
}

// A TCP port of 127.0.0.1 that takes connections and never answers, as a
// server that hangs does: the kernel completes each connection in the backlog.
class SilentListener
{
public:
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(m_fd, 16) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            qFatal("cannot listen on 127.0.0.1");
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A running program's output, gathered as it comes.
class RunningCli
{
public:
    RunningCli(const QStringList &arguments, const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(builtProgram(QStringLiteral("kelvra-cli")), arguments);
    }
    ~RunningCli()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10'000);
        }
    }

    // Waits until stdout or stderr holds `text` `times` times; false after `seconds`.
    bool waitFor(const QString &text, int times = 1, int seconds = 30)
    {
        QElapsedTimer waited;
        waited.start();
        while (count(text) < times) {
            if (waited.elapsed() > seconds * 1000 || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(100);
            gather();
        }
        return true;
    }
    // Ends the program as Ctrl-C does; its exit status.
    int interrupt()
    {
        ::kill(pid_t(m_process.processId()), SIGINT);
        m_process.waitForFinished(60'000);
        gather();
        return m_process.exitCode();
    }
    int count(const QString &text) const { return int(m_out.count(text) + m_err.count(text)); }
    QString said() const { return m_out + m_err; }

private:
    void gather()
    {
        m_out += QString::fromLocal8Bit(m_process.readAllStandardOutput());
        m_err += QString::fromLocal8Bit(m_process.readAllStandardError());
    }

    QProcess m_process;
    QString m_out;
    QString m_err;
};

// The lines of a file; with `boardsOnly`, those of boards, not of the loop's start and stop.
QList<QByteArray> fileLines(const QString &name, bool boardsOnly = false)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    lines.removeLast(); // what follows the last line end
    if (boardsOnly)
        lines.removeIf([](const QByteArray &line) { return line.contains("\"event\":"); });
    return lines;
}

} // namespace

// The line of stations against a real PostgreSQL server of the test's own:
// its schema and role, serial numbers shared by several kelvra-cli processes
// across a crash of the server, each board's record, and what a station
// refuses before its first board.
class TestLine : public QObject
{
    Q_OBJECT

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The stations' spools and fixtures are kept in the test's folder.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = isolatedEnvironment(path(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), path(QStringLiteral("state")));
        return environment;
    }

    CliRun cli(const QStringList &arguments) const { return runCli(arguments, environment()); }

    CliRun line(const QStringList &arguments) const
    {
        return cli(QStringList{QStringLiteral("line")} + arguments
                   + QStringList{QStringLiteral("--line"), m_server->conninfo()});
    }

    // program on built-in simulated boards, with numbers of the line's counter at the part's last 4 bytes.
    QStringList program(const QString &conninfo, const QString &counter, int boards, const QString &station) const
    {
        return {QStringLiteral("program"),    path(QStringLiteral("fw.hex")), QStringLiteral("--part"),
                QStringLiteral("KX8-A"),      QStringLiteral("--sim-boards"), QString::number(boards),
                QStringLiteral("--line"),     conninfo,                       QStringLiteral("--station"),
                station,                      QStringLiteral("--serial-counter"), counter,
                QStringLiteral("--serial-at"), QStringLiteral("1FFC"),        QStringLiteral("-q")};
    }

    // A counter of the line from `start` on; whether it was made.
    bool makeCounter(const QString &name, int start) const
    {
        return line({QStringLiteral("counter"), name, QStringLiteral("--start"), QString::number(start)}).exitCode == 0;
    }

    // A ledger of the station's role on the counter, for a board of `station`.
    std::unique_ptr<LineLedger> ledgerOf(const QString &counter, const QString &station, bool reuseFailed,
                                         const std::shared_ptr<LineConnection> &connection) const
    {
        SerialSettings settings;
        settings.counter = counter;
        settings.reuseFailed = reuseFailed;
        return std::make_unique<LineLedger>(settings, connection, station);
    }

    QString scalar(const QString &sql) const { return m_server->psql(sql).second; }

    QTemporaryDir m_dir;
    std::unique_ptr<PostgresServer> m_server;

private Q_SLOTS:
    void initTestCase()
    {
        if (!PostgresServer::installed())
            QSKIP("PostgreSQL 15 is not installed (scripts/setup.sh installs it)");
        // The server as docs/ sets up a line's, on this machine's loopback for the line's network.
        const QDir docs(QDir(qEnvironmentVariable("KELVRA_SOURCE_DIR")).filePath(QStringLiteral("docs")));
        QFile settings(docs.filePath(QStringLiteral("line-postgresql.conf")));
        QFile access(docs.filePath(QStringLiteral("line-pg_hba.conf")));
        QVERIFY(settings.open(QIODevice::ReadOnly) && access.open(QIODevice::ReadOnly));
        m_server = std::make_unique<PostgresServer>(
            settings.readAll(), access.readAll().replace("192.168.40.0/24", "127.0.0.1/32  "));
        QVERIFY2(m_server->running(), qPrintable(m_server->error()));
        QCOMPARE(m_server->psql(QStringLiteral("CREATE DATABASE kelvra")).first, 0);
        m_server->useDatabase(QStringLiteral("kelvra"));
        // The station's password is in its PGPASSFILE, never on the command line.
        QFile passwords(path(QStringLiteral("pgpass")));
        QVERIFY(passwords.open(QIODevice::WriteOnly));
        passwords.write(QStringLiteral("127.0.0.1:%1:kelvra:station1:line-4-secret\n").arg(m_server->port()).toUtf8());
        passwords.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        passwords.close();
        qputenv("PGPASSFILE", QFile::encodeName(passwords.fileName()));
        QFile image(path(QStringLiteral("fw.hex")));
        QVERIFY(image.open(QIODevice::WriteOnly));
        image.write(":10000000000102030405060708090A0B0C0D0E0F78\n:00000001FF\n");
        image.close();

        const CliRun init = line({QStringLiteral("init")});
        QCOMPARE(init.exitCode, 0);
        QVERIFY2(init.out.contains(QStringLiteral("now at version 1 (it was at 0)")), qPrintable(init.out));
        // Again: nothing to do, and nothing breaks.
        const CliRun again = line({QStringLiteral("init")});
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.out.contains(QStringLiteral("at version 1 already")), qPrintable(again.out + again.err));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM kelvra.schema_version")), QStringLiteral("1"));
        QCOMPARE(m_server->psql(QStringLiteral("CREATE ROLE station1 LOGIN PASSWORD 'line-4-secret' "
                                               "IN ROLE kelvra_station")).first, 0);
        QVERIFY(makeCounter(QStringLiteral("untouched"), 1));
    }

    // Several stations' processes take numbers from one counter at once,
    // the server crashes and comes back, and more are taken: every board has
    // a number of its own and exactly one record, and the counter went on.
    void numbersOfSeveralProcessesEachOnce()
    {
        QVERIFY(makeCounter(QStringLiteral("shared"), 5000));
        const auto runStations = [&](int stations, int boards, const QString &prefix) {
            QList<std::shared_ptr<QProcess>> processes;
            for (int station = 0; station < stations; ++station) {
                auto process = std::make_shared<QProcess>();
                process->setProcessEnvironment(environment());
                process->start(builtProgram(QStringLiteral("kelvra-cli")),
                               program(m_server->conninfo(QStringLiteral("station1")), QStringLiteral("shared"),
                                       boards, prefix + QString::number(station)));
                processes.append(process);
            }
            QStringList printed;
            for (const auto &process : processes) {
                QVERIFY(process->waitForFinished(60'000));
                const QString out = QString::fromLocal8Bit(process->readAllStandardOutput());
                QVERIFY2(process->exitCode() == 0, qPrintable(out + process->readAllStandardError()));
                for (const QRegularExpressionMatch &match :
                     QRegularExpression(QStringLiteral("sim\\d+\\s+(\\d+)\\s")).globalMatch(out))
                    printed.append(match.captured(1));
            }
            QCOMPARE(printed.size(), stations * boards);
        };
        runStations(4, 3, QStringLiteral("before"));
        QVERIFY2(m_server->crashAndRestart(), qPrintable(m_server->error()));
        runStations(2, 3, QStringLiteral("after"));

        const CliRun exported = line({QStringLiteral("export")});
        QCOMPARE(exported.exitCode, 0);
        QSet<QString> serials;
        int records = 0;
        for (const QJsonObject &record : jsonLines(exported.out)) {
            if (record.value(QStringLiteral("station")).toString().startsWith(QStringLiteral("before"))
                || record.value(QStringLiteral("station")).toString().startsWith(QStringLiteral("after"))) {
                ++records;
                serials.insert(record.value(QStringLiteral("serial")).toString());
                QCOMPARE(record.value(QStringLiteral("exit_status")).toInt(), 0);
            }
        }
        QCOMPARE(records, 18);
        QCOMPARE(serials.size(), 18);
        for (int number = 5000; number < 5018; ++number)
            QVERIFY2(serials.contains(QString::number(number)), qPrintable(QString::number(number)));
        QCOMPARE(scalar(QStringLiteral("SELECT next FROM kelvra.counters WHERE name = 'shared'")),
                 QStringLiteral("5018"));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM kelvra.taken WHERE counter = 'shared'")),
                 QStringLiteral("18"));
    }

    // The record on the line is the production log's line, with the station;
    // find shows every record of a number.
    void recordIsTheLogsLine()
    {
        QVERIFY(makeCounter(QStringLiteral("logged"), 70));
        const CliRun run = cli(program(m_server->conninfo(QStringLiteral("station1")), QStringLiteral("logged"), 1,
                                       QStringLiteral("bench"))
                               + QStringList{QStringLiteral("--log"), path(QStringLiteral("log.jsonl"))});
        QCOMPARE(run.exitCode, 0);
        const CliRun found = line({QStringLiteral("find"), QStringLiteral("70")});
        QCOMPARE(found.exitCode, 0);
        const QList<QJsonObject> records = jsonLines(found.out);
        QCOMPARE(records.size(), 1);
        QJsonObject onLine = records.first();
        QCOMPARE(onLine.take(QStringLiteral("station")).toString(), QStringLiteral("bench"));
        QFile log(path(QStringLiteral("log.jsonl")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QJsonObject> logged = jsonLines(QString::fromUtf8(log.readAll()));
        QCOMPARE(logged.size(), 1);
        QCOMPARE(onLine, logged.first());
        QVERIFY(!logged.first().contains(QStringLiteral("station")));

        const CliRun none = line({QStringLiteral("find"), QStringLiteral("71")});
        QCOMPARE(none.exitCode, 1);
        QVERIFY2(none.err.contains(QStringLiteral("no record of the serial number 71")), qPrintable(none.err));
    }

    // The stations' role takes numbers and adds records, and changes nothing.
    void stationRoleOnlyTakesAndAdds_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("update a record") << QStringLiteral("UPDATE kelvra.records SET result = 'Flash Verified OK.'");
        QTest::newRow("delete a record") << QStringLiteral("DELETE FROM kelvra.records");
        QTest::newRow("set a counter back") << QStringLiteral("UPDATE kelvra.counters SET next = 5000");
        QTest::newRow("delete a counter") << QStringLiteral("DELETE FROM kelvra.counters");
        QTest::newRow("return a number") << QStringLiteral("INSERT INTO kelvra.returned VALUES ('shared', 5001)");
        QTest::newRow("forget a taken number") << QStringLiteral("DELETE FROM kelvra.taken");
        QTest::newRow("give back a used number")
            << QStringLiteral("SELECT kelvra.give_back_serial('shared', 5001, 'before0')");
    }
    void stationRoleOnlyTakesAndAdds()
    {
        QFETCH(QString, sql);
        const QString before = scalar(QStringLiteral("SELECT count(*), sum(next) FROM kelvra.counters"))
            + scalar(QStringLiteral("SELECT count(*) FROM kelvra.records"))
            + scalar(QStringLiteral("SELECT count(*) FROM kelvra.returned"));
        const auto [status, said] = m_server->psql(sql, QStringLiteral("station1"));
        QVERIFY2(status != 0, qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("permission denied")) || said.contains(QStringLiteral("is not held")),
                 qPrintable(said));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*), sum(next) FROM kelvra.counters"))
                     + scalar(QStringLiteral("SELECT count(*) FROM kelvra.records"))
                     + scalar(QStringLiteral("SELECT count(*) FROM kelvra.returned")),
                 before);
    }

    // A failed board's number that may be reused goes to the next board of
    // any station, and only once.
    void returnedNumberGoesToAnyStation()
    {
        QVERIFY(makeCounter(QStringLiteral("reused"), 300));
        const auto connection = std::make_shared<LineConnection>(m_server->conninfo(QStringLiteral("station1")));
        const auto first = ledgerOf(QStringLiteral("reused"), QStringLiteral("first"), true, connection);
        const auto second = ledgerOf(QStringLiteral("reused"), QStringLiteral("second"), true, connection);
        QCOMPARE(first->take(), quint64(300));
        QString reason;
        QVERIFY(second->settleFailed(300, false, reason)); // not its number: not given back, and said why
        QVERIFY2(reason.contains(QStringLiteral("not held by station second")), qPrintable(reason));
        reason.clear();
        QVERIFY(!first->settleFailed(300, false, reason) && reason.isEmpty());
        QCOMPARE(second->check(), quint64(300));
        QCOMPARE(second->take(), quint64(300));
        QCOMPARE(first->take(), quint64(301));
        QVERIFY(first->settleFailed(301, true, reason)); // its bytes went out: spent
        QCOMPARE(second->take(), quint64(302));
    }

    // A server that stops answering while a station runs ends the take
    // within seconds, as a failure; the next take, once it answers again,
    // works on a new connection.
    void silentServerEndsTheTake()
    {
        QVERIFY(makeCounter(QStringLiteral("paused"), 1));
        const auto connection = std::make_shared<LineConnection>(m_server->conninfo(QStringLiteral("station1")));
        const auto ledger = ledgerOf(QStringLiteral("paused"), QStringLiteral("paused"), false, connection);
        QCOMPARE(ledger->take(), quint64(1));
        const pid_t backend = pid_t(connection->query(QStringLiteral("SELECT pg_backend_pid()")).value(0).value(0)->toInt());
        QVERIFY(::kill(backend, SIGSTOP) == 0);
        QElapsedTimer clock;
        clock.start();
        QString failure;
        try {
            ledger->take();
        } catch (const JobError &error) {
            failure = error.message;
        }
        ::kill(backend, SIGCONT);
        QVERIFY2(clock.elapsed() < 12'000, "the take ends within seconds");
        QVERIFY2(failure.contains(QStringLiteral("did not answer within 8 s")), qPrintable(failure));
        // Whatever the stopped server did with that take, the next number is a new one.
        QVERIFY(ledger->take() >= 2);
    }

    // The server goes away during the loop: the board under way finishes and
    // its record waits in the station's spool, no new board starts while the
    // server is away, and once it is back the spool goes first and the loop
    // goes on by itself; each is said once, and every board has its record
    // on the line once.
    void serverAwayDuringTheLoop()
    {
        QVERIFY(makeCounter(QStringLiteral("away"), 100));
        // A paced part takes seconds for a kilobyte: the server goes while a board is under way.
        QFile image(path(QStringLiteral("fw1k.hex")));
        QVERIFY(image.open(QIODevice::WriteOnly));
        for (int address = 0; address < 0x400; address += 16) {
            QByteArray record = QByteArray::number(0x10, 16) + QByteArray::number(address, 16).rightJustified(4, '0') + "00";
            int sum = 0x10 + (address >> 8) + (address & 0xFF);
            for (int each = 0; each < 16; ++each) {
                const int byte = (address + each * 7) & 0xFF;
                record += QByteArray::number(byte, 16).rightJustified(2, '0');
                sum += byte;
            }
            image.write(':' + record.toUpper() + QByteArray::number((-sum) & 0xFF, 16).rightJustified(2, '0').toUpper() + '\n');
        }
        image.write(":00000001FF\n");
        image.close();
        BuiltSim part({QStringLiteral("--part"), QStringLiteral("KX8-A"), QStringLiteral("--pace")});
        const QString log = path(QStringLiteral("away.jsonl"));
        const QString spool = path(QStringLiteral("state/kelvra/line/away.spool"));
        RunningCli station({QStringLiteral("program"), image.fileName(), QStringLiteral("--part"), QStringLiteral("KX8-A"),
                            QStringLiteral("--osc"), QStringLiteral("11.0592"), QStringLiteral("--port"), part.port(),
                            QStringLiteral("--repeat"), QStringLiteral("--line"),
                            m_server->conninfo(QStringLiteral("station1")), QStringLiteral("--station"),
                            QStringLiteral("away"), QStringLiteral("--serial-counter"), QStringLiteral("away"),
                            QStringLiteral("--serial-at"), QStringLiteral("03FC"), QStringLiteral("--log"), log},
                           environment());
        const QString away = QStringLiteral("no new board starts until the line's server is back");
        const QString back = QStringLiteral("The line's server is back: 1 kept records sent to it");
        // The board is taken off, the station sees the fixture empty, and the next one goes on.
        const auto nextBoard = [&](int boardsBefore) {
            return part.command("off") && station.waitFor(QStringLiteral("Waiting for a board."), boardsBefore + 1)
                && part.command("on");
        };
        QVERIFY2(station.waitFor(QStringLiteral("PASS #1")), qPrintable(station.said()));
        QVERIFY(nextBoard(1));
        QVERIFY2(station.waitFor(QStringLiteral("Programming Flash"), 2), qPrintable(station.said()));
        m_server->stop();

        QVERIFY2(station.waitFor(QStringLiteral("PASS #2")) && station.waitFor(away), qPrintable(station.said()));
        QVERIFY2(fileLines(spool).size() == 1, fileLines(spool).join('\n').constData());
        // The next board waits: no number, no byte, no result while the server is away.
        QVERIFY(nextBoard(2));
        QVERIFY(!station.waitFor(QStringLiteral("#3"), 1, 6));
        QCOMPARE(station.count(QStringLiteral("Programming Flash")), 2);
        QCOMPARE(fileLines(log, true).size(), 2);

        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        QVERIFY2(station.waitFor(QStringLiteral("PASS #3")), qPrintable(station.said()));
        QVERIFY2(station.said().contains(back), qPrintable(station.said()));
        station.interrupt();
        QCOMPARE(station.count(away), 1);
        QCOMPARE(station.count(QStringLiteral("The line's server is back")), 1);
        QCOMPARE(fileLines(spool).size(), 0);

        QCOMPARE(scalar(QStringLiteral("SELECT count(*), count(DISTINCT record_key), string_agg(serial, ',' ORDER BY serial) "
                                       "FROM kelvra.records WHERE station = 'away'")),
                 QStringLiteral("3|3|100,101,102"));
        const QList<QByteArray> logged = fileLines(log, true);
        QCOMPARE(logged.size(), 3);
        for (const QByteArray &line : logged)
            QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM kelvra.records WHERE line = '%1'")
                                .arg(QString::fromUtf8(line))),
                     QStringLiteral("1"));
    }

    // Three stations loop on one counter while they are killed (kill -9) at
    // random instants and started again, and the server restarts: no number
    // is in two boards' flash, every board that passed has its record once,
    // and the counter never goes back.
    void threeStationsKilledAndAServerRestart()
    {
        QVERIFY(makeCounter(QStringLiteral("three"), 1));
        struct Station
        {
            QString name;
            std::unique_ptr<QProcess> process;
            QString out; // every run's results
        };
        QList<std::shared_ptr<Station>> stations;
        for (int each = 0; each < 3; ++each)
            stations.append(std::make_shared<Station>(Station{QStringLiteral("three%1").arg(each), nullptr, {}}));
        const auto gather = [](Station &station) {
            if (station.process)
                station.out += QString::fromLocal8Bit(station.process->readAllStandardOutput());
        };
        const auto start = [&](Station &station) {
            gather(station);
            station.process = std::make_unique<QProcess>();
            station.process->setProcessEnvironment(environment());
            station.process->setStandardErrorFile(QProcess::nullDevice());
            station.process->start(builtProgram(QStringLiteral("kelvra-cli")),
                                   program(m_server->conninfo(QStringLiteral("station1")), QStringLiteral("three"), 2,
                                           station.name)
                                       + QStringList{QStringLiteral("--repeat")});
            return station.process->waitForStarted();
        };
        for (const auto &station : stations)
            QVERIFY(start(*station));

        QList<qint64> counted; // the counter's next number, as it was seen
        QElapsedTimer clock;
        clock.start();
        bool restarted = false;
        int kills = 0;
        QRandomGenerator &random = *QRandomGenerator::global();
        while (clock.elapsed() < 24'000) {
            QThread::msleep(200 + random.bounded(600));
            if (!restarted && clock.elapsed() > 9'000) {
                m_server->stop();
                QThread::msleep(3'000);
                QVERIFY2(m_server->start(), qPrintable(m_server->error()));
                restarted = true;
            }
            const auto [status, next] = m_server->psql(QStringLiteral("SELECT next FROM kelvra.counters WHERE name = 'three'"));
            if (status == 0)
                counted.append(next.toLongLong());
            Station &victim = *stations.at(int(random.bounded(3)));
            if (random.bounded(3) == 0 && victim.process->state() == QProcess::Running) {
                ::kill(pid_t(victim.process->processId()), SIGKILL);
                victim.process->waitForFinished(10'000);
                ++kills;
            }
            // A station that was killed, or that found the server away as it started, starts again.
            for (const auto &station : stations) {
                if (station->process->state() == QProcess::NotRunning)
                    QVERIFY(start(*station));
            }
        }
        for (const auto &station : stations) {
            ::kill(pid_t(station->process->processId()), SIGINT);
            QVERIFY(station->process->waitForFinished(60'000));
            gather(*station);
        }

        QList<QString> passed;
        for (const auto &station : stations) {
            for (const QRegularExpressionMatch &match :
                 QRegularExpression(QStringLiteral("PASS #\\d+ sim\\d+ serial (\\d+) ")).globalMatch(station->out))
                passed.append(match.captured(1));
        }
        QVERIFY(kills >= 2);
        QVERIFY2(passed.size() >= 20, qPrintable(QString::number(passed.size())));
        QCOMPARE(QSet<QString>(passed.begin(), passed.end()).size(), passed.size());
        for (const QString &serial : passed)
            QVERIFY2(scalar(QStringLiteral("SELECT count(*) FROM kelvra.records WHERE counter = 'three' "
                                           "AND exit_status = 0 AND serial = '%1'").arg(serial)) == QStringLiteral("1"),
                     qPrintable(serial));
        // No number went to two boards on the line, whatever the stations printed before they died.
        QCOMPARE(scalar(QStringLiteral("SELECT count(serial) = count(DISTINCT serial) FROM kelvra.records "
                                       "WHERE counter = 'three' AND exit_status = 0")),
                 QStringLiteral("t"));
        for (qsizetype each = 1; each < counted.size(); ++each)
            QVERIFY2(counted.at(each) >= counted.at(each - 1), "the counter never goes back");
        // What the killed runs kept went with the next run: no spool holds a record.
        for (const auto &station : stations)
            QCOMPARE(fileLines(path(QStringLiteral("state/kelvra/line/%1.spool").arg(station->name))).size(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) = max(number) AND max(number) < (SELECT next FROM "
                                       "kelvra.counters WHERE name = 'three') FROM kelvra.taken WHERE counter = 'three'")),
                 QStringLiteral("t"));
    }

    // A job file's [line] and its [serial] counter run the job on the line;
    // a password in the job file is refused before any board.
    void jobFileOnTheLine()
    {
        QVERIFY(makeCounter(QStringLiteral("jobs"), 40));
        const auto jobFile = [&](const QString &database) {
            QFile job(path(QStringLiteral("line.ini")));
            job.open(QIODevice::WriteOnly | QIODevice::Truncate);
            job.write(QStringLiteral("[job]\nimage=fw.hex\npart=KX8-A\nosc=11.0592\nports=/dev/null\n"
                                     "[serial]\ncounter=jobs\nat=1FFC\n[line]\ndatabase=%1\nstation=jobbed\n")
                          .arg(database)
                          .toUtf8());
            return job.fileName();
        };
        const CliRun run = cli({QStringLiteral("--job"), jobFile(m_server->conninfo(QStringLiteral("station1"))),
                                QStringLiteral("--sim-boards"), QStringLiteral("2"), QStringLiteral("-q")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*), string_agg(serial, ',' ORDER BY serial) FROM kelvra.records "
                                       "WHERE station = 'jobbed' AND counter = 'jobs'")),
                 QStringLiteral("2|40,41"));

        const CliRun refused = cli({QStringLiteral("--job"),
                                    jobFile(m_server->conninfo(QStringLiteral("station1")) + QStringLiteral(" password=x")),
                                    QStringLiteral("--sim-boards"), QStringLiteral("2")});
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.err.contains(QStringLiteral("[line] database: holds a password")), qPrintable(refused.err));
        QCOMPARE(scalar(QStringLiteral("SELECT next FROM kelvra.counters WHERE name = 'jobs'")), QStringLiteral("42"));
    }

    // A spool sent again, as after a crash between the send and the spool's
    // emptying, adds no record twice, and half a line that a crash left at
    // its end is dropped; the record's lot goes to its column, an empty
    // operator is null.
    void spoolSentAgainAddsNoRecordTwice()
    {
        const QString spoolPath = path(QStringLiteral("again.spool"));
        const auto connection = std::make_shared<LineConnection>(m_server->conninfo(QStringLiteral("station1")));
        std::unique_ptr<LineRecords> records;
        const auto reopen = [&] {
            auto spool = std::make_unique<LineSpool>(spoolPath);
            QString error;
            const bool opened = spool->open(error);
            records = std::make_unique<LineRecords>(connection, QStringLiteral("again"), QString(), std::move(spool));
            return opened;
        };
        JobRecord record(QStringLiteral("program"));
        record.port = QStringLiteral("sim");
        record.lot = QStringLiteral("L2027-014");
        record.result = QStringLiteral("Flash Verified OK.");
        record.finish(0);

        QVERIFY(reopen());
        m_server->stop();
        QString reason;
        QVERIFY(!records->add(record, reason)); // no loop waits for the server: the job says so
        QVERIFY2(reason.contains(QStringLiteral("(the record waits in %1)").arg(spoolPath)), qPrintable(reason));
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        const QList<QByteArray> kept = fileLines(spoolPath);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(records->sendSpooled(), 1);
        QCOMPARE(records->waiting(), 0);

        QFile spool(spoolPath);
        QVERIFY(spool.open(QIODevice::WriteOnly | QIODevice::Append));
        spool.write(kept.first() + "\n{\"key\":\"0f3c");
        spool.close();
        QVERIFY(reopen());
        QCOMPARE(records->waiting(), 1);
        // The next board's record after the one sent again, whole.
        QVERIFY2(records->add(record, reason), qPrintable(reason));
        QCOMPARE(records->waiting(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*), min(lot), bool_and(operator IS NULL) FROM kelvra.records "
                                       "WHERE station = 'again'")),
                 QStringLiteral("2|L2027-014|t"));
    }

    // What a station refuses before its first board: no board is touched, no number taken.
    void refusedBeforeAnyBoard_data()
    {
        QTest::addColumn<QString>("conninfo");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("a password") << QStringLiteral("host=127.0.0.1 port=%1 user=station1 password=secret") << 2
                                    << QStringLiteral("--line holds a password");
        QTest::newRow("a password in a URI") << QStringLiteral("postgresql://station1:secret@127.0.0.1:%1/postgres")
                                             << 2 << QStringLiteral("~/.pgpass");
        QTest::newRow("no server") << QStringLiteral("host=127.0.0.1 port=%2 user=station1") << 1
                                   << QStringLiteral("Cannot reach the line's server 127.0.0.1:%2: Connection refused");
        QTest::newRow("a server that does not answer")
            << QStringLiteral("host=127.0.0.1 port=%3 user=station1 connect_timeout=2") << 1
            << QStringLiteral("Cannot reach the line's server 127.0.0.1:%3: timeout expired");
    }
    void refusedBeforeAnyBoard()
    {
        QFETCH(QString, conninfo);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const SilentListener silent;
        const int nobody = PostgresServer::freePort();
        const auto filled = [&](const QString &text) {
            return QString(text).replace(QStringLiteral("%1"), QString::number(m_server->port()))
                .replace(QStringLiteral("%2"), QString::number(nobody))
                .replace(QStringLiteral("%3"), QString::number(silent.port()));
        };
        QElapsedTimer clock;
        clock.start();
        const CliRun run = cli(program(filled(conninfo), QStringLiteral("untouched"), 2, QStringLiteral("refused"))
                               + QStringList{QStringLiteral("-q")});
        QVERIFY2(clock.elapsed() < 20'000, "a server that does not answer is given up within seconds");
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(filled(message)), qPrintable(run.err));
        QVERIFY2(!run.out.contains(QStringLiteral("sim1")), qPrintable(run.out));
        QCOMPARE(scalar(QStringLiteral("SELECT next FROM kelvra.counters WHERE name = 'untouched'")),
                 QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(TestLine)
#include "tst_line.moc"

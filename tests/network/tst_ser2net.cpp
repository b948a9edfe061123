#include "sim/ser2netprocess.h"
#include "tests/support/cliprocess.h"
#include "tests/support/randomimage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <memory>

namespace {

const QStringList oscillator{QStringLiteral("--osc"), QStringLiteral("11.0592")};
const QStringList part{QStringLiteral("--part"), QStringLiteral("KX8-A")};

// A kelvra-cli run that the test acts on while it works.
class RunningCli
{
public:
    RunningCli(const QStringList &arguments, const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(builtProgram(QStringLiteral("kelvra-cli")), arguments);
        m_process.closeWriteChannel();
    }
    ~RunningCli()
    {
        m_process.kill();
        m_process.waitForFinished(5'000);
    }

    // Whether stderr has shown the text within ten seconds.
    bool waitForStderr(const QString &text)
    {
        return QTest::qWaitFor(
            [&] {
                m_err += QString::fromLocal8Bit(m_process.readAllStandardError());
                return m_err.contains(text);
            },
            10'000);
    }
    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }
    CliRun finish()
    {
        if (!m_process.waitForFinished(30'000))
            return {-1, {}, QStringLiteral("did not finish")};
        m_err += QString::fromLocal8Bit(m_process.readAllStandardError());
        return {m_process.exitCode(), QString::fromLocal8Bit(m_process.readAllStandardOutput()), m_err};
    }

private:
    QProcess m_process;
    QString m_err;
};

// A local TCP port that takes no more connections: its one place in the
// queue is taken and it never accepts, so a new connection gets no answer.
class SilentHost
{
public:
    SilentHost()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length);
        ::listen(m_listener, 0);
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_queued = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(m_queued, reinterpret_cast<sockaddr *>(&address), length);
    }
    ~SilentHost()
    {
        ::close(m_queued);
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    int m_queued = -1;
    quint16 m_port = 0;
};

} // namespace

// kelvra-cli on ports that a real ser2net exports from kelvra-sim's ptys:
// raw and with telnet COM port control, the rate set through the server, a
// server that goes away, and the names that are no network ports.
class TestSer2Net : public QObject
{
    Q_OBJECT

    QTemporaryDir work;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
        for (const char *name : {"KELVRA_PORT", "KELVRA_PART", "KELVRA_OSC"})
            env.remove(QLatin1String(name));
        return env;
    }
    CliRun cli(const QStringList &arguments) const { return runCli(arguments, environment()); }

    QString image() const { return writeRandomImage(work.filePath(QStringLiteral("fw.bin")), 8192, 19); }

    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (Ser2NetProcess::program().isEmpty())
            QFAIL("ser2net is not installed; scripts/setup.sh installs it");
    }

    void programVerifyAndReadThroughEitherKind_data()
    {
        QTest::addColumn<bool>("comPortControl");
        QTest::addColumn<QString>("host");
        QTest::newRow("raw") << false << "127.0.0.1";
        QTest::newRow("RFC 2217") << true << "127.0.0.1";
        QTest::newRow("RFC 2217 on IPv6") << true << "::1";
    }
    void programVerifyAndReadThroughEitherKind()
    {
        QFETCH(bool, comPortControl);
        QFETCH(QString, host);
        const BuiltSim sim(part);
        Ser2NetConnection connection{sim.port(), comPortControl};
        connection.host = host;
        Ser2NetProcess server({connection});
        QVERIFY(server.start());
        const QStringList port{QStringLiteral("--port"), server.url(0)};
        const QString fw = image();

        CliRun run = cli(port + oscillator + part + QStringList{"program", fw});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        run = cli(port + oscillator + part + QStringList{"verify", fw});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QString back = work.filePath(QStringLiteral("back.bin"));
        run = cli(port + oscillator + part + QStringList{"read", "-o", back});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(contents(back), contents(fw));
    }

    // The settings' Com1 names the network port as it would a device.
    void comPortOfTheSettingsNamesANetworkPort()
    {
        const BuiltSim sim(part);
        Ser2NetProcess server({{sim.port(), true}});
        QVERIFY(server.start());
        QDir(work.path()).mkpath(QStringLiteral("config/Kelvra"));
        QFile conf(work.filePath(QStringLiteral("config/Kelvra/Kelvra.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[Ports]\nCom1=" + server.url(0).toUtf8() + "\nCom2=/dev/ttyS1\nCom3=/dev/ttyUSB0\nCom4=/dev/ttyACM0\n");
        conf.close();
        const CliRun run = cli(QStringList{"--port", "Com1"} + oscillator + QStringList{"info"});
        QFile::remove(conf.fileName());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(run.out.startsWith(QStringLiteral("Manufacturer ID: 15")));
    }

    // The configuration the README gives, with the pty for the adapter and
    // free local ports for its own.
    void documentedConfigurationServesBothKinds()
    {
        const BuiltSim sim(part);
        Ser2NetProcess server({{sim.port(), true}, {sim.port(), false}});
        QFile documented(QDir(qEnvironmentVariable("KELVRA_SOURCE_DIR")).filePath(QStringLiteral("docs/ser2net.yaml")));
        QVERIFY(documented.open(QIODevice::ReadOnly));
        QString yaml = QString::fromUtf8(documented.readAll());
        for (const auto &[given, local] : {std::pair{QStringLiteral("/dev/ttyUSB0"), sim.port()},
                                          std::pair{QStringLiteral("tcp(nodelay=true),3000"),
                                                    QStringLiteral("tcp(nodelay=true),127.0.0.1,%1").arg(server.connection(0).port)},
                                          std::pair{QStringLiteral("tcp(nodelay=true),2000"),
                                                    QStringLiteral("tcp(nodelay=true),127.0.0.1,%1").arg(server.connection(1).port)}}) {
            QVERIFY2(yaml.contains(given), qPrintable(given));
            yaml.replace(given, local);
        }
        server.setConfiguration(yaml);
        QVERIFY(server.start());
        const QStringList info{"--baud", "57600", "--osc", "11.0592", "info"};
        CliRun run = cli(QStringList{"--port", server.url(0)} + info);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The raw port's line stays at the configured rate; ser2net lets the
        // adapter go a moment after the other client left.
        QVERIFY(QTest::qWaitFor([&] {
            run = cli(QStringList{"--port", server.url(1), "--osc", "11.0592", "info"});
            return run.exitCode == 0;
        }, 5'000));
    }

    // ser2net sets the rate on the pty, and the paced part times the "U" at
    // what it finds there: a part that cannot time 57600 baud only fails to
    // answer when the rate really reached it.
    void rateIsSetOnTheServersLine_data()
    {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<QString>("baud");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrHas");
        const QStringList paced{"--pace"};
        const QStringList slowPart{"--pace", "--max-baud", "19200"};
        QTest::newRow("57600") << paced << "57600" << 0 << "Part Info Read OK.";
        QTest::newRow("57600 beyond the part") << slowPart << "57600" << 1
                                               << "The part did not answer \"U\" at 57600 baud";
        QTest::newRow("auto") << paced << "auto" << 0 << "Using 57600 baud.";
        QTest::newRow("auto falls back") << slowPart << "auto" << 0
                                         << "The part did not answer \"U\" at 57600 baud; using 19200 baud.";
    }
    void rateIsSetOnTheServersLine()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(QString, baud);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrHas);
        const BuiltSim sim(simOptions);
        Ser2NetProcess server({{sim.port(), true}});
        QVERIFY(server.start());
        const CliRun run = cli(QStringList{"--port", server.url(0), "--baud", baud} + oscillator + QStringList{"info"});
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
        QVERIFY2(run.err.contains(stderrHas), qPrintable(run.err));
    }

    void rawPortTakesNoAutomaticRate_data()
    {
        QTest::addColumn<QStringList>("others"); // the other boards of the job
        QTest::newRow("one board") << QStringList{};
        QTest::newRow("several boards") << QStringList{"--port", "/dev/null"};
    }
    void rawPortTakesNoAutomaticRate()
    {
        QFETCH(QStringList, others);
        const CliRun run = cli(QStringList{"--port", "tcp://127.0.0.1:2000", "--baud", "auto"} + others + oscillator
                               + QStringList{"info"});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(QStringLiteral("a raw port leaves the rate to its server")), qPrintable(run.err));
    }

    // Two boards behind two ser2net connections and a local one, in one job,
    // each with its line in the production log under the port it was given.
    void boardsOnSeveralMachinesAndALocalOne()
    {
        const BuiltSim raw(part), telnet(part), local(part);
        Ser2NetProcess server({{raw.port(), false}, {telnet.port(), true}});
        QVERIFY(server.start());
        const QString log = work.filePath(QStringLiteral("jobs.log"));
        const CliRun run = cli(QStringList{"--port", server.url(0), "--port", server.url(1), "--port", local.port(),
                                           "--log", log}
                               + oscillator + part + QStringList{"program", image()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QString localName = QStringLiteral("pts") + QFileInfo(local.port()).fileName();
        for (const QString &board : {server.url(0).section(QStringLiteral("://"), 1),
                                     server.url(1).section(QStringLiteral("://"), 1), localName})
            QVERIFY2(run.out.contains(QRegularExpression(QStringLiteral("^%1 +Flash Verified OK\\.").arg(QRegularExpression::escape(board)),
                                                         QRegularExpression::MultilineOption)),
                     qPrintable(run.out));
        QStringList ports;
        for (const QByteArray &line : contents(log).split('\n')) {
            if (!line.isEmpty())
                ports << QJsonDocument::fromJson(line).object().value(QStringLiteral("port")).toString();
        }
        ports.sort();
        QStringList expected{server.url(0), server.url(1), local.port()};
        expected.sort();
        QCOMPARE(ports, expected);
    }

    void connectionFailures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("stderrHas");
        QTest::newRow("a name that does not resolve")
            << "tcp://no-such-board.invalid:2000" << "Cannot connect to no-such-board.invalid:2000: the host name is not known.";
        QTest::newRow("no answer") << "tcp://127.0.0.1:%1" << "the host did not answer within 5 s";
    }
    void connectionFailures()
    {
        QFETCH(QString, url);
        QFETCH(QString, stderrHas);
        const SilentHost silent;
        if (url.contains(QStringLiteral("%1")))
            url = url.arg(silent.port());
        const CliRun run = cli(QStringList{"--port", url} + oscillator + QStringList{"info"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(stderrHas), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
    }

    // The server refused, or not telnet: one line naming HOST:PORT, exit 1;
    // once the right server is up, the same command works.
    void refusedPortWorksOnceTheServerIsBack()
    {
        const BuiltSim sim(part);
        Ser2NetProcess server({{sim.port(), true}});
        QVERIFY(server.start());
        const QStringList info = QStringList{"--port", server.url(0)} + oscillator + QStringList{"info"};
        const QString hostAndPort = server.url(0).section(QStringLiteral("://"), 1);
        server.stop();
        CliRun run = cli(info);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("Cannot connect to %1: the connection was refused").arg(hostAndPort)),
                 qPrintable(run.err));
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
        QVERIFY(server.start());
        run = cli(info);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    }

    // ser2net turns a second client away with a line, then closes; the close
    // meets the client's telnet request and becomes a reset, which may take
    // the line with it.
    void boardHeldByAnotherClient()
    {
        const BuiltSim sim(part);
        Ser2NetProcess server({{sim.port(), true}});
        QVERIFY(server.start());
        const int other = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(server.connection(0).port);
        QCOMPARE(::connect(other, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        QTest::qWait(200); // ser2net opens the pty for it
        const CliRun run = cli(QStringList{"--port", server.url(0)} + oscillator + QStringList{"info"});
        ::close(other);
        QCOMPARE(run.exitCode, 1);
        const QRegularExpression turnedAway(
            QStringLiteral("^The connection to 127\\.0\\.0\\.1:%1 was (closed|reset) by the server"
                           "( \\(\"Port already in use\"\\))?\\.\n$")
                .arg(server.connection(0).port));
        QVERIFY2(turnedAway.match(run.err).hasMatch(), qPrintable(run.err));
    }

    // A server that takes one client at a time may keep the next one waiting
    // without a word: the message says it may be busy, not only "raw".
    void silentServerMayBeBusy()
    {
        QTcpServer busy;
        QVERIFY(busy.listen(QHostAddress::LocalHost));
        const CliRun run = cli(QStringList{"--port", QStringLiteral("rfc2217://127.0.0.1:%1").arg(busy.serverPort())}
                               + oscillator + QStringList{"info"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("it may be serving another client")), qPrintable(run.err));
    }

    void rawServerOnAnRfc2217Port()
    {
        const BuiltSim sim(part);
        Ser2NetProcess server({{sim.port(), false}});
        QVERIFY(server.start());
        const QString url = server.url(0).replace(QStringLiteral("tcp://"), QStringLiteral("rfc2217://"));
        const CliRun run = cli(QStringList{"--port", url} + oscillator + QStringList{"info"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("did not take up telnet COM port control (RFC 2217)")),
                 qPrintable(run.err));
    }

    // ser2net stopped in the middle of a job: the job fails with the port
    // named, and the next one, once ser2net is back, works.
    void serverStoppedDuringAProgram_data()
    {
        QTest::addColumn<bool>("comPortControl");
        QTest::newRow("raw") << false;
        QTest::newRow("RFC 2217") << true;
    }
    void serverStoppedDuringAProgram()
    {
        QFETCH(bool, comPortControl);
        const BuiltSim sim(part + QStringList{"--pace"});
        Ser2NetProcess server({{sim.port(), comPortControl}});
        QVERIFY(server.start());
        const QString hostAndPort = server.url(0).section(QStringLiteral("://"), 1);
        const QStringList program = QStringList{"--port", server.url(0)} + oscillator + part + QStringList{"program", image()};
        {
            RunningCli running(program, environment());
            QVERIFY(running.waitForStderr(QStringLiteral("Programming")));
            server.stop();
            const CliRun run = running.finish();
            QCOMPARE(run.exitCode, 1);
            // A server that stops with a record of ours unread resets the connection.
            QVERIFY2(run.err.contains(QRegularExpression(QStringLiteral("The connection to %1 was (closed|reset) by the server\\.")
                                                             .arg(QRegularExpression::escape(hostAndPort)))),
                     qPrintable(run.err));
            QVERIFY2(!run.err.contains(QStringLiteral("Verify OK")), qPrintable(run.err));
        }
        QVERIFY(server.start());
        const CliRun again = cli(QStringList{"--port", server.url(0)} + oscillator + QStringList{"info"});
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
    }

    // A server that hangs (stopped, its connection open) is named as the one
    // that stopped answering, after the part's own time-out text.
    void serverThatHangsIsNamed_data() { serverStoppedDuringAProgram_data(); }
    void serverThatHangsIsNamed()
    {
        QFETCH(bool, comPortControl);
        const BuiltSim sim(part + QStringList{"--pace"});
        Ser2NetProcess server({{sim.port(), comPortControl}});
        QVERIFY(server.start());
        const QString hostAndPort = server.url(0).section(QStringLiteral("://"), 1);
        RunningCli running(QStringList{"--port", server.url(0)} + oscillator + part + QStringList{"program", image()},
                           environment());
        QVERIFY(running.waitForStderr(QStringLiteral("Programming")));
        server.signal(SIGSTOP);
        const CliRun run = running.finish();
        server.signal(SIGCONT);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("%1 stopped answering.").arg(hostAndPort)), qPrintable(run.err));
    }

    void lostDuringTheStatusByteAndBootVectorRewrite()
    {
        const BuiltSim sim(QStringList{"--erase-seconds", "2"});
        Ser2NetProcess server({{sim.port(), true}});
        QVERIFY(server.start());
        RunningCli running(QStringList{"--port", server.url(0)} + oscillator
                               + QStringList{"protect", "--write", "--status", "00", "--vector", "FC", "--yes"},
                           environment());
        QVERIFY(running.waitForStderr(QStringLiteral("Erasing Status/Boot Vector")));
        server.stop();
        const CliRun run = running.finish();
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QRegularExpression(QStringLiteral("was (closed|reset) by the server\\. The part may be "
                                                                    "left with its status byte and boot vector erased"))),
                 qPrintable(run.err));
    }

    void signalEndsAJobOnANetworkPort_data()
    {
        QTest::addColumn<bool>("duringTheProgram"); // else while the host does not answer
        QTest::newRow("during a program") << true;
        QTest::newRow("while the host does not answer") << false;
    }
    void signalEndsAJobOnANetworkPort()
    {
        QFETCH(bool, duringTheProgram);
        const BuiltSim sim(part + QStringList{"--pace"});
        Ser2NetProcess server({{sim.port(), true}});
        QVERIFY(server.start());
        const SilentHost silent;
        const QString url = duringTheProgram ? server.url(0) : QStringLiteral("tcp://127.0.0.1:%1").arg(silent.port());
        RunningCli running(QStringList{"--port", url} + oscillator + part + QStringList{"program", image()},
                           environment());
        if (duringTheProgram)
            QVERIFY(running.waitForStderr(QStringLiteral("Programming")));
        else
            QTest::qWait(500);
        running.signal(SIGINT);
        const CliRun run = running.finish();
        QCOMPARE(run.exitCode, 130);
        QVERIFY2(run.err.contains(QStringLiteral("Interrupted.")), qPrintable(run.err));
        // The wait the signal cut short is the signal's doing, no failure of the port.
        QVERIFY2(!run.err.contains(QStringLiteral("was given up")), qPrintable(run.err));
    }

    void portsCommandConnects()
    {
        const BuiltSim raw(part), telnet(part);
        Ser2NetProcess server({{raw.port(), false}, {telnet.port(), true}});
        QVERIFY(server.start());
        CliRun run = cli({"ports", "--port", server.url(0)});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(QStringLiteral("connects:    yes (raw; the server sets the line)")), qPrintable(run.out));
        run = cli({"ports", "--port", server.url(1)});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(QStringLiteral("takes:       1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200 baud")),
                 qPrintable(run.out));
        run = cli({"ports", "--port", server.url(0).replace(QStringLiteral("tcp://"), QStringLiteral("rfc2217://"))});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.out.contains(QStringLiteral("connects:    no")), qPrintable(run.out));
    }

    void badNamesAreUsageErrors_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no port") << "tcp://board1" << "it has no port number";
        QTest::newRow("empty port") << "tcp://board1:" << "it has no port number";
        QTest::newRow("port 0") << "tcp://board1:0" << "1 to 65535, not '0'";
        QTest::newRow("port above 65535") << "rfc2217://board1:65536" << "1 to 65535, not '65536'";
        QTest::newRow("unknown scheme") << "telnet://board1:2000" << "the scheme telnet:// is unknown";
        QTest::newRow("socket://") << "socket://board1:2000" << "is tcp:// here";
        QTest::newRow("empty host") << "tcp://:2000" << "the host is empty";
        QTest::newRow("space") << "tcp://board 1:2000" << "it contains a space";
        QTest::newRow("user") << "tcp://pi@board1:2000" << "takes no user or password";
        QTest::newRow("user and password") << "rfc2217://pi:secret@board1:2000" << "takes no user or password";
        QTest::newRow("IPv6 without brackets") << "tcp://::1:2000" << "an IPv6 address goes in brackets";
        QTest::newRow("no IPv6 in brackets") << "tcp://[board1]:2000" << "is no IPv6 address";
        QTest::newRow("a path after the port") << "tcp://board1:2000/ttyS0" << "nothing may follow the port number";
    }
    void badNamesAreUsageErrors()
    {
        QFETCH(QString, url);
        QFETCH(QString, reason);
        for (const QStringList &command : {QStringList{"info"}, QStringList{"--port", "/dev/null", "info"}}) {
            const CliRun run = cli(QStringList{"--port", url} + oscillator + command);
            QCOMPARE(run.exitCode, 2);
            QVERIFY2(run.err.contains(reason), qPrintable(run.err));
            QVERIFY2(run.err.contains(QStringLiteral("tcp://HOST:PORT")) && run.err.contains(QStringLiteral("rfc2217://HOST:PORT")),
                     qPrintable(run.err));
        }
    }
};

QTEST_GUILESS_MAIN(TestSer2Net)
#include "tst_ser2net.moc"

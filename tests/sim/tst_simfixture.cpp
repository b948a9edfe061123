#include "production/partpresence.h"
#include "protocol/seriallink.h"
#include "sim/simulator.h"
#include "tests/support/cliprocess.h"
#include "transport/serialport.h"

#include <QProcess>
#include <QTest>

#include <csignal>

namespace {

// Whether the part on the line answers a "U" within half a second.
bool answers(SerialLink &link)
{
    return partAnswers(link, 0.5, [] { return false; });
}

// kelvra-sim as a child process whose part is reached through the real serial port.
struct SimOnLine
{
    explicit SimOnLine(const QStringList &more = {}) : link(port)
    {
        process.start(builtProgram(QStringLiteral("kelvra-sim")),
                      QStringList{QStringLiteral("--part"), QStringLiteral("KX8-A")} + more);
        if (!process.waitForReadyRead(10'000))
            qFatal("kelvra-sim printed no port");
        port.setPortName(QString::fromLocal8Bit(process.readLine().trimmed()));
        port.open();
        port.applyLineSettings(ispLineSettings);
    }
    ~SimOnLine()
    {
        process.terminate();
        process.waitForFinished(10'000);
    }

    QProcess process;
    SerialPort port;
    SerialLink link;
};

} // namespace

// The simulated part taken off its line and a new one put on: the pty stays,
// the part off it answers nothing, and the new one is erased.
class TestSimFixture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newPartIsErasedAndSilentUntilPutOn()
    {
        Simulator simulator({.flashSize = 8192});
        simulator.setFlash(0x10, QByteArray::fromHex("0102"));
        simulator.setProtection(0xFE, 0x00, 0x00);
        SerialPort port;
        port.setPortName(simulator.portName());
        port.open();
        port.applyLineSettings(ispLineSettings);
        SerialLink link(port);
        QVERIFY(answers(link));

        simulator.takeOff();
        QVERIFY(!simulator.isOn());
        QVERIFY(!answers(link));
        simulator.putOn();
        QVERIFY(answers(link));
        QCOMPARE(simulator.flash(), QByteArray(8192, char(0xFF)));
        QCOMPARE(simulator.securityByte(), 0xFF);
        QCOMPARE(simulator.statusByte(), 0xFF);
    }

    // kelvra-sim's three ways: standard input, signals, and a cycle of its own.
    void kelvraSimTakesItsPartOffAndPutsOneOn_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("standard input") << "stdin";
        QTest::newRow("signals") << "signals";
        QTest::newRow("cycle") << "cycle";
    }
    void kelvraSimTakesItsPartOffAndPutsOneOn()
    {
        QFETCH(QString, control);
        SimOnLine part(control == QLatin1String("cycle") ? QStringList{QStringLiteral("--cycle"), QStringLiteral("1.5,1.5")}
                                                         : QStringList{});
        QProcess &sim = part.process;
        SerialLink &link = part.link;
        QVERIFY(answers(link));

        const auto change = [&](const QByteArray &command, int signal) {
            if (control == QLatin1String("stdin"))
                sim.write(command + '\n');
            else if (control == QLatin1String("signals"))
                ::kill(pid_t(sim.processId()), signal);
            // Each change is said once done.
            while (!sim.canReadLine())
                QVERIFY(sim.waitForReadyRead(10'000));
            QCOMPARE(sim.readLine(), command.left(3).trimmed() + '\n');
        };
        change("off", SIGUSR1);
        QVERIFY(!answers(link));
        change("on", SIGUSR2);
        QVERIFY(answers(link));
        sim.terminate();
        QVERIFY(sim.waitForFinished(10'000));
        QCOMPARE(sim.exitCode(), 0);
    }

    void faultsOfTheNewPart()
    {
        SimOnLine part;
        QProcess &sim = part.process;
        SerialLink &link = part.link;
        sim.write("off\non silent\n");
        while (sim.bytesAvailable() < 7)
            QVERIFY(sim.waitForReadyRead(10'000));
        QCOMPARE(sim.readAll(), QByteArray("off\non\n"));
        QVERIFY(!answers(link));
        // An unknown command or fault is said, and changes nothing.
        sim.write("on loud\nflip\n");
        sim.waitForReadyRead(2000);
        QTest::qWait(200);
        const QByteArray said = sim.readAllStandardError();
        QVERIFY2(said.contains("loud") && said.contains("unknown command \"flip\""), said.constData());
        QVERIFY(!answers(link));
    }
};

QTEST_GUILESS_MAIN(TestSimFixture)
#include "tst_simfixture.moc"

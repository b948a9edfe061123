#include "base/hexformat.h"
#include "protocol/seriallink.h"
#include "tests/support/cliprocess.h"
#include "transport/serialport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The kelvra-sim program as a user starts it.
class TestSimProgram : public QObject
{
    Q_OBJECT

    static QString program() { return builtProgram(QStringLiteral("kelvra-sim")); }

private Q_SLOTS:
    void servesUntilSignalled_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void servesUntilSignalled()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        const QString linkPath = dir.filePath(QStringLiteral("ttyKX"));
        QProcess sim;
        sim.start(program(), {"--part", "kx8-a", "--link", linkPath});
        // The printed line doubles as the sign that the program is ready, so the link is looked at
        // only after it has arrived.
        QVERIFY(sim.waitForReadyRead(5000));
        const QString ptyPath = QString::fromLocal8Bit(sim.readLine()).trimmed();
        QVERIFY2(ptyPath.startsWith(QStringLiteral("/dev/pts/")), qPrintable(ptyPath));
        QCOMPARE(QFileInfo(linkPath).symLinkTarget(), ptyPath);

        // The link leads to the part: an 8 KB one, as asked for.
        SerialPort port;
        port.setPortName(linkPath);
        port.open();
        port.applyLineSettings(QStringLiteral("19200,n,8,1"));
        SerialLink link(port);
        const QString record = buildRecord(5, 0, {0, 2});
        link.write(record);
        // The part echoes the 15 characters of the record and then adds its answer, so 18
        // characters are awaited: the echo, two digits and the full stop.
        QCOMPARE(link.ReadPort(record.size() + 3), record + "08.");
        port.close();

        ::kill(pid_t(sim.processId()), signal);
        QVERIFY(sim.waitForFinished(5000));
        // A process killed by the signal's default action would be reported as a crash, so a
        // normal exit shows that the program caught the signal and shut down by itself.
        QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.exitCode(), 0);
        // isSymLink() looks at the link itself, so a link left dangling after the pty has gone
        // would still be found.
        QVERIFY(!QFileInfo(linkPath).isSymLink());
    }

    void refusesBadUse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown part") << QStringList{"--part", "KX99"} << 2 << "Unknown part \"KX99\"";
        QTest::newRow("unknown fault") << QStringList{"--fault", "sleepy"} << 2 << "Unknown fault \"sleepy\"";
        QTest::newRow("fault without its value") << QStringList{"--fault", "fail-at"} << 2 << "needs a value";
        QTest::newRow("unknown option") << QStringList{"--speed"} << 2 << "speed";
        QTest::newRow("bad erase time") << QStringList{"--erase-seconds", "-1"} << 2 << "--erase-seconds";
        QTest::newRow("bad fastest rate") << QStringList{"--max-baud", "fast"} << 2 << "--max-baud";
    }
    void refusesBadUse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QProcess sim;
        sim.start(program(), arguments);
        // Had the arguments been accepted, the program would go on serving and this wait would
        // time out.
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), exitCode);
        // Standard output is where a caller reads the pty path, so a refused start must leave it
        // empty.
        QVERIFY(sim.readAllStandardOutput().isEmpty());
        const QString error = QString::fromLocal8Bit(sim.readAllStandardError());
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    // The program may replace a symbolic link at the given path but must not touch an ordinary
    // file. The content is read back afterwards, since the exit code alone would not show that the
    // file had been overwritten.
    void keepsAFileInTheLinksPlace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
        file.close();
        QProcess sim;
        sim.start(program(), {"--link", path});
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), 1);
        QVERIFY(QString::fromLocal8Bit(sim.readAllStandardError()).contains(QStringLiteral("not a symbolic link")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep me"));
    }

    void helpListsOptionsAndFaults()
    {
        QProcess sim;
        sim.start(program(), {"--help"});
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), 0);
        const QString help = QString::fromLocal8Bit(sim.readAllStandardOutput());
        // The word itself serves as the failure message, so the report names the entry missing
        // from the help.
        for (const char *word : {"--part", "--link", "--pace", "--fault", "--erase-seconds", "silent",
                                 "hangup-after=N", "erase-fail=K", "display-delay=S"})
            QVERIFY2(help.contains(QLatin1String(word)), word);
    }
};

QTEST_GUILESS_MAIN(TestSimProgram)
#include "tst_simprogram.moc"

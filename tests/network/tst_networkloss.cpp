#include "sim/ser2netprocess.h"
#include "tests/support/cliprocess.h"
#include "tests/support/randomimage.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sched.h>

namespace {

const QStringList job{QStringLiteral("--osc"), QStringLiteral("11.0592"), QStringLiteral("--part"),
                      QStringLiteral("KX8-A")};

// Runs a system program to its end; true when it succeeded.
bool run(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.start(program, arguments);
    if (process.waitForFinished(10'000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0)
        return true;
    *error = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
           + QString::fromLocal8Bit(process.readAllStandardError()) + process.errorString();
    return false;
}

} // namespace

// kelvra-cli through a real ser2net on a connection that loses packets. The
// test runs in a network namespace of its own, so that only its loopback
// device loses them: nftables drops a share of the packets to and from the
// server's port, both ways, and TCP resends them.
class TestNetworkLoss : public QObject
{
    Q_OBJECT

    QTemporaryDir work;


private Q_SLOTS:
    void initTestCase()
    {
        if (Ser2NetProcess::program().isEmpty())
            QFAIL("ser2net is not installed; scripts/setup.sh installs it");
        if (QStandardPaths::findExecutable(QStringLiteral("nft"), {"/usr/sbin", "/sbin"}).isEmpty())
            QFAIL("nft is not installed; scripts/setup.sh installs nftables");
        if (::unshare(CLONE_NEWNET) != 0)
            QSKIP("no network namespace of its own may be made here (it takes CAP_SYS_ADMIN)");
        QString error;
        QVERIFY2(run(QStringLiteral("ip"), {"link", "set", "lo", "up"}, &error), qPrintable(error));
        // ser2net looks its address up as configured addresses allow, and
        // loopback addresses alone allow none: a documentation address on
        // the loopback device makes IPv4 configured.
        QVERIFY2(run(QStringLiteral("ip"), {"addr", "add", "192.0.2.1/32", "dev", "lo"}, &error), qPrintable(error));
    }

    // Each exchange's segments are lost one in twenty: the jobs take longer,
    // and every one succeeds.
    void jobsSucceedAtFivePercentLoss_data()
    {
        QTest::addColumn<bool>("comPortControl");
        QTest::newRow("raw") << false;
        QTest::newRow("RFC 2217") << true;
    }
    void jobsSucceedAtFivePercentLoss()
    {
        QFETCH(bool, comPortControl);
        const BuiltSim sim(job.mid(2));
        Ser2NetProcess server({{sim.port(), comPortControl}});
        const QString port = QString::number(server.connection(0).port);
        const QString table = QStringLiteral("loss") + port;
        const QString rules = QStringLiteral("table inet %1 {\n"
                                             "  chain out {\n"
                                             "    type filter hook output priority 0\n"
                                             "    tcp sport %2 numgen random mod 100 < 5 drop\n"
                                             "    tcp dport %2 numgen random mod 100 < 5 drop\n"
                                             "  }\n"
                                             "}\n")
                                  .arg(table, port);
        QTemporaryDir rulesFolder;
        QFile rulesFile(rulesFolder.filePath(QStringLiteral("loss.nft")));
        QVERIFY(rulesFile.open(QIODevice::WriteOnly) && rulesFile.write(rules.toLatin1()) > 0);
        rulesFile.close();
        QString error;
        QVERIFY2(run(QStringLiteral("nft"), {"-f", rulesFile.fileName()}, &error), qPrintable(error));
        const auto dropRules = qScopeGuard([&] { run(QStringLiteral("nft"), {"delete", "table", "inet", table}, &error); });
        QVERIFY(server.start());

        const QString fw = writeRandomImage(work.filePath(QStringLiteral("fw.bin")), 1024, 5);
        for (int attempt = 1; attempt <= 4; ++attempt) {
            const CliRun result = runCli(QStringList{"--port", server.url(0)} + job + QStringList{"program", fw});
            QVERIFY2(result.exitCode == 0,
                     qPrintable(QStringLiteral("job %1: %2").arg(attempt).arg(result.err.right(600))));
        }
    }
};

QTEST_GUILESS_MAIN(TestNetworkLoss)
#include "tst_networkloss.moc"

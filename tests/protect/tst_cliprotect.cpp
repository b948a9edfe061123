/*
 * Checks kelvra-cli from the outside, by its arguments, its exit code and the text on its two
 * output streams. Results are expected on standard output, progress and error messages on standard
 * error. All tests but the round trip put the same simulated-part options in front of their
 * command. The round trip takes two runs against one part, so it starts that part itself and
 * reaches it by its port.
 */
#include "tests/support/cliprocess.h"

#include <QTest>

namespace {

const QStringList simulated = {"--sim", "--osc", "20"};

} // namespace

// kelvra-cli's info, protect and erase, as a user runs them.
class CliProtectTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void info();
    void protectionRoundTrip();
    void refusedArguments_data();
    void refusedArguments();
    void eraseAllBlocksOfThePart();
};

void CliProtectTest::info()
{
    const CliRun run = runCli(simulated + QStringList{"info"});
    QCOMPARE(run.exitCode, 0);
    // The prefix stops before the value of Device ID2, which leaves that value open; the count of
    // three line ends then rules out further complete lines.
    QVERIFY2(run.out.startsWith("Manufacturer ID: 15 (Vantrel)\nDevice ID1: C2\nDevice ID2: "),
             qPrintable(run.out));
    QCOMPARE(run.out.count('\n'), 3);
    QVERIFY(run.err.contains("Part Info Read OK."));
}

void CliProtectTest::protectionRoundTrip()
{
    // Both runs below name this part's port, so the second reads back what the first wrote. The
    // object has to live until the last run is over.
    BuiltSim part({});
    const QStringList port = {"--port", part.port(), "--osc", "11.0592"};

    const CliRun write = runCli(port + QStringList{"protect", "--write", "--status", "a", "--vector", "FC",
                                             "--bits", "1,3", "--yes"});
    QCOMPARE(write.exitCode, 0);
    QVERIFY2(write.err.endsWith("Security Bit 3 Programmed OK.\n"), qPrintable(write.err));

    const CliRun read = runCli(port + QStringList{"protect"});
    QCOMPARE(read.exitCode, 0);
    // The single digit a comes back as 0A. Bits 1 and 3 show as the two "No" entries, while bit 2,
    // left out of --bits, leaves reading allowed.
    QCOMPARE(read.out, QStringLiteral("Vector: FC\nStatus: 0A\n"
                                      "Security: No Part Programming,  Allow Part Read, No MOVX\n"));
}

void CliProtectTest::refusedArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    // --yes is already given, so that a row built on this fails for its own bad value and not for
    // a missing confirmation.
    const QStringList write = {"protect", "--write", "--yes"};
    QTest::newRow("not hex") << write + QStringList{"--status", "5G", "--vector", "00"} << "'5G'";
    QTest::newRow("three digits") << write + QStringList{"--status", "1FF", "--vector", "00"}
                                  << "'1FF'";
    QTest::newRow("no vector") << write + QStringList{"--status", "5A"} << "--vector HH";
    QTest::newRow("bit 4") << write + QStringList{"--status", "5A", "--vector", "00", "--bits", "1,4"}
                           << "'4'";
    QTest::newRow("value without --write") << QStringList{"protect", "--status", "5A"} << "--write";
    // Without a terminal to ask on, only --yes may erase the status byte.
    QTest::newRow("no terminal, no --yes")
        << QStringList{"protect", "--write", "--status", "5A", "--vector", "00"} << "--yes";
    QTest::newRow("erase without part") << QStringList{"erase", "all"} << "--part";
    QTest::newRow("erase without blocks") << QStringList{"--part", "KX64-A", "erase"} << "'all'";
    // Block 0 exists, but one block out of range refuses the whole command before anything is
    // erased.
    QTest::newRow("block the part lacks") << QStringList{"--part", "KX32-A", "erase", "0", "3"}
                                          << "KX32-A has no block 3";
    QTest::newRow("not a block") << QStringList{"--part", "KX64-A", "erase", "5"} << "'5'";
}

void CliProtectTest::refusedArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const CliRun run = runCli(simulated + arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY2(!run.err.contains("Init OK"), "the part was not to be touched");
}

void CliProtectTest::eraseAllBlocksOfThePart()
{
    const CliRun run = runCli(simulated + QStringList{"--part", "KX16-A", "erase", "all"});
    QCOMPARE(run.exitCode, 0);
    // Compares all that follows the first "Init OK" line. The estimate is for two 8 KB blocks at
    // 20 MHz: 2 x 114.80 = 229.60, shown as 230.
    QCOMPARE(run.err.section("Init OK\n", 1),
             QStringLiteral("This Erase Operation may take up to 230 Seconds.\n"
                            "Erasing Block 0.\nBlock 0 Erased.\nErasing Block 1.\nBlock 1 Erased.\n"
                            "The Selected Blocks have been Erased.\n"));
}

QTEST_GUILESS_MAIN(CliProtectTest)
#include "tst_cliprotect.moc"

/*
 * Checks how kelvra-cli chooses and reports the serial rate, by running info against a simulator
 * started with a chosen limit or against the built-in part. A fixed rate must work or fail as
 * asked, while auto starts at 57600 baud and falls back to 19200. Rates outside the accepted list
 * are usage errors with status 2; a part that does not answer gives status 1.
 */
#include "tests/support/cliprocess.h"

#include <QTest>

// kelvra-cli --baud against kelvra-sim parts whose oscillators time some
// rates and not others.
class TestCliBaud : public QObject
{
    Q_OBJECT

    static QProcessEnvironment environment()
    {
        // Clears the three variables that stand in for options, so the part, port and frequency
        // come from the command line or the defaults.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"KELVRA_PORT", "KELVRA_PART", "KELVRA_OSC"})
            env.remove(QLatin1String(name));
        return env;
    }

private Q_SLOTS:
    void reachesThePart_data()
    {
        QTest::addColumn<QStringList>("part"); // kelvra-sim's options
        QTest::addColumn<QString>("baud");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrHas");

        const QStringList slowPart{"--max-baud", "19200"};
        QTest::newRow("a rate the part times") << QStringList{} << "115200" << 0 << "Part Info Read OK.";
        QTest::newRow("a rate beyond the part")
            << slowPart << "57600" << 1
            << "The part did not answer \"U\" at 57600 baud; its oscillator may not time that rate. "
               "Try --baud 19200.";
        // The same simulator also answers at 115200, so auto is not a search for the fastest rate:
        // its first choice is 57600.
        QTest::newRow("auto at the faster rate") << QStringList{} << "auto" << 0 << "Using 57600 baud.";
        QTest::newRow("auto falls back")
            << slowPart << "auto" << 0 << "The part did not answer \"U\" at 57600 baud; using 19200 baud.";
        // The failed try at 57600 is the first rate this part measures, and it keeps it. The
        // fallback to 19200 then fails too, and only a reset helps.
        QTest::newRow("auto against a part that keeps its first measure")
            << (slowPart + QStringList{"--lock-once"}) << "auto" << 1
            << "nor at 19200 baud after it. A part that keeps the first rate it measured needs a reset: "
               "reset the part and run again with --baud 19200.";
    }
    void reachesThePart()
    {
        QFETCH(QStringList, part);
        QFETCH(QString, baud);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrHas);
        // A new simulator for each row, so a rate locked in one row cannot affect the next.
        const BuiltSim sim(part);
        const CliRun run = runCli({"--port", sim.port(), "--osc", "11.0592", "--baud", baud, "info"}, environment());
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(stderrHas), qPrintable(run.err));
        // A failed run must leave stdout empty, so that a script does not take part of a result
        // for an answer.
        if (exitCode == 0)
            QCOMPARE(run.out, QStringLiteral("Manufacturer ID: 15 (Vantrel)\nDevice ID1: C2\nDevice ID2: 40\n"));
        else
            QVERIFY(run.out.isEmpty());
    }

    void builtInPartTakesEveryRate()
    {
        for (const char *baud : {"1200", "57600", "115200", "auto"}) {
            const CliRun run = runCli({"--sim", "--baud", baud, "info"}, environment());
            // The loop has no data rows to name the failing case, so the message carries the rate.
            QVERIFY2(run.exitCode == 0, qPrintable(QStringLiteral("%1: %2").arg(baud, run.err)));
        }
    }

    void rateOutsideTheListIsAUsageError_data()
    {
        QTest::addColumn<QString>("baud");
        // 56000 is close to the valid 57600 but must be refused, not rounded to it.
        QTest::newRow("between the rates") << "56000";
        QTest::newRow("below them") << "300";
        QTest::newRow("above them") << "230400";
        QTest::newRow("no number") << "fast";
        QTest::newRow("empty") << "";
    }
    void rateOutsideTheListIsAUsageError()
    {
        QFETCH(QString, baud);
        const CliRun run = runCli({"--sim", "--baud", baud, "info"}, environment());
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(QStringLiteral("--baud takes one of 1200,")), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCliBaud)
#include "tst_clibaud.moc"

// A simulated part kept in a state file (--sim-state): what one run of
// kelvra-cli --sim or kelvra-sim leaves on the part, the next run finds there.
#include "tests/support/cliprocess.h"
#include "tests/support/wholefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// 32 bytes at 0100h, and the end-of-file record.
const QByteArray image = ":10010000000102030405060708090A0B0C0D0E0F77\n"
                         ":10011000101112131415161718191A1B1C1D1E1F67\n"
                         ":00000001FF\n";

} // namespace

class TestSimState : public QObject
{
    Q_OBJECT

private:
    QString file(const QString &name) const { return dir.filePath(name); }
    // kelvra-cli on a KX8-A of --sim kept in state.json.
    CliRun kept(const QStringList &arguments)
    {
        return runCli(QStringList{"--sim", "--part", "KX8-A", "--sim-state", file("state.json")} + arguments);
    }

    QTemporaryDir dir;

private Q_SLOTS:
    void init()
    {
        QFile::remove(file("state.json"));
        writeFile(file("app.hex"), image);
    }

    // Without the file every run has a new, erased part.
    void programThenVerifyInTwoRuns()
    {
        const CliRun program = kept({"program", file("app.hex")});
        QVERIFY2(program.exitCode == 0, qPrintable(program.err));
        const CliRun verify = kept({"verify", file("app.hex")});
        QVERIFY2(verify.exitCode == 0, qPrintable(verify.err));
        QVERIFY2(verify.err.contains("Flash Verified OK."), qPrintable(verify.err));

        const CliRun fresh = runCli({"--sim", "--part", "KX8-A", "-q", "verify", file("app.hex")});
        QCOMPARE(fresh.exitCode, 1);

        // The file took its place whole: no temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList({"state.json*"}, QDir::Files), QStringList{"state.json"});
    }

    void protectionAndEraseAreKept()
    {
        const CliRun write = kept({"protect", "--write", "--status", "A5", "--vector", "3C", "--bits", "3", "--yes"});
        QVERIFY2(write.exitCode == 0, qPrintable(write.err));
        const CliRun read = kept({"protect"});
        QVERIFY2(read.exitCode == 0, qPrintable(read.err));
        QVERIFY2(read.out.contains("Vector: 3C") && read.out.contains("Status: A5"), qPrintable(read.out));
        QVERIFY2(read.out.contains("Allow Part Read, No MOVX"), qPrintable(read.out));

        QCOMPARE(kept({"program", file("app.hex")}).exitCode, 0);
        QCOMPARE(kept({"-q", "blank"}).exitCode, 1);
        QCOMPARE(kept({"erase", "all"}).exitCode, 0);
        QCOMPARE(kept({"-q", "blank"}).exitCode, 0);
    }

    // A run that leaves the part as it found it writes nothing.
    void anUnchangedPartWritesNoFile()
    {
        const CliRun info = kept({"info"});
        QVERIFY2(info.exitCode == 0, qPrintable(info.err));
        QVERIFY(!QFile::exists(file("state.json")));
    }

    // kelvra-sim reads and writes the same file: what kelvra-cli programmed, a
    // kelvra-sim part verifies, and what that part was given, the next run has.
    void kelvraSimKeepsThePartToo()
    {
        QCOMPARE(kept({"program", file("app.hex")}).exitCode, 0);
        {
            const BuiltSim sim({"--part", "KX8-A", "--sim-state", file("state.json")});
            const QStringList port = {"--port", sim.port(), "--osc", "11.0592", "--part", "KX8-A"};
            const CliRun verify = runCli(port + QStringList{"verify", file("app.hex")});
            QVERIFY2(verify.exitCode == 0, qPrintable(verify.err));
            const CliRun protect = runCli(
                port + QStringList{"protect", "--write", "--status", "00", "--vector", "12", "--yes"});
            QVERIFY2(protect.exitCode == 0, qPrintable(protect.err));
        } // SIGTERM: kelvra-sim writes the part back as it ends
        const CliRun read = kept({"protect"});
        QVERIFY2(read.out.contains("Vector: 12") && read.out.contains("Status: 00"), qPrintable(read.out));
        QCOMPARE(kept({"verify", file("app.hex")}).exitCode, 0);
    }

    // A state the next run would not find is no success.
    void aStateThatCannotBeWrittenFailsTheRun()
    {
        const QString nowhere = file("missing/state.json");
        const CliRun program = runCli({"--sim", "--part", "KX8-A", "--sim-state", nowhere, "program", file("app.hex")});
        QCOMPARE(program.exitCode, 3);
        QVERIFY2(program.err.contains("Flash Verified OK."), qPrintable(program.err));
        QVERIFY2(program.err.contains(QStringLiteral("Cannot write the simulated part's state %1").arg(nowhere)),
                 qPrintable(program.err));
    }

    void refused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        const QByteArray erased8k = QByteArray(8192, char(0xFF)).toBase64();
        const auto state = [&](const QByteArray &size, const QByteArray &status, const QByteArray &flash) {
            return "{\"format\": \"kelvra-sim part\", \"flash_size\": " + size
                + ", \"security\": \"FF\", \"status\": \"" + status + "\", \"vector\": \"FF\", \"flash\": \""
                + flash + "\"}";
        };
        QTest::newRow("without --sim") << QStringList{"--port", "/dev/null", "--osc", "11.0592"} << QByteArray()
                                       << 2 << "--sim-state keeps the part of --sim";
        QTest::newRow("with the loop") << QStringList{"--sim", "--repeat"} << QByteArray() << 2
                                       << "--sim-state keeps the part of --sim";
        QTest::newRow("not a state file") << QStringList{"--sim"} << image << 3 << "holds no simulated part's state";
        QTest::newRow("flash of another size")
            << QStringList{"--sim"} << state("16384", "FF", erased8k) << 3
            << "holds no simulated part's state";
        QTest::newRow("a byte that is not hex")
            << QStringList{"--sim"} << state("8192", "G0", erased8k) << 3 << "holds no simulated part's state";
        QTest::newRow("another part's state")
            << QStringList{"--sim"} << state("65536", "FF", QByteArray(65536, char(0xFF)).toBase64()) << 3
            << "holds a simulated part of 65536 bytes of flash, not of the 8192 of this one";
    }

    // A state file that does not fit is left as it was.
    void refused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, state);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        if (!state.isEmpty())
            writeFile(file("state.json"), state);
        const CliRun run = runCli(arguments + QStringList{"--part", "KX8-A", "--sim-state", file("state.json"),
                                                          "verify", file("app.hex")});
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(contents(file("state.json")), state.isEmpty() ? QByteArray("(missing)") : state);
    }

    void helpSaysWhatIsKept()
    {
        for (const QString &program : {QStringLiteral("kelvra-cli"), QStringLiteral("kelvra-sim")}) {
            const QStringList arguments = program == "kelvra-cli" ? QStringList{"help", "program"} : QStringList{"--help"};
            const CliRun help = runProgram(builtProgram(program), arguments, QProcessEnvironment::systemEnvironment());
            QCOMPARE(help.exitCode, 0);
            const QString text = help.out.simplified();
            QVERIFY2(text.contains("--sim-state <FILE>") && text.contains("security bits, status byte and boot vector"),
                     qPrintable(program + ": " + help.out));
        }
    }
};

QTEST_GUILESS_MAIN(TestSimState)
#include "tst_simstate.moc"

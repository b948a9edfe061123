// The sample image in docs/examples/: blink.hex is what SDCC makes of
// blink.c, and it programs and verifies on the smallest part.
#include "tests/support/cliprocess.h"
#include "tests/support/wholefile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestBlinkExample : public QObject
{
    Q_OBJECT

private:
    QString examples() const { return QDir(qEnvironmentVariable("KELVRA_SOURCE_DIR")).filePath("docs/examples"); }
    QString shipped() const { return QDir(examples()).filePath("blink.hex"); }
    QString built() const { return dir.filePath("blink.hex"); }

    QTemporaryDir dir;

private Q_SLOTS:
    // scripts/setup.sh installs SDCC.
    void initTestCase()
    {
        const CliRun build = runProgram("bash", {QDir(examples()).filePath("build.sh"), built()},
                                        QProcessEnvironment::systemEnvironment());
        QVERIFY2(build.exitCode == 0, qPrintable("build.sh: " + build.err));
    }

    void shippedImageIsWhatTheSourceGives()
    {
        QCOMPARE(contents(built()), contents(shipped()));
    }

    // As the README's "Try it" runs it: program, then verify in a run of its
    // own, on one part kept in a state file; here with the image built from
    // the source.
    void programsAndVerifiesOnAKx8()
    {
        const QStringList part = {"--sim", "--part", "KX8-A", "--sim-state", dir.filePath("kx8.json")};
        const CliRun program = runCli(QStringList{"program", shipped()} + part);
        QVERIFY2(program.exitCode == 0, qPrintable(program.err));
        QVERIFY2(!program.err.contains("exceeds the size of Part Selected"), qPrintable(program.err));
        const CliRun verify = runCli(QStringList{"verify", built()} + part);
        QVERIFY2(verify.exitCode == 0, qPrintable(verify.err));
        QVERIFY2(verify.err.contains("Flash Verified OK."), qPrintable(verify.err));
    }
};

QTEST_GUILESS_MAIN(TestBlinkExample)
#include "tst_blinkexample.moc"

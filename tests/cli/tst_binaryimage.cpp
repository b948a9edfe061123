// Raw binary images through kelvra-cli: read writes the range's bytes,
// program and verify place a file's first byte at --start, convert turns one
// format into the other.
#include "sim/simulator.h"
#include "tests/support/cliprocess.h"
#include "tests/support/wholefile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Byte n is n * 7 + seed modulo 256. Because 7 is odd, 256 bytes in a row all differ, so data
// placed at a wrong address or cut short does not compare equal by chance.
QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    // The mask keeps the low byte: with seed 5, n = 36 gives 252 + 5 = 257, stored as 01.
    for (int n = 0; n < size; ++n)
        bytes[n] = char((n * 7 + seed) & 0xFF);
    return bytes;
}

} // namespace

class TestBinaryImage : public QObject
{
    Q_OBJECT

private:
    // The options come before the command, so tests append the command and its arguments to this
    // list. The simulator must stay alive until runCli returns, since the list only holds the name
    // of its port.
    QStringList part(const Simulator &simulator) const
    {
        return {"--port", simulator.portName(), "--osc", "11.0592", "--part", "KX8-A"};
    }
    QString file(const QString &name) const { return dir.filePath(name); }

    // One directory serves all the tests, so files outlive the test that wrote them. Each test
    // therefore writes its input before using it; the directory is removed together with the test
    // object.
    QTemporaryDir dir;

private Q_SLOTS:
    void readWritesTheWholePart()
    {
        const CliRun run = runCli({"--sim", "--part", "KX8-A", "read", "-o", file("image.bin")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // 8192 bytes are the addresses 0000 to 1FFF. No --format is given, so the .bin name alone
        // has to select raw output.
        QCOMPARE(contents(file("image.bin")), QByteArray(8192, char(0xFF)));
    }

    void readWritesTheRangesBytes()
    {
        SimulatorOptions options;
        options.flashSize = 8192;
        Simulator simulator(options);
        simulator.setFlash(0x0100, pattern(0x100, 3));
        // The name range.img tells no format, hence --format bin. Both ends count: 0100 to 01FF is
        // 0x100 bytes, the length of the pattern.
        const CliRun run = runCli(part(simulator) + QStringList{"read", "--format", "bin", "-o", file("range.img"),
                                                               "--start", "0100", "--end", "01FF"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(contents(file("range.img")), pattern(0x100, 3));
    }

    // The file's length sets End: the bytes around it stay erased.
    void programPlacesTheFileAtStart()
    {
        SimulatorOptions options;
        options.flashSize = 8192;
        Simulator simulator(options);
        // 300 bytes are 0x12C, so from 1000 the file covers 1000 to 112B.
        const QByteArray image = pattern(300, 11);
        writeFile(file("app.bin"), image);

        const CliRun run = runCli(part(simulator) + QStringList{"program", file("app.bin"), "--start", "1000"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("Verify")), qPrintable(run.err));
        const QByteArray flash = simulator.flash();
        QCOMPARE(flash.mid(0x1000, image.size()), image);
        QCOMPARE(flash.mid(0x0000, 0x1000), QByteArray(0x1000, char(0xFF)));
        QCOMPARE(flash.mid(0x1000 + image.size()), QByteArray(8192 - 0x1000 - image.size(), char(0xFF)));

        // Programmed from 0000 by default, the same file differs from the part.
        const CliRun elsewhere = runCli(part(simulator) + QStringList{"-q", "verify", file("app.bin")});
        // Exit status 1 means the job ran and found a difference; a file that cannot be loaded
        // gives 3 in the refused table.
        QCOMPARE(elsewhere.exitCode, 1);
        const CliRun there = runCli(part(simulator) + QStringList{"verify", file("app.bin"), "--start", "1000"});
        QVERIFY2(there.exitCode == 0, qPrintable(there.err));
    }

    // Each file in the format of its name; --format sets both.
    void convertBetweenTheFormats()
    {
        const QByteArray image = pattern(40, 5);
        writeFile(file("in.bin"), image);
        const CliRun toHex = runCli({"convert", file("in.bin"), file("out.hex"), "--start", "0100"});
        QVERIFY2(toHex.exitCode == 0, qPrintable(toHex.err));
        // 40 bytes are 0x28, so the last address is 0100 + 28 - 1 = 0127.
        QCOMPARE(toHex.out, QStringLiteral("Start=0100 End=0127\n"));
        // The first HEX record reads as 10 (16 data bytes), 0100 (address), 00 (data record).
        QVERIFY2(contents(file("out.hex")).startsWith(":10010000"), contents(file("out.hex")).constData());

        // The HEX file's span runs from 0000, its end-of-file record's address.
        const CliRun toBinary = runCli({"convert", file("out.hex"), file("back.bin")});
        QVERIFY2(toBinary.exitCode == 0, qPrintable(toBinary.err));
        QCOMPARE(contents(file("back.bin")), QByteArray(0x100, char(0xFF)) + image);
        // This writes back.bin a second time: 40 bytes over the earlier 296. The comparison fails
        // if the old tail is left behind.
        const CliRun fromStart = runCli({"convert", file("out.hex"), file("back.bin"), "--start", "0100"});
        QVERIFY2(fromStart.exitCode == 0, qPrintable(fromStart.err));
        QCOMPARE(contents(file("back.bin")), image);

        const CliRun copy = runCli({"convert", "--format", "bin", file("in.bin"), file("copy.dat")});
        QVERIFY2(copy.exitCode == 0, qPrintable(copy.err));
        QCOMPARE(contents(file("copy.dat")), image);
    }

    void refused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrHas");
        QTest::newRow("empty file") << QStringList{"program", "image.bin"} << QByteArray() << 3
                                    << "image.bin is empty; nothing was loaded.";
        // 8193 bytes is the smallest file that is too long for a part of 8192.
        QTest::newRow("longer than the part") << QStringList{"program", "image.bin"} << pattern(8193, 1) << 3
                                              << "image.bin does not fit: from 0000 it runs past the end "
                                                 "address 1FFF; nothing was loaded.";
        // 1F00 + 257 - 1 = 2000, one address past the end.
        QTest::newRow("past the end from start")
            << QStringList{"verify", "image.bin", "--start", "1F00"} << pattern(257, 1) << 3
            << "from 1F00 it runs past the end address 1FFF";
        QTest::newRow("unknown format") << QStringList{"program", "--format", "srec", "image.bin"}
                                        << pattern(16, 1) << 2 << "--format takes hex or bin, not 'srec'.";
        // Here image.bin is the output file. It exists beforehand, so the last check of refused()
        // shows that a refused read leaves it untouched.
        QTest::newRow("read of an inverted range")
            << QStringList{"read", "-o", "image.bin", "--start", "0200", "--end", "01FF"} << pattern(4, 1) << 2
            << "End Address is Out of Range of Chip.";
    }
    void refused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, content);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrHas);
        writeFile(file("image.bin"), content);
        // The rows are built with a bare file name, and the path in the temporary directory is put
        // in here. Only an argument that equals the name is replaced, so commands and options pass
        // unchanged.
        for (QString &argument : arguments) {
            if (argument == QLatin1String("image.bin"))
                argument = file(argument);
        }
        SimulatorOptions options;
        options.flashSize = 8192;
        Simulator simulator(options);
        const CliRun run = runCli(part(simulator) + arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(stderrHas), qPrintable(run.err));
        QCOMPARE(simulator.receivedCommands(), QStringList{}); // the part heard nothing
        QCOMPARE(contents(file("image.bin")), content);
    }
};

QTEST_GUILESS_MAIN(TestBinaryImage)
#include "tst_binaryimage.moc"

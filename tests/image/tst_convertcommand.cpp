// kelvra-cli convert, run as a user runs it.

#include "tests/image/fixturefile.h"
#include "tests/support/cliprocess.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The -1 matches none of the exit codes 0, 2 and 3 that the tests expect, so a result that was
// never filled in cannot pass.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray errors;
};

// Length 00, address 0000, type 01. The checksum makes all bytes of a record add up to 0 modulo
// 256, hence FF. Output ends its lines with CR LF, while the input below uses LF alone.
const QByteArray eof = ":00000001FF\r\n";
// 32 bytes at 0100h in one record, after an extended linear address 0000.
const QByteArray thirtyTwoAt0100 =
    ":020000040000FA\n"
    ":20010000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FEF\n"
    ":00000001FF\n";

} // namespace

// All tests share one temporary folder, and a file left by one is still there for the next. Each
// test therefore writes its own input first, and clears or presets an output whose absence or
// content it judges.
class TestConvertCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void convertsToSixteenByteRecords();
    void partLimitsTheRange();
    void fileErrorsExitThree_data();
    void fileErrorsExitThree();
    void rangeOptionsAreChecked_data();
    void rangeOptionsAreChecked();
    void standardStreams();
    void namesAreBytes_data();
    void namesAreBytes();

private:
    Run convert(const QStringList &arguments);
    QString file(const QString &name) const { return m_dir.filePath(name); }
    void write(const QString &name, const QByteArray &content);
    QByteArray read(const QString &name) const;
    QTemporaryDir m_dir;
};

// Puts the subcommand in front, so callers pass only options and file names. Output is turned into
// bytes to compare with QByteArray literals.
Run TestConvertCommand::convert(const QStringList &arguments)
{
    const CliRun run = runCli(QStringList{QStringLiteral("convert")} + arguments);
    return {run.exitCode, run.out.toLocal8Bit(), run.err.toLocal8Bit()};
}

void TestConvertCommand::write(const QString &name, const QByteArray &content)
{
    writeFixture(file(name), content);
}

QByteArray TestConvertCommand::read(const QString &name) const
{
    return contentOf(file(name));
}

void TestConvertCommand::convertsToSixteenByteRecords()
{
    write("in.hex", thirtyTwoAt0100);
    const Run run = convert({file("in.hex"), file("out.hex"), "--start", "0100", "--end", "011F"});

    QCOMPARE(run.exitCode, 0);
    // The end-of-file record's address 0000 counts for the loaded range.
    QCOMPARE(run.out, QByteArray("Start=0000 End=011F\n"));
    QVERIFY2(run.errors.contains("File Loaded OK\n"), run.errors.constData());
    // The end of the text is checked here and only the presence of the load message above, so
    // other messages may come in between.
    QVERIFY2(run.errors.endsWith("Buffer Saved OK.\nFile Saved OK\n"), run.errors.constData());
    // The 32-byte input record is split in two. In the second, 10 + 01 + 10 and the data 10 to 1F
    // add up to 199h, and 99h + 67h ends in 00.
    QCOMPARE(read("out.hex"),
             ":10010000000102030405060708090A0B0C0D0E0F77\r\n"
             ":10011000101112131415161718191A1B1C1D1E1F67\r\n"
                 + eof);
}

void TestConvertCommand::partLimitsTheRange()
{
    // The second record lies at 2000h, just past the part's last address 1FFF: it causes the
    // warning but not a failure. The input has no end-of-file record, which is accepted too, as is
    // the part name in lower case.
    write("big.hex", ":02000000AABB99\r\n:02200000CCDD35\r\n");
    const Run run = convert({"--part", "kx8-a", file("big.hex"), file("big-out.hex")});

    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("Start=0000 End=1FFF\n"));
    QVERIFY(run.errors.contains("The Loaded File exceeds the size of Part Selected. Extra Bytes "
                                "will be discarded.\n"));
    const QByteArray saved = read("big-out.hex");
    QVERIFY(saved.startsWith(":10000000AABBFFFF"));
    // Bytes the input did not set are saved as FF.
    QVERIFY(saved.endsWith(":101FF000" + QByteArray(32, 'F') + "F1\r\n" + eof));
    // Without --start and --end the whole part is saved: 2000h / 16 = 512 records and the
    // end-of-file record, 513 lines.
    QCOMPARE(saved.count('\n'), 0x2000 / 16 + 1);
}

void TestConvertCommand::fileErrorsExitThree_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QByteArray>("message");

    // The right checksum is ED, as 01 + 12 + ED = 100h. The next row has ED but no colon, so each
    // row breaks a single rule.
    QTest::newRow("checksum") << "bad.hex" << QByteArray(":0100000012EE\r\n") << "out.hex"
                              << QByteArray("CheckSum Error");
    QTest::newRow("no start mark") << "bad.hex" << QByteArray("0100000012ED\r\n") << "out.hex"
                                   << QByteArray("Invalid HEX Record");
    // The content column stays unused here, as the test does not write this file.
    QTest::newRow("missing input") << "missing.hex" << QByteArray() << "out.hex"
                                   << ("Cannot read " + file("missing.hex").toUtf8()
                                       + ": No such file or directory");
    QTest::newRow("output folder missing")
        << "good.hex" << thirtyTwoAt0100 << "nowhere/out.hex"
        << ("ERROR:Cannot write " + file("nowhere/out.hex").toUtf8() + ": No such file or directory");
    QTest::newRow("empty input") << "empty.hex" << QByteArray() << "out.hex"
                                 << ("Cannot read " + file("empty.hex").toUtf8()
                                     + ": the file is empty");
}

void TestConvertCommand::fileErrorsExitThree()
{
    QFETCH(QString, input);
    QFETCH(QByteArray, content);
    QFETCH(QString, output);
    QFETCH(QByteArray, message);

    // Writing this one would create the very file whose absence is tested.
    if (input != QLatin1String("missing.hex"))
        write(input, content);
    // An existing output has to survive a failed conversion; its old content is compared after
    // both runs.
    write("out.hex", "kept\r\n");

    // The quiet run has to fail with the same code and message, and to print nothing else on
    // stderr.
    for (const bool quiet : {false, true}) {
        const QStringList files = {file(input), file(output)};
        const Run run = convert(quiet ? QStringList{"-q"} + files : files);
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(run.errors.endsWith(message + '\n'), run.errors.constData());
        if (quiet)
            QCOMPARE(run.errors, message + '\n');
    }
    QCOMPARE(read("out.hex"), QByteArray("kept\r\n"));
}

void TestConvertCommand::rangeOptionsAreChecked_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("message");

    // Without --start the lower limit named in the message is 0000.
    QTest::newRow("end beyond the part")
        << QStringList{"--part", "KX8-A", "--end", "2000"}
        << QByteArray("End Address is Out of Range of Chip. It must be between 0000 and 1FFF.");
    QTest::newRow("start beyond the part")
        << QStringList{"--part", "KX8-B", "--start", "2000"}
        << QByteArray("Start Address is Out of Range of Chip. Must be between 0000 and 1FFF.");
}

void TestConvertCommand::rangeOptionsAreChecked()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, message);

    write("in.hex", thirtyTwoAt0100);
    // The rows share this name, so a file left by an earlier row must not decide the check below.
    QFile::remove(file("never.hex"));
    const Run run = convert(options + QStringList{file("in.hex"), file("never.hex")});
    // Bad options exit with 2, apart from the 3 for file errors, and do so before any output file
    // exists.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errors.endsWith(message + '\n'), run.errors.constData());
    QVERIFY(!QFile::exists(file("never.hex")));
}

void TestConvertCommand::standardStreams()
{
    // "-" stands for stdin as the input and stdout as the output; the last argument is what the
    // process gets on stdin.
    const CliRun run = runCli({"convert", "-", "-", "--start", "0100", "--end", "0101"},
                              QProcessEnvironment::systemEnvironment(), thirtyTwoAt0100);
    QCOMPARE(run.exitCode, 0);
    // Only the file goes to stdout; its span goes with the messages.
    QCOMPARE(run.out, QStringLiteral(":020100000001FC\r\n:00000001FF\r\n"));
    QVERIFY2(run.err.contains("Start=0000 End=011F\n"), qPrintable(run.err));
    QVERIFY2(run.err.endsWith("File Saved OK\n"), qPrintable(run.err));
}

void TestConvertCommand::namesAreBytes_data()
{
    QTest::addColumn<QString>("input");  // printf formats, in the test's folder
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stderrEnd");

    // printf turns \377 and \376 into the bytes FF and FE, which never occur in UTF-8, and \033
    // into an escape character.
    QTest::newRow("both not UTF-8") << "in\\377.hex" << "out\\376\\033.hex" << 0
                                    << "File Saved OK\n";
    // The message has to spell out the byte FD and the carriage return as \xFD and \r instead of
    // sending them raw to the terminal.
    QTest::newRow("missing, shown escaped")
        << "gone\\375\\r.hex" << "out.hex" << 3
        << "Cannot read " + m_dir.path() + "/gone\\xFD\\r.hex: No such file or directory\n";
}

void TestConvertCommand::namesAreBytes()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(int, exitCode);
    QFETCH(QString, stderrEnd);

    // Saved again as it is: a copy under the odd name must come out the same.
    write("in.hex", ":0100000055AA\r\n:00000001FF\r\n");
    // Only a shell hands a program names that are no UTF-8; QProcess cannot.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Paths and name formats travel in environment variables, so the script needs no quoting for
    // what they contain.
    environment.insert("CLI", builtProgram("kelvra-cli"));
    environment.insert("DIR", m_dir.path());
    environment.insert("IN", input);
    environment.insert("OUT", output);
    // The copy is skipped for names starting with "gone", which leaves that input missing. cmp
    // runs only after a successful conversion, so 0 means the files are equal and 3 comes from the
    // program itself. The status is kept before rm, which would replace it.
    const CliRun run = runProgram(
        "bash",
        {"-c", "cd \"$DIR\" && in=$(printf \"$IN\") && out=$(printf \"$OUT\") && "
               "{ [[ $in != gone* ]] && cp in.hex \"$in\" || true; } && "
               "\"$CLI\" convert \"$DIR/$in\" \"$DIR/$out\" && cmp in.hex \"$out\"; "
               // QTemporaryDir cannot remove a name that is no UTF-8.
               "status=$?; rm -f \"$in\" \"$out\"; exit $status"},
        environment);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.endsWith(stderrEnd), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(TestConvertCommand)
#include "tst_convertcommand.moc"

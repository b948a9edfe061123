/*
 * Drives kelvra-cli against several simulated boards and compares its exit status, stderr lines,
 * summary, log and output files. startParts launches the simulators and returns their --port
 * options, a test passes these to the program, and summaryRow and logLines take the output apart
 * for the checks. A board is looked up by its short name in the summary but by the full path of
 * its link in the log. The simulators stay in parts while the program runs and are dropped after
 * each test. The naming tables need no process and call boardFileName and boardNames directly.
 */
#include "production/boardname.h"
#include "tests/support/cliprocess.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <vector>

namespace {

// The summary's row of one board: its result text and its time in seconds.
struct SummaryRow
{
    QString text;
    // A negative time marks a row that was not found. The pattern in summaryRow accepts no minus
    // sign, so seconds >= 0 proves that the board has a row.
    double seconds = -1;
};

// Returns the first row whose name equals the board exactly, so "tty" does not find "a/tty".
// Without such a row the result is the default one, with empty text and -1 seconds.
SummaryRow summaryRow(const QString &out, const QString &board)
{
    // A row is a name without spaces, two spaces, the result, padding and the time. The result is
    // matched lazily so that the padding goes to \s+ and not into the text: "sim1  Flash Verified
    // OK.   1.5 s" gives "Flash Verified OK." and 1.5. The multiline option lets ^ and $ match at
    // every line instead of only at the ends of the output.
    static const QRegularExpression row(QStringLiteral("^(\\S+)  (.*?)\\s+([0-9.]+) s$"),
                                        QRegularExpression::MultilineOption);
    for (auto match = row.globalMatch(out); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        if (found.captured(1) == board)
            return {found.captured(2), found.captured(3).toDouble()};
    }
    return {};
}

// The production log's lines by their port.
QMap<QString, QJsonObject> logLines(const QString &path)
{
    QMap<QString, QJsonObject> lines;
    QFile file(path);
    // A log that cannot be opened gives an empty map, which the callers notice when they compare
    // its size.
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        // The piece after the last line break is empty and parses to an empty object, so it is
        // skipped, as is a line that is no JSON object. Insert replaces an earlier entry of the
        // same port, so the size of the map counts ports and not lines.
        if (!object.isEmpty())
            lines.insert(object.value(QStringLiteral("port")).toString(), object);
    }
    return lines;
}

} // namespace

// kelvra-cli on several boards at once: each board's result, the summary,
// the exit status and the files of read.
class TestBoards : public QObject
{
    Q_OBJECT

private:
    // The configuration path lies in the temporary directory and is the same for all tests of this
    // class.
    CliRun cli(const QStringList &arguments)
    {
        return runCli(arguments, isolatedEnvironment(work.filePath(QStringLiteral("config"))));
    }

    // kelvra-sim processes reached through links named after the boards,
    // so that the boards go by those names.
    QStringList startParts(const QList<QStringList> &faults, const QStringList &links = {})
    {
        // Options and values alternate in the result, so the path of the first board is at index 1
        // and that of the second at index 3.
        QStringList ports;
        for (qsizetype i = 0; i < faults.size(); ++i) {
            // faults decides how many parts start; an empty inner list is a part without faults.
            // links, when given, needs an entry for each of them. Without it the names count from
            // 1: i = 0 gives board1.
            const QString link = work.filePath(links.isEmpty() ? QStringLiteral("board%1").arg(i + 1)
                                                               : links.at(i));
            QStringList arguments{QStringLiteral("--part"), QStringLiteral("KX8-A"),
                                  QStringLiteral("--link"), link};
            for (const QString &fault : faults.at(i))
                arguments << QStringLiteral("--fault") << fault;
            // The process belongs to parts and not to this function, because the program talks to
            // it after the return.
            parts.push_back(std::make_unique<BuiltSim>(arguments));
            ports << QStringLiteral("--port") << link;
        }
        return ports;
    }

    // Writes 2048 bytes of 5A, a value that differs from erased flash. A failure aborts with
    // qFatal, since QVERIFY returns without a value and cannot be used in a function that returns
    // a string. The file is closed when the function returns, so the program finds it complete.
    QString image()
    {
        const QString path = work.filePath(QStringLiteral("fw.bin"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(2048, '\x5A')) != 2048)
            qFatal("cannot write the image");
        return path;
    }

    // Declared before parts, and so destroyed after it: the simulators go before the directory
    // that holds their links.
    QTemporaryDir work;
    std::vector<std::unique_ptr<BuiltSim>> parts;

private Q_SLOTS:
    // Qt Test calls this after each test and each data row, even a failed one. The next test can
    // then use link names such as board1 again.
    void cleanup() { parts.clear(); }

    void fileNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        QTest::newRow("extension") << "fw.hex" << "fw-ttyUSB0.hex";
        QTest::newRow("folder") << "out/fw.bin" << "out/fw-ttyUSB0.bin";
        // The board's name goes in front of the last dot only: "fw.v2.hex" splits into "fw.v2" and
        // ".hex".
        QTest::newRow("only the last extension") << "fw.v2.hex" << "fw.v2-ttyUSB0.hex";
        QTest::newRow("none") << "fw" << "fw-ttyUSB0";
        // The dot is looked for after the last slash. Otherwise "out.d/fw" would be split inside
        // its folder's name.
        QTest::newRow("a dot in the folder only") << "out.d/fw" << "out.d/fw-ttyUSB0";
        // A leading dot belongs to the name and starts no extension, so the board's name goes at
        // the end.
        QTest::newRow("a hidden file") << ".fw" << ".fw-ttyUSB0";
    }
    void fileNames()
    {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QCOMPARE(boardFileName(file, QStringLiteral("ttyUSB0")), expected);
        // A board named with its folder writes into the folder the user named.
        QCOMPARE(boardFileName(file, QStringLiteral("a/ttyUSB0")),
                 QString(expected).replace(QStringLiteral("ttyUSB0"), QStringLiteral("a-ttyUSB0")));
    }

    // The ports of one run, and the names they go by.
    void namesOfOneRun_data()
    {
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("devices") << QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1"}
                                 << QStringList{"ttyUSB0", "ttyUSB1"};
        // For a pty the file name is only a number, so its folder is joined to it: pts3.
        QTest::newRow("link and pty") << QStringList{"/tmp/kx", "/dev/pts/3"} << QStringList{"kx", "pts3"};
        // Only the names that clash take on a folder; ttyS0 is unique and stays short.
        QTest::newRow("one file name in two folders")
            << QStringList{"/tmp/a/tty", "/tmp/b/tty", "/dev/ttyS0"} << QStringList{"a/tty", "b/tty", "ttyS0"};
        // One folder more is not enough here, as both would be by-id/tty, so the names grow until
        // x and y tell them apart.
        QTest::newRow("only the folders far up differ")
            << QStringList{"/x/by-id/tty", "/y/by-id/tty"} << QStringList{"x/by-id/tty", "y/by-id/tty"};
        // Both are still a/tty after one folder. The first path then has no folder left and is
        // given whole, with its leading slash, while the second goes on to b/a/tty.
        QTest::newRow("one path ends the other")
            << QStringList{"/a/tty", "/b/a/tty"} << QStringList{"/a/tty", "b/a/tty"};
        // Both would be pts3, and pts/3 is equal too, so the names take in the folder above it.
        QTest::newRow("ptys of two mounts") << QStringList{"/dev/pts/3", "/mnt/pts/3"}
                                            << QStringList{"dev/pts/3", "mnt/pts/3"};
        // The joined form pts3 clashes with a real file name here. Both then go by their paths,
        // where pts/3 and tmp/pts3 differ.
        QTest::newRow("a pty and a file named like it")
            << QStringList{"/dev/pts/3", "/tmp/pts3"} << QStringList{"pts/3", "tmp/pts3"};
        // A file named like a network port's HOST:PORT still goes by its file name.
        QTest::newRow("network ports beside a device")
            << QStringList{"rfc2217://bench-pi:3000", "tcp://[fd00::12]:2000", "/tmp/bench-pi:3000"}
            << QStringList{"bench-pi:3000", "[fd00::12]:2000", "tmp/bench-pi:3000"};
        // A ComN of the settings may map to one; opening it says what is wrong.
        QTest::newRow("a name that is no network port")
            << QStringList{"tcp://bench-pi", "/dev/ttyUSB0"} << QStringList{"tcp://bench-pi", "ttyUSB0"};
        // A relative path is completed from the working folder before the folders are compared, so
        // a bare "tty" can still take on a folder's name.
        QTest::newRow("relative to the working folder")
            << QStringList{"tty", QDir::current().filePath("../other/tty")}
            << QStringList{QDir::current().dirName() + "/tty", "other/tty"};
    }
    void namesOfOneRun()
    {
        QFETCH(QStringList, devices);
        QFETCH(QStringList, names);
        // The names come back in the order of the devices, and the comparison depends on it.
        QCOMPARE(::boardNames(devices), names);
    }

    void refused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("stderrHas");
        QTest::newRow("no boards") << QStringList{"--sim-boards", "0", "info"} << "from 1 to 64, not '0'";
        QTest::newRow("not a number") << QStringList{"--sim-boards", "two", "info"} << "not 'two'";
        QTest::newRow("with --sim") << QStringList{"--sim", "--sim-boards", "2", "info"}
                                    << "--sim-boards excludes --sim and --port";
        QTest::newRow("one port twice")
            << QStringList{"--port", "/dev/ttyUSB0", "--port", "/dev/ttyUSB0", "--osc", "12", "info"}
            << "--port /dev/ttyUSB0 and --port /dev/ttyUSB0 are one device; give each port once.";
        // The last two ports share the file name tty and become a/tty and b/tty. With its slash
        // turned into a dash, a/tty gives fw-a-tty.hex, which is also the file of the board a-tty.
        // Board names that differ are thus not enough; the file names have to be compared as well.
        QTest::newRow("two boards that would write one file")
            << QStringList{"--port", "/tmp/x/a-tty", "--port", "/tmp/y/a/tty", "--port", "/tmp/z/b/tty",
                           "--osc", "12", "--part", "KX8-A", "read", "-o", "fw.hex"}
            << "The boards a-tty and a/tty would both write fw-a-tty.hex";
        QTest::newRow("ports lists one") << QStringList{"ports", "--port", "/dev/a", "--port", "/dev/b"}
                                         << "ports takes one --port.";
        QTest::newRow("the oscillator, once")
            << QStringList{"--port", "/dev/a", "--port", "/dev/b", "info"} << "This command needs --osc MHZ.";
        // Standard output is one stream and cannot hold a separate file for each board.
        QTest::newRow("read to stdout") << QStringList{"--sim-boards", "2", "--part", "KX8-A", "read", "-o", "-"}
                                        << "not -o -.";
    }
    void refused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, stderrHas);
        const CliRun run = cli(arguments);
        QVERIFY2(run.err.contains(stderrHas), qPrintable(run.err));
        // Every row has to end with 2, unlike the 1 of a run in which a board failed.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(!run.out.contains(QStringLiteral("port  ")), qPrintable(run.out)); // no board started
    }

    void everyBoardIsProgrammed()
    {
        const CliRun run = cli({QStringLiteral("--sim-boards"), QStringLiteral("3"), QStringLiteral("--part"),
                                QStringLiteral("KX8-A"), QStringLiteral("program"), image()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // --sim-boards 3 names its boards sim1 to sim3, and the same names stand before their
        // lines on stderr.
        for (const QString board : {"sim1", "sim2", "sim3"}) {
            QCOMPARE(summaryRow(run.out, board).text, QStringLiteral("Flash Verified OK."));
            QVERIFY2(run.err.contains(board + QStringLiteral(": Init OK")), qPrintable(run.err));
        }
    }

    // The image is read once, and every board gets a copy: standard input serves them all.
    void theImageFromStandardInput()
    {
        // Calls runCli directly because cli() takes no standard input. The HEX text is one record
        // of 16 bytes at 0000 and the end-of-file record. The checksum 68 is right: the bytes
        // before it add up to 98, and 98 + 68 = 100, whose low byte is zero.
        const CliRun run = runCli({QStringLiteral("--sim-boards"), QStringLiteral("2"), QStringLiteral("--part"),
                                   QStringLiteral("KX8-A"), QStringLiteral("program"), QStringLiteral("-")},
                                  isolatedEnvironment(work.filePath(QStringLiteral("config"))),
                                  ":100000000102030405060708090A0B0C0D0E0F1068\n:00000001FF\n");
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        for (const QString board : {"sim1", "sim2"})
            QCOMPARE(summaryRow(run.out, board).text, QStringLiteral("Flash Verified OK."));
    }

    void readWritesAFilePerBoard()
    {
        QDir(work.path()).mkdir(QStringLiteral("out"));
        const QStringList ports = startParts({{}, {}});
        const QString output = work.filePath(QStringLiteral("out/back.hex"));
        const QString log = work.filePath(QStringLiteral("read.log"));
        const CliRun run = cli(ports + QStringList{QStringLiteral("--log"), log, QStringLiteral("--osc"),
                                                   QStringLiteral("11.0592"),
                                                   QStringLiteral("--part"), QStringLiteral("KX8-A"),
                                                   QStringLiteral("--end"), QStringLiteral("1F"),
                                                   QStringLiteral("read"), QStringLiteral("-o"), output});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QStringList written = QDir(work.filePath(QStringLiteral("out"))).entryList(QDir::Files);
        // The list has to match exactly, so a plain back.hex beside the two files would fail the
        // test too. QDir sorts by name unless told otherwise, which makes the order fixed.
        QCOMPARE(written, (QStringList{"back-board1.hex", "back-board2.hex"}));
        QFile file(work.filePath(QStringLiteral("out/back-board2.hex")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The first record holds 16 bytes at 0000, and a new part reads as FF. With --end 1F the
        // range is 32 bytes.
        QVERIFY(file.readAll().startsWith(":10000000FFFFFFFF"));
        // Each board's log line names its own file.
        const QMap<QString, QJsonObject> lines = logLines(log);
        QCOMPARE(lines.size(), 2);
        for (const QString board : {"board1", "board2"}) {
            // The log's port is the path given to --port, so the lookup needs the full path of the
            // link and not the short name.
            const QString logged = lines.value(work.filePath(board)).value(QStringLiteral("file")).toString();
            QVERIFY2(logged.endsWith(QStringLiteral("back-%1.hex").arg(board)), qPrintable(logged));
        }
    }

    // Ports of one file name in two folders go by the folders that tell them
    // apart, in their lines, the summary and their files.
    void oneFileNameInTwoFolders()
    {
        // The folders a and b must exist before startParts, because the links are created in them;
        // named receives the files of read.
        for (const QString folder : {"a", "b", "named"})
            QVERIFY(QDir(work.path()).mkdir(folder));
        const QStringList ports = startParts({{}, {}}, {QStringLiteral("a/tty"), QStringLiteral("b/tty")});
        const CliRun run = cli(ports + QStringList{QStringLiteral("--osc"), QStringLiteral("11.0592"),
                                                   QStringLiteral("--part"), QStringLiteral("KX8-A"),
                                                   QStringLiteral("--end"), QStringLiteral("1F"),
                                                   QStringLiteral("read"), QStringLiteral("-o"),
                                                   work.filePath(QStringLiteral("named/fw.hex"))});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(QDir(work.filePath(QStringLiteral("named"))).entryList(QDir::Files),
                 (QStringList{"fw-a-tty.hex", "fw-b-tty.hex"}));
        for (const QString board : {"a/tty", "b/tty"}) {
            QVERIFY2(run.err.contains(board + QStringLiteral(": Init OK")), qPrintable(run.err));
            // The text of the result does not matter here; a time of zero or more shows that the
            // summary has a row under the longer name.
            QVERIFY2(summaryRow(run.out, board).seconds >= 0, qPrintable(run.out));
        }
    }

    // A link and the port it leads to are one device: two boards on it would
    // talk over each other.
    void oneDeviceByTwoNames()
    {
        const QStringList ports = startParts({{}});
        const QString alias = work.filePath(QStringLiteral("alias"));
        // ports.at(1) is the path after the first --port and is itself a link, so alias reaches
        // the port through two links. Comparing the paths as text would not show that they are one
        // device.
        QVERIFY(QFile::link(ports.at(1), alias));
        const CliRun run = cli(ports + QStringList{QStringLiteral("--port"), alias, QStringLiteral("--osc"),
                                                   QStringLiteral("11.0592"), QStringLiteral("info")});
        QCOMPARE(run.exitCode, 2);
        // The message has to give both paths as they were typed, not the device they lead to.
        QVERIFY2(run.err.contains(QStringLiteral("--port %1 and --port %2 are one device")
                                      .arg(ports.at(1), alias)),
                 qPrintable(run.err));
        QVERIFY2(!run.err.contains(QStringLiteral("Init OK")), qPrintable(run.err));
    }

    void oneFailingBoardAmongSeveral()
    {
        // Only the second part gets the fault, so a healthy board stands on each side of it.
        const QStringList ports = startParts({{}, {QStringLiteral("fail-at=4")}, {}});
        const QString log = work.filePath(QStringLiteral("program.log"));
        const CliRun run = cli(ports + QStringList{QStringLiteral("--log"), log, QStringLiteral("--osc"),
                                                   QStringLiteral("11.0592"),
                                                   QStringLiteral("--part"), QStringLiteral("KX8-A"),
                                                   QStringLiteral("program"), image()});
        // One failed board is enough for exit status 1, although the two others succeed.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(summaryRow(run.out, QStringLiteral("board1")).text, QStringLiteral("Flash Verified OK."));
        QCOMPARE(summaryRow(run.out, QStringLiteral("board3")).text, QStringLiteral("Flash Verified OK."));
        const SummaryRow failed = summaryRow(run.out, QStringLiteral("board2"));
        // The time is checked as well because a missing row has an empty text, which also differs
        // from the success message.
        QVERIFY2(failed.seconds >= 0 && failed.text != QStringLiteral("Flash Verified OK."), qPrintable(run.out));
        // Its failure is told on its own lines, and the summary says the same.
        QVERIFY2(run.err.contains(QStringLiteral("board2: ") + failed.text), qPrintable(run.err));
        // A line per board in the log, each with its own result.
        const QMap<QString, QJsonObject> lines = logLines(log);
        // The count matters for the status of board3 below: a missing entry would read as 0 too,
        // the default of toInt.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.value(work.filePath(QStringLiteral("board2"))).value(QStringLiteral("exit_status")).toInt(), 1);
        QCOMPARE(lines.value(work.filePath(QStringLiteral("board2"))).value(QStringLiteral("result")).toString(),
                 failed.text);
        QCOMPARE(lines.value(work.filePath(QStringLiteral("board3"))).value(QStringLiteral("exit_status")).toInt(), 0);
    }

    void aHungBoardHoldsUpOnlyItself()
    {
        // The silent part is the first one listed, so a program that waited for it before going on
        // would hold up the other two.
        const QStringList ports = startParts({{QStringLiteral("mute-at=3")}, {}, {}});
        const CliRun run = cli(ports + QStringList{QStringLiteral("--osc"), QStringLiteral("11.0592"),
                                                   QStringLiteral("--part"), QStringLiteral("KX8-A"),
                                                   QStringLiteral("program"), image()});
        QCOMPARE(run.exitCode, 1);
        const SummaryRow hung = summaryRow(run.out, QStringLiteral("board1"));
        // The lower limit of half a second shows that the program waited for an answer and did not
        // give up at once.
        QVERIFY2(hung.text != QStringLiteral("Flash Verified OK.") && hung.seconds >= 0.5, qPrintable(run.out));
        for (const QString board : {"board2", "board3"}) {
            const SummaryRow row = summaryRow(run.out, board);
            // This has to come before the comparison of times: a missing row has -1 seconds and
            // would pass as faster than the hung board.
            QCOMPARE(row.text, QStringLiteral("Flash Verified OK."));
            // Done while the silent part's time-out still ran.
            QVERIFY2(row.seconds < hung.seconds, qPrintable(run.out));
        }
    }

    // A signal ends the job on every board at once, and each board is reported.
    void aSignalEndsEveryBoard_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl-C") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
    }
    void aSignalEndsEveryBoard()
    {
        QFETCH(int, signal);
        QStringList ports;
        for (int i = 1; i <= 3; ++i) {
            const QString link = work.filePath(QStringLiteral("paced%1").arg(i));
            // The parts are started here and not by startParts, which has no way to pass --pace.
            // The pacing makes programming last long enough for the signal to arrive in the middle
            // of it.
            parts.push_back(std::make_unique<BuiltSim>(QStringList{
                QStringLiteral("--part"), QStringLiteral("KX8-A"), QStringLiteral("--pace"),
                QStringLiteral("--link"), link}));
            ports << QStringLiteral("--port") << link;
        }
        // runCli returns only when the program has ended, but the signal must be sent while it
        // runs, so the test handles the process itself. Inside this test the name cli means the
        // process and hides the member function.
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
        cli.setProcessEnvironment(env);
        // waitForReadyRead watches only the current read channel, which is standard output by
        // default. The progress lines come on stderr, so without this the loop below would wait on
        // the wrong stream.
        cli.setReadChannel(QProcess::StandardError);
        cli.start(builtProgram(QStringLiteral("kelvra-cli")),
                  ports + QStringList{QStringLiteral("--osc"), QStringLiteral("11.0592"), QStringLiteral("--part"),
                                      QStringLiteral("KX8-A"), QStringLiteral("program"), image()});
        cli.closeWriteChannel();
        // Every board is under way: programming 2 KB at the line's pace takes seconds.
        QString err;
        // The text is collected before it is counted, since one read may end in the middle of a
        // line. The loop stops at three boards, after 10 seconds without new output, or when the
        // program ends; the check after it tells these cases apart.
        while (err.count(QStringLiteral(": Programming Flash")) < 3 && cli.waitForReadyRead(10'000))
            err += QString::fromLocal8Bit(cli.readAllStandardError());
        QVERIFY2(err.count(QStringLiteral(": Programming Flash")) >= 3, qPrintable(err));
        ::kill(pid_t(cli.processId()), signal);
        QVERIFY(cli.waitForFinished(10'000));
        // Lines written between the last read and the exit are still in the buffer, and the check
        // of the closing message needs them.
        err += QString::fromLocal8Bit(cli.readAllStandardError());
        const QString out = QString::fromLocal8Bit(cli.readAllStandardOutput());
        // A process that dies of a signal is reported as CrashExit. NormalExit therefore shows
        // that the program caught the signal and ended by itself.
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        // The status follows the shell's convention: SIGINT is 2 and gives 130, SIGTERM is 15 and
        // gives 143.
        QCOMPARE(cli.exitCode(), 128 + signal);
        // The message has to be the very last line, after whatever the boards still had to say.
        QVERIFY2(err.endsWith(QStringLiteral("Interrupted.\n")), qPrintable(err));
        for (const QString board : {"paced1", "paced2", "paced3"}) {
            const SummaryRow row = summaryRow(out, board);
            // The first half shows that the board has a row, the second that it stopped soon after
            // the signal instead of finishing the job.
            QVERIFY2(row.seconds >= 0 && row.seconds < 3, qPrintable(out));
            QVERIFY2(!row.text.isEmpty() && row.text != QStringLiteral("Flash Verified OK."), qPrintable(out));
        }
    }

    void resultsCarryTheBoardsName()
    {
        const CliRun run = cli({QStringLiteral("--sim-boards"), QStringLiteral("2"), QStringLiteral("info")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // Each line of a result carries the name, not just the first. The three lines of sim1
        // stand together before sim2 begins, so the output of the boards is not mixed.
        QVERIFY2(run.out.startsWith(QStringLiteral("sim1: Manufacturer ID: 15 (Vantrel)\nsim1: Device ID1: C2\n"
                                                   "sim1: Device ID2: 40\nsim2: Manufacturer ID:")),
                 qPrintable(run.out));
    }
};

QTEST_GUILESS_MAIN(TestBoards)
#include "tst_boards.moc"

/*
 * Runs kelvra-cli with --json and takes its standard output apart line by line: the kinds in their
 * order, the schema, the values, and whether the last line agrees with the exit status.
 * initTestCase makes the images and a listening server once, while init puts the serial counter
 * back before every test and data row. The runs use the program's own simulated boards, except for
 * the signal test, which drives a paced Simulator from this process to be able to stop a job
 * midway. The last tests cover the help, the shell completion and the command lines where --json
 * is refused.
 */
#include "formats/hexwriter.h"
#include "sim/simulator.h"
#include "tests/support/cliprocess.h"
#include "tests/support/cliundersignal.h"
#include "tests/support/recordingfeedback.h"
#include "tests/support/resultschema.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// A line that is not a JSON object is kept as an empty one. It then has an empty kind in kindsOf,
// so stray text on standard output fails the comparison instead of being passed over.
QList<QJsonObject> objectsOf(const QString &output)
{
    QList<QJsonObject> objects;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        objects.append(QJsonDocument::fromJson(line.toUtf8()).object());
    return objects;
}

// Keeps the order of the lines and leaves an empty string for an object without a kind, so the
// list is as long as the output.
QStringList kindsOf(const QList<QJsonObject> &objects)
{
    QStringList kinds;
    for (const QJsonObject &object : objects)
        kinds.append(object.value(QStringLiteral("kind")).toString());
    return kinds;
}

} // namespace

// kelvra-cli --json: every command's results as JSON lines on stdout, each
// line an object of the documented schema, and each board's line telling how
// its job ended as the program's exit status does.
class TestCliJson : public QObject
{
    Q_OBJECT

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The configuration folder handed over lies in the test's temporary folder, which keeps the
    // runs apart from the tester's own settings.
    CliRun cli(const QStringList &arguments) const
    {
        return runCli(arguments, isolatedEnvironment(path(QStringLiteral("config"))));
    }

    QTemporaryDir m_dir;
    QTcpServer m_rawServer; // a raw network port's server: the kernel takes the connection

private Q_SLOTS:
    void initTestCase()
    {
        RecordingFeedback feedback;
        DataBuffer image;
        // Each byte is the low eight bits of address x 7: 00h at 0, 07h at 1, and at 37 it is 259
        // - 256 = 03h. The 00h at address 0 is what linesHoldTheResults expects a verify of an
        // erased part to stumble on.
        for (int address = 0; address < 0x1000; ++address)
            image[address] = quint8(address * 7);
        QVERIFY(SaveFile(path(QStringLiteral("fw.hex")), image, {0, 0xFF}, feedback));
        // 4096 bytes instead of 256, so that paced programming lasts long enough for a signal to
        // arrive in the middle.
        QVERIFY(SaveFile(path(QStringLiteral("big.hex")), image, {0, 0x0FFF}, feedback));
        // The system picks a free port; the data rows ask for it with serverPort(), which works
        // because initTestCase runs before them.
        QVERIFY(m_rawServer.listen(QHostAddress::LocalHost));
    }

    // Qt Test calls this before each test and each data row. Rows that program with serial numbers
    // move the counter on, and without the reset linesHoldTheResults would not get 1000 and 1001.
    void init()
    {
        QFile counter(path(QStringLiteral("serial.txt")));
        QVERIFY(counter.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is flushed and closed when counter goes out of scope, before the test starts
        // kelvra-cli.
        counter.write("1000\n");
    }

    // Each command's lines, in their order, all of the schema.
    void everyKindFollowsTheSchema_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("kinds");

        const QString fw = path(QStringLiteral("fw.hex"));
        const QStringList sim = {"--sim", "--part", "KX8-A"};
        const QStringList boards = {"--sim-boards", "2", "--part", "KX8-A"};
        // 1FFCh is four bytes before the end of the 8192-byte part (2000h - 4) and well clear of
        // fw.hex, which ends at 00FFh.
        const QStringList serials = {"--serial-file", path(QStringLiteral("serial.txt")), "--serial-at", "1FFC"};
        QTest::newRow("parts") << QStringList{"parts"} << 0 << QStringList{"parts"};
        QTest::newRow("ports, a device that is missing")
            << QStringList{"ports", "--port", "/nonexistent/ttyUSB9"} << 1 << QStringList{"ports"};
        // Nobody accepts the connection in the test; that the kernel completes it is enough for
        // exit status 0.
        QTest::newRow("ports, a raw network port")
            << QStringList{"ports", "--port", QStringLiteral("tcp://127.0.0.1:%1").arg(m_rawServer.serverPort())}
            << 0 << QStringList{"ports"};
        // Relies on nothing listening on port 1 of the local host.
        QTest::newRow("ports, a network port that refuses")
            << QStringList{"ports", "--port", "rfc2217://127.0.0.1:1"} << 1 << QStringList{"ports"};
        // The result line comes first and the board line that closes the job second.
        QTest::newRow("info") << sim + QStringList{"info"} << 0 << QStringList{"info", "board"};
        QTest::newRow("protect") << sim + QStringList{"protect"} << 0 << QStringList{"protection", "board"};
        // A write reports just the board, without the protection line that reading gives. --yes
        // answers the question that would otherwise wait for someone.
        QTest::newRow("protect --write")
            << sim + QStringList{"protect", "--write", "--status", "00", "--vector", "00", "--bits", "1,3", "--yes"}
            << 0 << QStringList{"board"};
        QTest::newRow("program") << sim + QStringList{"program", fw} << 0 << QStringList{"board"};
        // Each run starts with a new simulated part, so nothing programmed by the row before is in
        // it. A failed verify still gives its board line, with exit status 1.
        QTest::newRow("verify of an erased part") << sim + QStringList{"verify", fw} << 1 << QStringList{"board"};
        QTest::newRow("blank") << sim + QStringList{"blank"} << 0 << QStringList{"board"};
        QTest::newRow("erase") << sim + QStringList{"erase", "all"} << 0 << QStringList{"board"};
        QTest::newRow("read") << sim + QStringList{"read", "-o", path(QStringLiteral("back.hex"))} << 0
                              << QStringList{"board"};
        QTest::newRow("convert") << QStringList{"convert", fw, path(QStringLiteral("fw.bin"))} << 0
                                 << QStringList{"convert"};
        // Each board's info stays next to its own board line; the lines of two boards are not
        // mixed.
        QTest::newRow("info on several boards")
            << boards + QStringList{"info"} << 0 << QStringList{"info", "board", "info", "board", "summary"};
        QTest::newRow("verify on several boards")
            << boards + QStringList{"verify", fw} << 1 << QStringList{"board", "board", "summary"};
        QTest::newRow("serial numbers on several boards")
            << boards + QStringList{"program", fw} + serials << 0 << QStringList{"board", "board", "summary"};
        // --count 2 on two boards gives two board lines, not four, so it counts boards and not
        // rounds. A loop ends with a tally where a single run has a summary.
        QTest::newRow("the loop")
            << boards + QStringList{"program", fw, "--repeat", "--count", "2"} + serials << 0
            << QStringList{"board", "board", "tally"};
    }

    void everyKindFollowsTheSchema()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QStringList, kinds);

        // The option is added here for all rows, which leaves each row an ordinary command line.
        const CliRun run = cli(arguments + QStringList{"--json"});
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
        const QList<QJsonObject> objects = objectsOf(run.out);
        // No row expects an empty list, so past this check objects.last() has something to return.
        QCOMPARE(kindsOf(objects), kinds);
        const QString violations = resultSchemaViolations(run.out);
        QVERIFY2(violations.isEmpty(), qPrintable(violations));
        // The last line ends the run: a board's own, or the whole run's.
        const QJsonObject &last = objects.last();
        // A missing key would read as 0 through toInt() and look like a success, so a last line
        // without an exit status is not compared.
        if (last.contains(QStringLiteral("exit_status")))
            QCOMPARE(last.value(QStringLiteral("exit_status")).toInt(), exitCode);
    }

    // What the lines say, as the text output says it.
    void linesHoldTheResults()
    {
        const QString fw = path(QStringLiteral("fw.hex"));
        const CliRun info = cli({"--sim", "--part", "KX8-A", "info", "--json"});
        // The whole object is compared, so an additional key fails as much as a wrong value.
        QCOMPARE(objectsOf(info.out).first(),
                 QJsonObject({{"kind", "info"}, {"board", "sim"}, {"manufacturer_id", "15"},
                              {"device_id1", "C2"}, {"device_id2", "08"}}));

        const CliRun verify = cli({"--sim", "--part", "KX8-A", "verify", fw, "--json"});
        const QJsonObject board = objectsOf(verify.out).first();
        QCOMPARE(board.value("passed").toBool(), false);
        QCOMPARE(board.value("job").toString(), QStringLiteral("verify"));
        // fw.hex has 00h at 0000h and the erased part FFh, so the very first byte differs.
        QCOMPARE(board.value("result").toString(), QStringLiteral("Failed at: 0000h   Buffer=00h   FLASH=FFh"));

        const CliRun serials = cli({"--sim-boards", "2", "--part", "KX8-A", "program", fw, "--serial-file",
                                    path(QStringLiteral("serial.txt")), "--serial-at", "1FFC", "--json"});
        // The summary is the last line, after the lines of the boards.
        const QJsonObject summary = objectsOf(serials.out).last();
        QCOMPARE(summary.value("passed").toInt(), 2);
        QCOMPARE(summary.value("failed").toInt(), 0);
        QStringList numbers;
        for (const QJsonValue &row : summary.value("boards").toArray())
            numbers.append(row.toObject().value("serial").toString());
        // Either board may have taken the first number, so the order of the rows is not part of
        // the check.
        numbers.sort();
        QCOMPARE(numbers, (QStringList{"1000", "1001"}));

        const CliRun parts = cli({"parts", "--json"});
        // This also ties KX8-A to the first place in the list of parts.
        const QJsonObject first = objectsOf(parts.out).first().value("parts").toArray().first().toObject();
        QCOMPARE(first.value("number").toString(), QStringLiteral("KX8-A"));
        QCOMPARE(first.value("size").toInt(), 8192);
        QCOMPARE(first.value("packages").toArray(), QJsonArray({"PLCC", "QFP"}));
    }

    // The board's line is written once the job has ended as the program
    // ends: a lost log line or a signal is in it, never a pass.
    void boardLineIsTheProgramsEnd()
    {
        // On Linux each write to /dev/full fails for want of space. The info itself works, so the
        // failed status comes from the log alone.
        const CliRun lostLog = cli({"--sim", "info", "--json", "--log", "/dev/full"});
        QCOMPARE(lostLog.exitCode, 3);
        // The board's line is taken from the end, as the info line may stand before it.
        const QJsonObject board = objectsOf(lostLog.out).last();
        QCOMPARE(board.value("exit_status").toInt(), 3);
        QCOMPARE(board.value("passed").toBool(), false);
        QVERIFY2(board.value("result").toString().startsWith("Cannot write to the production log /dev/full"),
                 qPrintable(lostLog.out));

        // Paced, so that programming takes time and the signal meets a job still under way.
        Simulator simulator({.pace = true});
        CliUnderSignal stopped({"--port", simulator.portName(), "--osc", "11.0592", "--part", "KX8-A",
                                "program", path(QStringLiteral("big.hex")), "--json"});
        // The signal must wait for this text: sent sooner, it would stop an earlier step and the
        // last step named in the result would be another.
        QVERIFY2(stopped.waitFor(QStringLiteral("Programming Flash")), qPrintable(stopped.err()));
        stopped.send(SIGINT);
        // 128 + 2, the number of SIGINT.
        QCOMPARE(stopped.finish(), 130);
        const QList<QJsonObject> objects = objectsOf(stopped.out());
        // Exactly one line: nothing was reported about the board before the stop was known.
        QCOMPARE(kindsOf(objects), QStringList{"board"});
        QCOMPARE(objects.first().value("exit_status").toInt(), 130);
        QCOMPARE(objects.first().value("result").toString(),
                 QStringLiteral("Stopped by the operator before the job ended (last step: Programming Flash)"));
    }

    // The help of every command names it, and so the completions offer it.
    void helpAndCompletionOfferIt()
    {
        // Both ways to ask for help are tried, the help command and the --help option.
        for (const QStringList &help : {QStringList{"--help"}, QStringList{"help", "parts"},
                                        QStringList{"help", "program"}, QStringList{"convert", "--help"}}) {
            const CliRun run = cli(help);
            // The line break and spaces around the name match the option's own entry in the list,
            // not a mention in running text.
            QVERIFY2(run.out.contains(QStringLiteral("\n  --json ")), qPrintable(run.out));
        }
        // The script gets the program, the command and the word typed so far. KELVRA_SOURCE_DIR
        // has to be set: when it is empty, the script is looked for below the current folder.
        const CliRun words = runProgram(
            QStringLiteral("/bin/bash"),
            {QDir(qEnvironmentVariable("KELVRA_SOURCE_DIR")).filePath(QStringLiteral("packaging/completion/kelvra-cli-words")),
             builtProgram(QStringLiteral("kelvra-cli")), QStringLiteral("info"), QStringLiteral("--js")},
            isolatedEnvironment(path(QStringLiteral("config"))));
        // The full output is compared, so --js must lead to this one word and no other.
        QCOMPARE(words.out, QStringLiteral("--json\n"));
    }

    // Where standard output carries something else, --json would mix into it.
    void refusedWhereStdoutIsTaken_data()
    {
        // Each row is a valid command line by itself; the --json that the test adds is what brings
        // the refusal.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");

        QTest::newRow("the production log on stdout")
            << QStringList{"--sim", "info", "--log", "-"}
            << "--json and --log - both write to standard output; give --log FILE.";
        QTest::newRow("read's image on stdout")
            << QStringList{"--sim", "--part", "KX8-A", "read", "-o", "-"}
            << "--json puts the results on standard output, where -o - would write the image; give -o FILE.";
        QTest::newRow("convert's image on stdout")
            << QStringList{"convert", path(QStringLiteral("fw.hex")), "-"}
            << "--json puts the results on standard output, where OUT - would write the image; give a file.";
    }

    void refusedWhereStdoutIsTaken()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);

        const CliRun run = cli(arguments + QStringList{"--json"});
        QCOMPARE(run.exitCode, 2);
        // Whatever reads standard output must not find half a result or part of an image there, so
        // a refusal leaves it empty.
        QCOMPARE(run.out, QString());
        // Only the start is compared, which leaves room for further text after the message.
        QVERIFY2(run.err.startsWith(message), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestCliJson)
#include "tst_clijson.moc"

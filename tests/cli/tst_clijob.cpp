// kelvra-cli --job FILE: a station's job file run from the command line, its
// keys standing in for the options the line leaves out.

#include "tests/image/fixturefile.h"
#include "tests/support/cliprocess.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Runs kelvra-cli on two simulated boards with job files written into a temporary folder, then
// judges each run by its exit status, its output, the JSON log lines and the serial counter files
// it leaves. initTestCase starts the boards and writes the station file that the first two tests
// share; later tests write job files of their own beside it, so that fw.hex resolves in the same
// folder. The boards keep running and keep their contents from one test to the next. Logs grow
// with each run, so a test either removes its log or uses a name of its own.
class TestCliJob : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test, and a failed check here keeps the tests from
    // running at all.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("line")));
        writeFixture(path(QStringLiteral("line/fw.hex")), m_image);
        // The boards start before the job file is written, because its ports key takes the port
        // names they report.
        for (int i = 0; i < 2; ++i)
            m_sims.push_back(std::make_unique<BuiltSim>(QStringList{QStringLiteral("--part"),
                                                                    QStringLiteral("KX8-A")}));
        m_job = path(QStringLiteral("line/station.ini"));
        // Relative names: the job file's folder counts, not the one kelvra-cli runs in.
        writeFixture(m_job, QStringLiteral("[job]\nname=Two boards\nimage=fw.hex\npart=KX8-A\n"
                                           "osc=11.0592\nports=%1, %2\nerase=true\nlog=line.jsonl\n")
                                .arg(m_sims[0]->port(), m_sims[1]->port())
                                .toUtf8());
    }

    // Each of the two runs covers both boards, and the shared log is then read back as one list.
    void runsTheJobOnEveryPort()
    {
        // No command is given here; the log lines checked below show that the job ran as program.
        const CliRun program = cli({QStringLiteral("--job"), m_job});
        QVERIFY2(program.exitCode == 0, qPrintable(program.err));
        // The job's erase comes from the file; verify, which never erases, leaves it out.
        QVERIFY2(program.err.contains(QStringLiteral("Block 0 Erased.")), qPrintable(program.err));
        // The one-word form of the option, this time with a command. It passes because the run
        // above left fw.hex in both boards, so the two runs cannot change places.
        const CliRun verify = cli({QStringLiteral("--job=") + m_job, QStringLiteral("verify")});
        QVERIFY2(verify.exitCode == 0, qPrintable(verify.err));

        const QList<QJsonObject> lines = logLines(path(QStringLiteral("line/line.jsonl")));
        // Two runs on two boards, added to the same log: 2 x 2 = 4 lines.
        QCOMPARE(lines.size(), 4);
        QStringList seen;
        for (const QJsonObject &line : lines) {
            seen << line.value(QStringLiteral("job")).toString() + ' ' + line.value(QStringLiteral("port")).toString();
            // The job file says just fw.hex; the log has the full name, which shows the folder it
            // was looked up in.
            QCOMPARE(line.value(QStringLiteral("file")).toString(), path(QStringLiteral("line/fw.hex")));
            QCOMPARE(line.value(QStringLiteral("exit_status")).toInt(), 0);
        }
        QStringList expected{QStringLiteral("program ") + m_sims[0]->port(),
                             QStringLiteral("program ") + m_sims[1]->port(),
                             QStringLiteral("verify ") + m_sims[0]->port(),
                             QStringLiteral("verify ") + m_sims[1]->port()};
        // The boards' lines may reach the log in either order, so both lists are sorted before
        // they are compared.
        seen.sort();
        expected.sort();
        QCOMPARE(seen, expected);
        // This checks that the log is there and also clears it: the next test uses the same job
        // file and expects no line.jsonl.
        QVERIFY(QFile::remove(path(QStringLiteral("line/line.jsonl"))));
    }

    void theLineOverridesTheFile()
    {
        // Another image, one port and another log: the file's ports and log are not used.
        writeFixture(path(QStringLiteral("other.hex")), ":0100000055AA\n:00000001FF\n");
        // other.hex holds one byte, 55h at 0000h; its checksum is AAh because 01h + 55h = 56h and
        // 100h - 56h = AAh. The second board is picked, so a run that just took the first port of
        // the file would fail below.
        const CliRun run = cli({QStringLiteral("--job"), m_job, QStringLiteral("program"),
                                path(QStringLiteral("other.hex")), QStringLiteral("--port"), m_sims[1]->port(),
                                QStringLiteral("--log"), path(QStringLiteral("mine.jsonl"))});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // Holds only because runsTheJobOnEveryPort removed its log.
        QVERIFY(!QFile::exists(path(QStringLiteral("line/line.jsonl"))));
        const QList<QJsonObject> lines = logLines(path(QStringLiteral("mine.jsonl")));
        // One port on the line replaces the file's whole list instead of adding to it, so one
        // board is logged.
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().value(QStringLiteral("port")).toString(), m_sims[1]->port());
        QCOMPARE(lines.first().value(QStringLiteral("file")).toString(), path(QStringLiteral("other.hex")));

        // The line's range goes over the job file's image.
        const CliRun part = cli({QStringLiteral("--job"), m_job, QStringLiteral("--port"), m_sims[1]->port(),
                                 QStringLiteral("--end"), QStringLiteral("7"), QStringLiteral("--log"),
                                 path(QStringLiteral("part.jsonl"))});
        QVERIFY2(part.exitCode == 0, qPrintable(part.err));
        // fw.hex reaches from 0000h to 000Fh, and --end 7 cuts that short; the log writes the
        // address with four digits, 0007. first() needs at least one line, so an empty log would
        // end the test here.
        const QJsonObject range = logLines(path(QStringLiteral("part.jsonl"))).first().value(QStringLiteral("range")).toObject();
        QCOMPARE(range.value(QStringLiteral("end")).toString(), QStringLiteral("0007"));
    }

    // The counter starts at 1000, the two boards take 1000 and 1001, and the file is left at 1002
    // for the next board.
    void theSerialGroupGivesEachBoardANumber()
    {
        // The counter lies beside the job file, as file=serial.txt is a relative name too.
        writeFixture(path(QStringLiteral("line/serial.txt")), "1000\n");
        const QString job = path(QStringLiteral("line/serial.ini"));
        writeFixture(job, QStringLiteral("[job]\nimage=fw.hex\npart=KX8-A\nosc=11.0592\nports=%1, %2\n"
                                         "log=serial.jsonl\n[serial]\nfile=serial.txt\nat=1FF0\nformat=ascii\n")
                              .arg(m_sims[0]->port(), m_sims[1]->port())
                              .toUtf8());
        const CliRun run = cli({QStringLiteral("--job"), job});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QStringList serials;
        for (const QJsonObject &line : logLines(path(QStringLiteral("line/serial.jsonl"))))
            serials << line.value(QStringLiteral("serial")).toString();
        // Which board gets which number is left open; what counts is that no number is given twice
        // or skipped.
        serials.sort();
        // The outer parentheses keep the comma in the braces from splitting the macro's arguments.
        QCOMPARE(serials, (QStringList{QStringLiteral("1000"), QStringLiteral("1001")}));
        QVERIFY(contentOf(path(QStringLiteral("line/serial.txt"))).startsWith("1002"));
    }

    // The line's --serial-at and --serial-format go over the file's [serial]
    // group, whose counter the job still takes its number from.
    void theLineAdjustsTheFilesSerialNumber()
    {
        // A counter of its own, so the numbers used up by the test before do not matter here.
        writeFixture(path(QStringLiteral("line/moved.txt")), "2000\n");
        const QString job = path(QStringLiteral("line/moved.ini"));
        writeFixture(job, QStringLiteral("[job]\nimage=fw.hex\npart=KX8-A\nosc=11.0592\nports=%1\n"
                                         "[serial]\nfile=moved.txt\nat=1FF0\nformat=ascii\n")
                              .arg(m_sims[0]->port())
                              .toUtf8());
        const CliRun run = cli({QStringLiteral("--job"), job, QStringLiteral("--serial-at"), QStringLiteral("1FE0"),
                                QStringLiteral("--serial-format"), QStringLiteral("be")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // One board was programmed, so the counter moved by one, from 2000 to 2001.
        QVERIFY(contentOf(path(QStringLiteral("line/moved.txt"))).startsWith("2001"));
        const QString read = path(QStringLiteral("moved.bin"));
        // Without --job the port, part and oscillator have to be on the line. The range 1FE0h to
        // 1FE3h is the four bytes at the address that --serial-at gave.
        const CliRun back = cli({QStringLiteral("read"), QStringLiteral("--port"), m_sims[0]->port(),
                                 QStringLiteral("--part"), QStringLiteral("KX8-A"), QStringLiteral("--osc"),
                                 QStringLiteral("11.0592"), QStringLiteral("--format"), QStringLiteral("bin"),
                                 QStringLiteral("--start"), QStringLiteral("1FE0"), QStringLiteral("--end"),
                                 QStringLiteral("1FE3"), QStringLiteral("-o"), read});
        QVERIFY2(back.exitCode == 0, qPrintable(back.err));
        // 2000 is 7D0h (7 x 256 + 208), high byte first in four bytes. The file's own ascii format
        // would have left the digits 32h 30h 30h 30h instead.
        QCOMPARE(contentOf(read), QByteArray::fromHex("000007D0"));
    }

    // The station's keys name the boards in the result lines and put the lot
    // and who ran it in every log line; the line's options go over them.
    void theStationsKeysReachTheResults()
    {
        const QString job = path(QStringLiteral("line/labelled.ini"));
        // The operator is set both here and on the line below, the lot just here, so the log shows
        // one key replaced and one kept.
        writeFixture(job, QStringLiteral("[job]\nimage=fw.hex\npart=KX8-A\nosc=11.0592\nports=%1, %2\n"
                                         "log=labelled.jsonl\nlabels=Fixture 1, Fixture 2\nlot=L-7\noperator=Ann\n")
                              .arg(m_sims[0]->port(), m_sims[1]->port())
                              .toUtf8());
        const CliRun run = cli({QStringLiteral("--job"), job, QStringLiteral("--operator"), QStringLiteral("Bo")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The parenthesis after the label is matched as well, so a longer label that merely starts
        // the same way does not pass.
        for (const char *label : {"Fixture 1 (pts", "Fixture 2 (pts"})
            QVERIFY2(run.out.contains(QLatin1String(label)), qPrintable(run.out));
        const QList<QJsonObject> lines = logLines(path(QStringLiteral("line/labelled.jsonl")));
        QCOMPARE(lines.size(), 2);
        for (const QJsonObject &line : lines) {
            QCOMPARE(line.value(QStringLiteral("lot")).toString(), QStringLiteral("L-7"));
            QCOMPARE(line.value(QStringLiteral("operator")).toString(), QStringLiteral("Bo"));
        }

        // One board of the two: the file's two labels no longer fit.
        const CliRun one = cli({QStringLiteral("--job"), job, QStringLiteral("--port"), m_sims[0]->port()});
        QCOMPARE(one.exitCode, 2);
        QVERIFY2(one.err.contains(QStringLiteral("[job] labels: 2 labels for 1 ports")), qPrintable(one.err));
        // The same single port again, with one label on the line: it replaces the file's two, and
        // the count fits.
        const CliRun relabelled = cli({QStringLiteral("--job"), job, QStringLiteral("--port"), m_sims[0]->port(),
                                       QStringLiteral("--labels"), QStringLiteral("Bench")});
        QVERIFY2(relabelled.exitCode == 0, qPrintable(relabelled.err));
        QVERIFY2(relabelled.out.contains(QStringLiteral("Bench (")), qPrintable(relabelled.out));
    }

    // Exit status 2 stands for a job or line that is refused as written, 3 for a file that cannot
    // be read.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("job");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");

        // A complete job that each row spoils in one way, either in the file or through the
        // arguments. No simulated board is behind its port.
        const QByteArray good = "[job]\nimage=fw.hex\npart=KX8-A\nosc=11.0592\nports=/dev/null\n";
        QTest::newRow("wrong key") << good + "skip_blank=true\n" << QStringList() << 2
                                   << "[job] skip_blank: not a key of a job file";
        // replace() changes the array in place, so it works on a copy and the rows after it still
        // start from the full job.
        QTest::newRow("missing image") << QByteArray(good).replace("fw.hex", "gone.hex") << QStringList() << 3
                                       << "[job] image: cannot read " + path("line/gone.hex");
        // The job text has five lines with osc on the fourth; the added one is the sixth, hence 4
        // and 6 in the message.
        QTest::newRow("key twice") << good + "osc=12\n" << QStringList() << 2
                                   << "[job] osc: given on lines 4 and 6; give each key once";
        QTest::newRow("not a job's command") << good << QStringList{QStringLiteral("blank")} << 2
                                             << "blank does not take --job";
        // The job's simulated board is a new part: a state it would not keep is refused.
        QTest::newRow("a simulated part's state")
            << good << QStringList{QStringLiteral("--sim"), QStringLiteral("--sim-state"), path("line/part.state")}
            << 2 << "--sim-state keeps the part of --sim for a job of its own";
    }

    void refusals()
    {
        QFETCH(QByteArray, job);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        // The row's tag becomes the file name, so each row has its own job file. A new tag must
        // not contain a slash, which would name a folder that does not exist.
        const QString name = path(QStringLiteral("line/%1.ini").arg(QTest::currentDataTag()));
        writeFixture(name, job);
        const CliRun run = cli(QStringList{QStringLiteral("--job"), name} + arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(error), qPrintable(run.err));
        // A refused job puts nothing on standard output; the reason goes to standard error alone.
        QVERIFY2(run.out.isEmpty(), qPrintable(run.out));
    }

private:
    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    // Runs kelvra-cli with a copy of this process's environment, less three variables. A value set
    // in the tester's shell could otherwise take part in a run that should depend on the job file
    // and the line alone.
    CliRun cli(const QStringList &arguments) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"KELVRA_PORT", "KELVRA_PART", "KELVRA_OSC"})
            env.remove(QLatin1String(name));
        return runCli(arguments, env);
    }

    // A line that does not parse becomes an empty object and still counts, so it shows up in the
    // size and value checks instead of vanishing.
    static QList<QJsonObject> logLines(const QString &name)
    {
        QList<QJsonObject> lines;
        for (const QByteArray &line : contentOf(name).split('\n')) {
            // The newline that ends the last line leaves an empty piece after the split, which is
            // not a log entry.
            if (!line.isEmpty())
                lines << QJsonDocument::fromJson(line).object();
        }
        return lines;
    }

    // One Intel HEX record with the bytes 01h to 10h at 0000h, then the end record. The checksum
    // is 68h: the length 10h and the data's 88h make 98h, and 100h - 98h = 68h. Change a byte and
    // the checksum has to follow.
    const QByteArray m_image = ":100000000102030405060708090A0B0C0D0E0F1068\n:00000001FF\n";
    // Declared before m_sims, so the simulators are destroyed first and the folder is removed
    // after them.
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<BuiltSim>> m_sims;
    QString m_job;
};

// Needs no display: the tests run under a QCoreApplication.
QTEST_GUILESS_MAIN(TestCliJob)
#include "tst_clijob.moc"

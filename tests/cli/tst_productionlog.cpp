/*
 * Runs the built kelvra-cli as a process of its own and checks the log it leaves against its exit
 * status, its output and the files it was given. The usual path is to run the program, parse the
 * log with logLines and compare its fields; where streams or signals matter, a slot drives
 * QProcess directly. All slots share one temporary folder, so a slot that counts lines logs to a
 * name of its own. The statuses checked are 0 for success, 1 for a failed job, 2 for a refused
 * option, 3 for a log or output that cannot be written, and 128 plus the signal number for an
 * interrupted job.
 */
#include "formats/hexwriter.h"
#include "tests/support/cliprocess.h"
#include "tests/support/fullfilesystem.h"
#include "tests/support/recordingfeedback.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>

// kelvra-cli --log FILE: one JSON line per job, appended, as a production
// line reads it back.
class TestProductionLog : public QObject
{
    Q_OBJECT

private:
    // Sixteen bytes at 0000 and the end-of-file record.
    const QByteArray image = ":100000000102030405060708090A0B0C0D0E0F1068\n:00000001FF\n";

    // Made on construction and removed with its content on destruction, so the files that the
    // slots leave behind need no clean-up. Whether it could be made is checked in initTestCase.
    QTemporaryDir dir;
    // Null until initTestCase fills it. unwritableLogRefusedBeforeTheJob_data dereferences it
    // unchecked, which holds because Qt Test runs initTestCase first and runs no test if that
    // fails.
    std::unique_ptr<FullFileSystem> fullDisk;

    // Only joins the names and creates nothing. The program gets full paths, so its working folder
    // does not matter.
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }

    // The caller's environment less three variables: a value set in the shell that starts the
    // tests could otherwise reach kelvra-cli and change its result. The rest passes through, PATH
    // among it.
    static QProcessEnvironment environment()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"KELVRA_PORT", "KELVRA_PART", "KELVRA_OSC"})
            env.remove(QLatin1String(name));
        return env;
    }

    // The input goes to the program's stdin; hashOfTheBytesRead is the one slot that passes any.
    static CliRun cli(const QStringList &arguments, const QByteArray &input = {})
    {
        return runCli(arguments, environment(), input);
    }

    // Takes a name inside the folder and replaces a file already there. A failure is fatal because
    // QVERIFY does not work in a function that returns a value. The file is closed, and so
    // flushed, on return, before the caller hands its path to the program.
    QString writeFile(const QString &name, const QByteArray &content) const
    {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write the test's file");
        return file.fileName();
    }

    // Takes a full path, unlike writeFile. A missing file reads as an empty one, so a log that was
    // never made shows up as a wrong line count in the caller.
    static QByteArray contentOf(const QString &name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Every line of the log as a JSON object; a line that does not parse as
    // one fails the test.
    static QList<QJsonObject> logLines(const QString &name)
    {
        const QByteArray content = contentOf(name);
        // Without the line end, the next run would append its record to this same line. qFail is
        // called directly since QVERIFY would return without a value; it records the failure and
        // the parsing goes on.
        if (!content.isEmpty() && !content.endsWith('\n'))
            QTest::qFail("the log's last line has no line end", __FILE__, __LINE__);
        QList<QJsonObject> lines;
        for (const QByteArray &line : content.split('\n')) {
            // Splitting text that ends in a line end leaves an empty last piece: one record gives
            // two pieces. Other blank lines are passed over too.
            if (line.isEmpty())
                continue;
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(line, &error);
            if (!document.isObject())
                QTest::qFail(qPrintable(QStringLiteral("not a JSON object: ") + QString::fromUtf8(line)),
                             __FILE__, __LINE__);
            // A line that failed above is added as an empty object, so the count still matches the
            // lines in the log.
            lines.append(document.object());
        }
        return lines;
    }

    // toHex gives lower-case digits, and the callers compare exactly, so the log must use lower
    // case too.
    static QString sha256Of(const QByteArray &bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The object is made even where the machine cannot provide such a file system; whyNot()
        // then holds the reason and only the row that needs it is skipped.
        fullDisk = std::make_unique<FullFileSystem>();
    }

    void successfulProgramLine()
    {
        const QString file = writeFile(QStringLiteral("fw.hex"), image);
        const QString log = path(QStringLiteral("ok.log"));
        // One millisecond of slack at the lower end, as the times compared below are in whole
        // milliseconds.
        const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
        const CliRun run = cli({"--sim", "--part", "KX8-A", "program", file, "--log", log});
        const QDateTime after = QDateTime::currentDateTimeUtc();
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));

        const QList<QJsonObject> lines = logLines(log);
        QCOMPARE(lines.size(), 1);
        const QJsonObject line = lines.first();
        const QString time = line.value("time").toString();
        // The Z makes the text parse as UTC. A time without a zone would be read as local time and
        // miss the window by the machine's offset.
        QVERIFY2(time.endsWith('Z'), qPrintable(time));
        const QDateTime started = QDateTime::fromString(time, Qt::ISODateWithMs);
        QVERIFY2(started >= before && started <= after, qPrintable(time));
        QCOMPARE(line.value("port").toString(), QStringLiteral("sim"));
        QCOMPARE(line.value("part").toString(), QStringLiteral("KX8-A"));
        // The same identification the info command shows.
        const CliRun info = cli({"--sim", "--part", "KX8-A", "info"});
        // The whole output is rebuilt from the three logged values. A field missing from the log
        // becomes an empty string in toString and fails the comparison.
        QCOMPARE(info.out, QStringLiteral("Manufacturer ID: %1 (Vantrel)\nDevice ID1: %2\nDevice ID2: %3\n")
                               .arg(line.value("manufacturer_id").toString(),
                                    line.value("device_id1").toString(),
                                    line.value("device_id2").toString()));
        QCOMPARE(line.value("job").toString(), QStringLiteral("program"));
        QCOMPARE(line.value("file").toString(), file);
        // The hash covers the text of the HEX file, with its checksums and line ends, not the
        // sixteen bytes it decodes to.
        QCOMPARE(line.value("sha256").toString(), sha256Of(image));
        // The end is the last address used, not the one after it: sixteen bytes from 0000 end at
        // 000F.
        QCOMPARE(line.value("range").toObject(),
                 (QJsonObject{{"start", QStringLiteral("0000")}, {"end", QStringLiteral("000F")}}));
        QCOMPARE(line.value("result").toString(), QStringLiteral("Flash Verified OK."));
        // The default of -1 matters: a missing or non-numeric exit_status would otherwise read as
        // 0 and pass for success.
        QCOMPARE(line.value("exit_status").toInt(-1), 0);
        const double duration = line.value("duration_ms").toDouble(-1);
        // The job runs inside the window from before to after, which also spans the start and end
        // of the process, so its duration cannot be longer.
        QVERIFY(duration >= 0 && duration <= before.msecsTo(after));
        // What happened, never the image itself.
        QVERIFY(!contentOf(log).contains("0102030405"));
    }

    // A failed job gets its line as well, with the status that the process ends with and the
    // message that the operator saw.
    void failedJobLine()
    {
        // A fresh simulated part is erased: verify finds the first byte.
        const QString file = writeFile(QStringLiteral("fw.hex"), image);
        const QString log = path(QStringLiteral("failed.log"));
        const CliRun run = cli({"--sim", "--part", "KX8-A", "verify", file, "--log", log});
        QCOMPARE(run.exitCode, 1);

        const QList<QJsonObject> lines = logLines(log);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().value("job").toString(), QStringLiteral("verify"));
        QCOMPARE(lines.first().value("exit_status").toInt(-1), 1);
        const QString result = lines.first().value("result").toString();
        QVERIFY2(result.startsWith(QStringLiteral("Failed at: 0000h")), qPrintable(result));
        // The message must be the last thing on stderr, word for word as logged; trimmed() drops
        // the line end that the log does not hold.
        QVERIFY2(run.err.trimmed().endsWith(result), qPrintable(run.err));
    }

    // A board that cannot be identified has failed, and its job does not start.
    void unidentifiedBoardFailsBeforeItsJob()
    {
        const BuiltSim silent({"--part", "KX8-A", "--fault", "silent"});
        const QString file = writeFile(QStringLiteral("fw.hex"), image);
        const QString log = path(QStringLiteral("silent.log"));
        const CliRun run = cli({"--port", silent.port(), "--osc", "11.0592", "--part", "KX8-A", "program",
                                file, "--log", log});
        QCOMPARE(run.exitCode, 1);
        // With this step absent from stderr, the program stopped before it came to the file.
        QVERIFY2(!run.err.contains(QStringLiteral("Reading Hex File")), qPrintable(run.err));

        const QList<QJsonObject> lines = logLines(log);
        QCOMPARE(lines.size(), 1);
        const QJsonObject line = lines.first();
        QCOMPARE(line.value("port").toString(), silent.port());
        // isNull is false for an absent key, so each of these six must be present with a JSON
        // null. That includes file, although the command line named one.
        for (const char *key : {"manufacturer_id", "device_id1", "device_id2", "file", "sha256", "range"})
            QVERIFY2(line.value(key).isNull(), key);
        QCOMPARE(line.value("exit_status").toInt(-1), 1);
        QVERIFY2(line.value("result").toString().contains(QStringLiteral("could not be identified")),
                 qPrintable(line.value("result").toString()));
    }

    // Each run adds its line after those already there, also when several
    // processes write to the log at once.
    void runsAppendTheirLines()
    {
        const QString log = path(QStringLiteral("shared.log"));
        QCOMPARE(cli({"--sim", "info", "--log", log}).exitCode, 0);
        // Kept byte for byte, to show later that the other runs left this line untouched.
        const QByteArray first = contentOf(log);

        constexpr int together = 6;
        // QProcess can be neither copied nor moved, so the vector holds pointers. All six are
        // started before the first is waited for, so that their writes can overlap. If a check
        // returns early, the destructors end those still running.
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int n = 0; n < together; ++n) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(environment());
            process->start(builtProgram(QStringLiteral("kelvra-cli")),
                           {"--sim", "--part", "KX8-A", "blank", "--log", log});
            runs.push_back(std::move(process));
        }
        for (const auto &process : runs) {
            QVERIFY(process->waitForFinished(60'000));
            QCOMPARE(process->exitCode(), 0);
        }

        QVERIFY(contentOf(log).startsWith(first));
        const QList<QJsonObject> lines = logLines(log);
        // Seven lines: the info run and six blank runs. A lost line fails this count, and two
        // lines mixed into each other fail to parse in logLines.
        QCOMPARE(lines.size(), 1 + together);
        QCOMPARE(lines.first().value("job").toString(), QStringLiteral("info"));
        QVERIFY(lines.first().value("range").isNull());
        for (int n = 1; n <= together; ++n) {
            QCOMPARE(lines[n].value("job").toString(), QStringLiteral("blank"));
            // The blank check covers the whole part, 8 KB from 0000, so its last address is 1FFF.
            QCOMPARE(lines[n].value("range").toObject().value("end").toString(), QStringLiteral("1FFF"));
        }
    }

    // Each row pairs a log name with the reason expected on stderr. The names are worked out here,
    // at run time, since they depend on the temporary folder and on fullDisk.
    void unwritableLogRefusedBeforeTheJob_data()
    {
        QTest::addColumn<QString>("logName");
        QTest::addColumn<QString>("reason");
        QTest::newRow("in a folder that does not exist")
            << path(QStringLiteral("no-such-folder/p.log")) << "No such file or directory";
        QTest::newRow("a folder") << dir.path() << "Is a directory";
        // Opening it for writing would wait for a reader that never comes.
        const QString fifo = path(QStringLiteral("unread.fifo"));
        // mkfifo fails on a name that already exists, so one left over is removed first.
        QFile::remove(fifo);
        if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
            qFatal("cannot make a FIFO");
        QTest::newRow("a FIFO that no process reads") << fifo << "no process reads this FIFO";
        // Empty where no full file system could be made.
        QTest::newRow("on a full disk")
            << (fullDisk->whyNot().isEmpty() ? fullDisk->filePath(QStringLiteral("p.log")) : QString())
            << "No space left on device";
    }
    void unwritableLogRefusedBeforeTheJob()
    {
        QFETCH(QString, logName);
        QFETCH(QString, reason);
        // QSKIP returns from this row only; the other rows still run.
        if (logName.isEmpty())
            QSKIP(qPrintable(fullDisk->whyNot()));
        const QString file = writeFile(QStringLiteral("fw.hex"), image);
        // With -v the program would have more to say if it got any further, which gives the exact
        // comparison of stderr below its force.
        const CliRun run = cli({"--sim", "-v", "--part", "KX8-A", "program", file, "--log", logName});
        QCOMPARE(run.exitCode, 3);
        QCOMPARE(run.err, QStringLiteral("Cannot open the production log %1: %2\n").arg(logName, reason));
        // Not a character went to the part, and the file was not read: that
        // one line is all.
    }

    // A FIFO that a process reads is a log like a file.
    void logThatAProcessReads()
    {
        const QString fifo = path(QStringLiteral("read.fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // The reader must be open before the program starts, or the log is refused as a FIFO that
        // no process reads. O_NONBLOCK lets this open return at once; a blocking one would wait
        // here for a writer that has not been started yet.
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        const CliRun run = cli({"--sim", "info", "--log", fifo});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        char line[4096];
        // The program has ended, but its line stays in the FIFO's buffer because this end was held
        // open throughout. With nothing buffered and no writer left, read would return 0, which
        // the check below catches.
        const ssize_t got = ::read(reader, line, sizeof line);
        ::close(reader);
        QVERIFY(got > 0);
        const QJsonObject record = QJsonDocument::fromJson(QByteArray(line, int(got))).object();
        QCOMPARE(record.value("job").toString(), QStringLiteral("info"));
    }

    // "-" is standard output, as for an image: the line follows the results.
    void logOnStandardOutput()
    {
        const CliRun run = cli({"--sim", "info", "--log", "-"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        // Three lines of identification and then the record. The empty piece after the last line
        // end was dropped by SkipEmptyParts.
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines.first().startsWith(QLatin1String("Manufacturer ID: ")), qPrintable(run.out));
        const QJsonObject record = QJsonDocument::fromJson(lines.last().toUtf8()).object();
        QCOMPARE(record.value("job").toString(), QStringLiteral("info"));
        QCOMPARE(record.value("exit_status").toInt(-1), 0);
    }

    // A closed stdout is refused as an unwritable file is, before the job.
    void closedStandardOutputAsLogRefused()
    {
        QProcess run;
        run.setProcessEnvironment(environment());
        // The modifier runs in the child, after QProcess has set up its channels and before the
        // program is loaded, so the test's own stdout stays open. Only async-signal-safe calls are
        // allowed there, and close is one.
        run.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
        run.start(builtProgram(QStringLiteral("kelvra-cli")), {"--sim", "-v", "info", "--log", "-"});
        QVERIFY(run.waitForFinished(30'000));
        QCOMPARE(run.exitCode(), 3);
        QCOMPARE(QString::fromLocal8Bit(run.readAllStandardError()),
                 QStringLiteral("Cannot open the production log standard output: Bad file descriptor\n"));
    }

    // A log that took the open but not the line: each board's job says it is
    // not in the log, and the run ends as a file error.
    void lostLineNamesItsBoard_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("boards");
        QTest::newRow("one board") << QStringList{"--sim"} << QStringList{"sim"};
        QTest::newRow("two boards") << QStringList{"--sim-boards", "2"} << QStringList{"sim1", "sim2"};
    }
    void lostLineNamesItsBoard()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, boards);
        // /dev/full can be opened for writing, but each write fails with "No space left on
        // device". The check made before the job passes, and the failure comes only with the line
        // itself.
        const CliRun run = cli(arguments + QStringList{"info", "--log", "/dev/full"});
        QCOMPARE(run.exitCode, 3);
        for (const QString &board : boards) {
            const QString said = QStringLiteral(
                "Cannot write to the production log /dev/full for the job on %1: No space left on device\n")
                                     .arg(board);
            // Exactly once for each board. The colon after the name keeps the boards apart: the
            // text for sim would not match one for sim1.
            QVERIFY2(run.err.count(said) == 1, qPrintable(run.err));
        }
    }

    // Results that never reached stdout: the log says the job ended as the run did.
    void lostResultsAreLogged()
    {
        const QString log = path(QStringLiteral("lost-results.log"));
        QProcess run;
        run.setProcessEnvironment(environment());
        // The reverse of lostLineNamesItsBoard: here the log can be written and stdout cannot.
        run.setStandardOutputFile(QStringLiteral("/dev/full"));
        run.start(builtProgram(QStringLiteral("kelvra-cli")), {"--sim", "info", "--log", log});
        QVERIFY(run.waitForFinished(30'000));
        QCOMPARE(run.exitCode(), 3);
        const QList<QJsonObject> lines = logLines(log);
        QCOMPARE(lines.size(), 1);
        // The info job itself had nothing to fail on, yet the line must carry 3, the status of the
        // whole run, and not 0.
        QCOMPARE(lines.first().value("exit_status").toInt(-1), 3);
        QCOMPARE(lines.first().value("result").toString(),
                 QStringLiteral("Cannot write standard output: No space left on device"));
    }

    void logOptionRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("stderrHas");
        QTest::newRow("a command that does not talk to a part")
            << QStringList{"convert", "a.hex", "b.bin", "--log", "p.log"} << "convert does not take --log.";
    }
    void logOptionRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, stderrHas);
        const CliRun run = cli(arguments);
        // 2 sets a refused command line apart from a failed job (1) and a file error (3). The test
        // makes neither a.hex nor b.bin, so the refusal has to come from the option alone.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(stderrHas), qPrintable(run.err));
    }

    // The hash is of the bytes the job was loaded from, a pipe's too.
    void hashOfTheBytesRead_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("fromStdin");
        QTest::addColumn<QString>("rangeEnd");

        // The values wrap at 256: n = 37 gives 259, stored as 3. Loaded at 0100, the 300 bytes end
        // at 0x100 + 299 = 555, which is the 022B expected in the last row.
        QByteArray binary(300, '\0');
        for (int n = 0; n < binary.size(); ++n)
            binary[n] = char(n * 7);
        QTest::newRow("HEX file") << QStringList{} << image << false << "000F";
        QTest::newRow("HEX on stdin") << QStringList{} << image << true << "000F";
        QTest::newRow("binary on stdin")
            << QStringList{"--format", "bin", "--start", "0100"} << binary << true << "022B";
    }
    void hashOfTheBytesRead()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, content);
        QFETCH(bool, fromStdin);
        QFETCH(QString, rangeEnd);
        // "-" makes the program read stdin, and it is also what the log must then give as the
        // file's name.
        const QString file = fromStdin ? QStringLiteral("-") : writeFile(QStringLiteral("fw.hex"), content);
        // The row's name is part of the log's name, so each row finds exactly one line in its own
        // log.
        const QString log = path(QStringLiteral("hash-%1.log").arg(QTest::currentDataTag()));
        const CliRun run = cli(QStringList{"--sim", "--part", "KX8-A", "program", file, "--log", log} + arguments,
                               fromStdin ? content : QByteArray());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));

        const QList<QJsonObject> lines = logLines(log);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().value("file").toString(), file);
        QCOMPARE(lines.first().value("sha256").toString(), sha256Of(content));
        QCOMPARE(lines.first().value("range").toObject().value("end").toString(), rangeEnd);
    }

    // A job that a signal ends is logged with the exit status it ends with.
    void interruptedJobIsLogged_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("exitCode");
        // 128 plus the signal's number, as shells report it: SIGINT is 2 and SIGTERM is 15.
        QTest::newRow("SIGINT") << SIGINT << 130;
        QTest::newRow("SIGTERM") << SIGTERM << 143;
    }
    void interruptedJobIsLogged()
    {
        QFETCH(int, signal);
        QFETCH(int, exitCode);
        // A paced part takes seconds for 4 KB, so the signal comes while it programs.
        const BuiltSim paced({"--part", "KX8-A", "--pace"});
        const QString file = path(QStringLiteral("4k.hex"));
        RecordingFeedback feedback;
        // The range includes its end, so 0 to 0x0FFF is 4096 bytes.
        QVERIFY(SaveFile(file, DataBuffer(), {0, 0x0FFF}, feedback));
        const QString log = path(QStringLiteral("interrupted-%1.log").arg(QTest::currentDataTag()));

        QProcess run;
        run.setProcessEnvironment(environment());
        // waitForReadyRead watches the current read channel, which is stdout by default. The
        // progress comes on stderr, so without this line the loop below would not wake for it.
        run.setReadChannel(QProcess::StandardError);
        run.start(builtProgram(QStringLiteral("kelvra-cli")),
                  {"--port", paced.port(), "--osc", "11.0592", "--part", "KX8-A", "program", file, "--log", log});
        QString err;
        // Ends when the step appears, after ten seconds without output, or when the process ends;
        // the check that follows tells the first from the others. The text is collected because a
        // message can arrive in pieces.
        while (!err.contains(QStringLiteral("Programming Flash")) && run.waitForReadyRead(10'000))
            err += QString::fromLocal8Bit(run.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("Programming Flash")), qPrintable(err));
        ::kill(pid_t(run.processId()), signal);
        QVERIFY(run.waitForFinished(20'000));
        // A process simply killed by the signal could not add a line afterwards, so the program
        // has to catch it, write the log and exit with this status itself.
        QCOMPARE(run.exitCode(), exitCode);

        const QList<QJsonObject> lines = logLines(log);
        QCOMPARE(lines.size(), 1);
        const QJsonObject line = lines.first();
        QCOMPARE(line.value("exit_status").toInt(-1), exitCode);
        QCOMPARE(line.value("job").toString(), QStringLiteral("program"));
        QVERIFY(!line.value("manufacturer_id").isNull());
        const QString result = line.value("result").toString();
        // The wording is left open, but an interrupted job must give some result and must not read
        // like a success.
        QVERIFY2(!result.isEmpty() && !result.contains(QStringLiteral("OK")), qPrintable(result));
    }

    // A name is logged exactly, as JSON escapes it; bytes that are not UTF-8
    // come in hex beside it, so that no two names log alike.
    void fileNamesAreLoggedExactly()
    {
        struct Name
        {
            // Read twice, by C++ and then by printf: "caf\\351.hex" reaches printf as caf\351.hex,
            // and printf turns the octal 351 into the single byte E9.
            const char *printfFormat; // only a shell hands a program names that are no UTF-8
            // What the log's file field must hold after JSON parsing. A byte that is not UTF-8
            // appears as four characters, a backslash and xE9.
            QString logged;
            QJsonValue hex;
        };
        // Two pairs that are easily confused. The first is a real line break against a backslash
        // and an n. The second is a raw byte E9 against the typed characters \xE9: both log the
        // same file text, and only file_hex, the name's bytes 63 61 66 e9 and so on, tells them
        // apart.
        const QList<Name> names = {
            {"line\\nend.hex", QStringLiteral("line\nend.hex"), QJsonValue()},
            {"line\\\\nend.hex", QStringLiteral("line\\nend.hex"), QJsonValue()},
            {"caf\\351.hex", QStringLiteral("caf\\xE9.hex"), QJsonValue(QStringLiteral("636166e92e686578"))},
            {"caf\\\\xE9.hex", QStringLiteral("caf\\xE9.hex"), QJsonValue()},
        };
        writeFile(QStringLiteral("fw.hex"), image);
        const QString log = path(QStringLiteral("names.log"));
        for (const Name &name : names) {
            QProcessEnvironment env = environment();
            env.insert(QStringLiteral("CLI"), builtProgram(QStringLiteral("kelvra-cli")));
            env.insert(QStringLiteral("DIR"), dir.path());
            env.insert(QStringLiteral("NAME"), QString::fromLatin1(name.printfFormat));
            env.insert(QStringLiteral("LOG"), log);
            // The names and paths travel as variables, so the script needs no quoting of its own
            // for them. $(...) strips line ends only at the end of a name, and here the break is
            // in the middle. The status is saved before rm, whose own status would otherwise
            // become the script's.
            const CliRun run = runProgram(
                QStringLiteral("bash"),
                {QStringLiteral("-c"),
                 QStringLiteral("cd \"$DIR\" && name=$(printf \"$NAME\") && cp fw.hex \"$name\" && "
                                "\"$CLI\" --sim --part KX8-A program \"$name\" --log \"$LOG\"; "
                                "status=$?; rm -f \"$name\"; exit $status")},
                env);
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        }
        const QList<QJsonObject> lines = logLines(log);
        QCOMPARE(lines.size(), names.size());
        for (qsizetype n = 0; n < names.size(); ++n) {
            QCOMPARE(lines.at(n).value("file").toString(), names.at(n).logged);
            // QJsonValue() is null, which differs from the undefined value that an absent key
            // gives. A name in valid UTF-8 must therefore still have file_hex, set to null.
            QCOMPARE(lines.at(n).value("file_hex"), names.at(n).hex);
        }
    }

    // For read the file is the job's output, so the hash has to match what is on disk once the
    // program has ended.
    void readLogsTheFileItWrote()
    {
        const QString output = path(QStringLiteral("read.hex"));
        const QString log = path(QStringLiteral("read.log"));
        const CliRun run = cli({"--sim", "--part", "KX8-A", "read", "--end", "00FF", "-o", output, "--log", log});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));

        const QList<QJsonObject> lines = logLines(log);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().value("file").toString(), output);
        QCOMPARE(lines.first().value("sha256").toString(), sha256Of(contentOf(output)));
        QCOMPARE(lines.first().value("range").toObject().value("end").toString(), QStringLiteral("00FF"));
    }
};

// The tests need no display, so the main function sets up a QCoreApplication. The moc include
// after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestProductionLog)
#include "tst_productionlog.moc"

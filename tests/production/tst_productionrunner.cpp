#include "production/jobimage.h"
#include "production/stationmemory.h"
#include "sim/ser2netprocess.h"
#include "sim/simulator.h"
#include "tests/production/stationfixture.h"
#include "tests/support/fullfilesystem.h"
#include "tests/support/recordingfeedback.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The production runner on simulated parts reached through their ptys: each
// board's own serial number, what a failed board does with its number, and
// the loop that follows boards as they are taken off and put back.
class TestProductionRunner : public QObject
{
    Q_OBJECT

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A job with serial numbers from a fresh counter file holding `counter`.
    ProductionJob serialJob(const QStringList &ports, const QByteArray &counter, int at, int bytes,
                            SerialFormat format = SerialFormat::BigEndian)
    {
        ProductionJob job = programJob(ports);
        writeFile(path(QStringLiteral("serial.txt")), counter);
        // A new counter, a new line: no fixture of an earlier test is done.
        QDir(path(QStringLiteral("serial.txt.fixtures"))).removeRecursively();
        job.serial.file = path(QStringLiteral("serial.txt"));
        job.serial.at = at;
        job.serial.bytes = bytes;
        job.serial.format = format;
        QFile::remove(path(QStringLiteral("log.jsonl")));
        job.logFile = path(QStringLiteral("log.jsonl"));
        return job;
    }

    // Runs the job once on every board to its end.
    StationRun runOnce(const ProductionJob &job)
    {
        // The recorder is connected before prepare and start, so no report can be missed. A
        // refusal by prepare is only printed: start then ends the run at once, and the caller sees
        // it from the empty result.
        ProductionRunner runner(job);
        ResultRecorder recorder(runner);
        const JobCheck check = runner.prepare();
        if (check.status != JobExit::ok)
            qWarning() << check.error;
        runner.start();
        if (!recorder.waitForFinished())
            qWarning("the runner did not finish");
        return recorder.run;
    }

    // The file's whole text with its newline, so that the tests can compare it exactly.
    QString counterText() const { return QString::fromLatin1(readFile(path(QStringLiteral("serial.txt")))); }

    QTemporaryDir m_dir;

private Q_SLOTS:
    // The number is the last thing in the part, up to its final byte, in each format and at the
    // largest values that still fit.
    void serialFormatsAtThePartsLastBytes_data()
    {
        QTest::addColumn<SerialFormat>("format");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QByteArray>("counter");
        QTest::addColumn<QByteArray>("expected");

        // 1000 is 3E8h, filled with leading zeros to four bytes; the next row has the same bytes
        // in reverse.
        QTest::newRow("be") << SerialFormat::BigEndian << 4 << QByteArray("1000") << QByteArray::fromHex("000003E8");
        QTest::newRow("le") << SerialFormat::LittleEndian << 4 << QByteArray("1000") << QByteArray::fromHex("E8030000");
        QTest::newRow("ascii") << SerialFormat::Ascii << 6 << QByteArray("1000") << QByteArray("001000");
        // Two decimal digits go in each byte, so three bytes hold the six digits 001000.
        QTest::newRow("bcd") << SerialFormat::Bcd << 3 << QByteArray("1000") << QByteArray::fromHex("001000");
        QTest::newRow("be, 8 bytes") << SerialFormat::BigEndian << 8 << QByteArray("72623859790382856")
                                     << QByteArray::fromHex("0102030405060708");
        QTest::newRow("le, 1 byte, its largest") << SerialFormat::LittleEndian << 1 << QByteArray("255")
                                                 << QByteArray::fromHex("FF");
        // The second number in the file is the last one allowed. 9999 is both that and the most
        // two BCD bytes can hold, so it must still be used, and the counter then stands at 10000.
        QTest::newRow("bcd, its largest") << SerialFormat::Bcd << 2 << QByteArray("9999 9999")
                                          << QByteArray::fromHex("9999");
        // The expected byte is the character 7, not the value 7.
        QTest::newRow("ascii, 1 digit") << SerialFormat::Ascii << 1 << QByteArray("7") << QByteArray("7");
    }
    void serialFormatsAtThePartsLastBytes()
    {
        QFETCH(SerialFormat, format);
        QFETCH(int, bytes);
        QFETCH(QByteArray, counter);
        QFETCH(QByteArray, expected);
        SimulatorOptions options{.flashSize = stationPart().Size};
        Simulator part(options);
        // For 4 bytes in the 8 KB part this gives 2000h - 4 = 1FFCh.
        const int at = stationPart().Size - bytes;
        const ProductionJob job = serialJob({part.portName()}, counter + '\n', at, bytes, format);

        const StationRun run = runOnce(job);
        QCOMPARE(run.failed.size(), 0);
        QCOMPARE(run.passed.size(), 1);
        // Leaves out the last number in a counter such as "9999 9999".
        const QString number = QString::fromLatin1(counter.split(' ').first());
        QCOMPARE(run.passed.first().second.serial, number);
        QCOMPARE(part.flash().mid(at, bytes), expected);
        // The image itself, and nothing between it and the serial number.
        QCOMPARE(part.flash().mid(0, 4), QByteArray::fromHex("00010203"));
        // The image ends at 00FFh, so the bytes from 0100h up to the serial number must still read
        // as erased, FFh. Filling the gap with anything else would show here.
        QCOMPARE(part.flash().mid(0x100, at - 0x100), QByteArray(at - 0x100, char(0xFF)));
        // Only the beginning is compared, because a counter with a last number keeps it behind the
        // new one.
        QVERIFY(counterText().startsWith(QString::number(number.toULongLong() + 1)));
        const QList<QJsonObject> log = jsonLines(job.logFile);
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().value(QStringLiteral("serial")).toString(), number);
        // The job's own range ends at 00FFh; the logged one reaches to the last byte of the serial
        // number.
        QCOMPARE(log.first().value(QStringLiteral("range")).toObject().value(QStringLiteral("end")).toString(),
                 QStringLiteral("1FFF"));
    }

    // A job file's image, loaded as a front end loads it, programs and verifies.
    void jobImageLoadedFromItsFile()
    {
        const QByteArray bytes = QByteArray::fromHex("0102030405060708090A");
        writeFile(path(QStringLiteral("app.bin")), bytes);
        Simulator part({.flashSize = stationPart().Size});
        // programJob's counting image is only a start here: loadJobImage puts the file's bytes,
        // their range and their hash in its place.
        ProductionJob job = programJob({part.portName()});
        RecordingFeedback feedback;
        QVERIFY(loadJobImage(job, path(QStringLiteral("app.bin")), feedback));
        QCOMPARE(job.range.start, 0);
        // Ten bytes from 0000h end at 0009h, as the range includes its end.
        QCOMPARE(job.range.end, int(bytes.size()) - 1);
        QCOMPARE(job.sha256, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
        QCOMPARE(runOnce(job).passed.size(), 1);
        QCOMPARE(part.flash().left(int(bytes.size())), bytes);

        // A file that is not there gives false, with the reason left as status text in the
        // feedback.
        QVERIFY(!loadJobImage(job, path(QStringLiteral("missing.hex")), feedback));
        QVERIFY(!feedback.lastStatus().isEmpty());
    }

    void serialOverImageDataIsSaidAndEachBoardGetsItsOwn()
    {
        SimulatorOptions options{.flashSize = stationPart().Size};
        Simulator first(options);
        Simulator second(options);
        // 0080h lies inside the image, so the serial number overwrites two of its bytes.
        ProductionJob job = serialJob({first.portName(), second.portName()}, "41\n", 0x80, 2);
        ProductionRunner runner(job);
        const JobCheck check = runner.prepare();
        QCOMPARE(check.status, JobExit::ok);
        // Overwriting image data is allowed: prepare says so in a notice but still returns ok.
        QCOMPARE(check.notices.size(), 1);
        QVERIFY(check.notices.first().contains(QStringLiteral("FFh")));
        ResultRecorder recorder(runner);
        runner.start();
        QVERIFY(recorder.waitForFinished());
        QCOMPARE(recorder.run.passed.size(), 2);
        const QByteArray serials[] = {first.flash().mid(0x80, 2), second.flash().mid(0x80, 2)};
        // The two ports run side by side, so either board may get 41 (29h) and the other 42 (2Ah).
        // Comparing sets leaves the order open but fails if both got the same number.
        QCOMPARE(QSet<QByteArray>({serials[0], serials[1]}), QSet<QByteArray>({QByteArray::fromHex("0029"),
                                                                               QByteArray::fromHex("002A")}));
        // The image's bytes on either side are kept.
        QCOMPARE(first.flash().mid(0x7F, 4).left(1), QByteArray::fromHex("7F"));
        QCOMPARE(first.flash().mid(0x82, 1), QByteArray::fromHex("82"));
        // Each board's line has its own serial and the hash of its own bytes.
        const QList<QJsonObject> log = jsonLines(job.logFile);
        // The two lines may come in either order, so they are only required to differ.
        QCOMPARE(log.size(), 2);
        QVERIFY(log.at(0).value(QStringLiteral("sha256")) != log.at(1).value(QStringLiteral("sha256")));
        QVERIFY(log.at(0).value(QStringLiteral("serial")) != log.at(1).value(QStringLiteral("serial")));
        // Two numbers were taken from 41 on, so 43 is next.
        QCOMPARE(counterText(), QStringLiteral("43\n"));
    }

    // Status 2 marks a number or a setting that does not fit the job, 3 a counter file that cannot
    // be opened or understood. A null counter means no file and an empty one means a file without
    // text, which give different reasons.
    void refusedBeforeTheStart_data()
    {
        QTest::addColumn<QByteArray>("counter"); // none: no file
        QTest::addColumn<SerialFormat>("format");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");

        const SerialFormat be = SerialFormat::BigEndian;
        QTest::newRow("too large for its bytes") << QByteArray("256") << be << 1 << 0x1000 << 2 << "does not fit in 1 bytes";
        QTest::newRow("too large for its digits") << QByteArray("1000") << SerialFormat::Ascii << 3 << 0x1000 << 2 << "does not fit in 3 digits";
        // One BCD byte holds two digits, so 99 is the most it can take.
        QTest::newRow("too large for bcd") << QByteArray("100") << SerialFormat::Bcd << 1 << 0x1000 << 2 << "does not fit";
        // Four bytes from 1FFDh would end at 2000h, one past the part's last address 1FFFh.
        QTest::newRow("beyond the part's end") << QByteArray("1") << be << 4 << 0x1FFD << 2 << "beyond the end of KX8-A";
        // The next number, 1000, is already greater than the last one, 999.
        QTest::newRow("past its last number") << QByteArray("1000 999") << be << 4 << 0x1000 << 2 << "past its last number, 999";
        QTest::newRow("too many bytes") << QByteArray("1") << be << 9 << 0x1000 << 2 << "takes 1 to 8 bytes";
        QTest::newRow("not a number") << QByteArray("ten") << be << 4 << 0x1000 << 3 << "not a counter file";
        QTest::newRow("empty") << QByteArray("") << be << 4 << 0x1000 << 3 << "it is empty";
        QTest::newRow("no file") << QByteArray() << be << 4 << 0x1000 << 3 << "Cannot open the serial counter";
    }
    void refusedBeforeTheStart()
    {
        QFETCH(QByteArray, counter);
        QFETCH(SerialFormat, format);
        QFETCH(int, bytes);
        QFETCH(int, at);
        QFETCH(int, status);
        QFETCH(QString, reason);
        // No simulator is needed: the job is refused before the port would be used.
        ProductionJob job = serialJob({QStringLiteral("/dev/null")}, counter, at, bytes, format);
        // serialJob has written an empty file even for a null counter, so it has to go again.
        if (counter.isNull())
            QFile::remove(job.serial.file);
        ProductionRunner runner(job);
        const JobCheck check = runner.prepare();
        QCOMPARE(check.status, status);
        QVERIFY2(check.error.contains(reason), qPrintable(check.error));
        // Started all the same, it ends at once and touches no board.
        ResultRecorder recorder(runner);
        runner.start();
        QVERIFY(recorder.waitForFinished(10));
        QCOMPARE(recorder.results(), 0);
        // The status found by prepare is still the runner's after the run that did nothing.
        QCOMPARE(runner.exitStatus(), status);
        // A refused job takes no number, so the counter file keeps its exact text, and a missing
        // one is not created with a number in it.
        QCOMPARE(readFile(job.serial.file), counter.isNull() ? QByteArray() : counter);
    }

    // A failed board's number: spent, or with reuse given to the next board
    // when none of its bytes had gone out.
    void failedBoardsNumber_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("reuse");
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("spent");

        // The first record after the timing record is refused: 0000h's.
        const QString firstRecordRefused = QStringLiteral("fail-at=2");
        // Without reuse the number is gone even though the board never answered; the next row
        // differs only in the flag.
        QTest::newRow("no answer, spent") << "silent" << false << 0x1FFC << true;
        QTest::newRow("no answer, reused") << "silent" << true << 0x1FFC << false;
        QTest::newRow("refused before the serial's record, reused") << firstRecordRefused << true << 0x1FFC << false;
        // The serial number at 0008h travels in the record that starts at 0000h, the one refused.
        // Its bytes had gone out, so the board may hold them and the number must not be given to
        // another, whatever the reuse flag says.
        QTest::newRow("refused in the serial's record, spent anyway") << firstRecordRefused << true << 0x0008 << true;
    }
    void failedBoardsNumber()
    {
        QFETCH(QString, fault);
        QFETCH(bool, reuse);
        QFETCH(int, at);
        QFETCH(bool, spent);
        SimulatorOptions options{.flashSize = stationPart().Size};
        options.faults = {fault};
        Simulator part(options);
        ProductionJob job = serialJob({part.portName()}, "500\n", at, 4);
        job.serial.reuseFailed = reuse;
        // No identification first, so that the program step's records are counted from its timing record.
        job.logFile.clear();

        StationRun run = runOnce(job);
        QCOMPARE(run.failed.size(), 1);
        // A copy, since run is assigned again further down.
        const BoardReport failed = run.failed.first().second;
        QCOMPARE(failed.serial, QStringLiteral("500"));
        QCOMPARE(failed.serialSpent, spent);
        QVERIFY(!failed.reason.isEmpty());
        // The counter is the proof for the next run: 501 if the number is gone, 500 if it is free
        // again.
        QCOMPARE(counterText(), spent ? QStringLiteral("501\n") : QStringLiteral("500\n"));

        // The next board, which works, gets the next number there is, and the log says it all.
        part.setFaults({});
        job.logFile = path(QStringLiteral("log.jsonl"));
        // The same job without a new call of serialJob, which would set the counter back to 500.
        run = runOnce(job);
        QCOMPARE(run.passed.size(), 1);
        QCOMPARE(run.passed.first().second.serial, spent ? QStringLiteral("501") : QStringLiteral("500"));
    }

    // The number at 0010h is used up by a board that then fails. The log must still have a line
    // for it, or a gap in the numbers could not be explained later.
    void spentNumberIsLogged()
    {
        SimulatorOptions options{.flashSize = stationPart().Size};
        // Logging stays on here, so the part is identified first; the count is therefore not the
        // same as in failedBoardsNumber.
        options.faults = {QStringLiteral("fail-at=6")};
        Simulator part(options);
        const ProductionJob job = serialJob({part.portName()}, "7\n", 0x10, 4);
        const StationRun run = runOnce(job);
        QCOMPARE(run.failed.size(), 1);
        const QList<QJsonObject> log = jsonLines(job.logFile);
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().value(QStringLiteral("serial")).toString(), QStringLiteral("7"));
        QCOMPARE(log.first().value(QStringLiteral("serial_spent")), QJsonValue(true));
        QCOMPARE(log.first().value(QStringLiteral("exit_status")).toInt(), 1);
    }

    // Two fixtures: boards taken off and put back on one, the other left on.
    void loopFollowsTheBoards()
    {
        SimulatorOptions options{.flashSize = stationPart().Size};
        Simulator changed(options);
        Simulator leftOn(options);
        ProductionJob job = serialJob({changed.portName(), leftOn.portName()}, "1000\n", 0x1FFC, 4);
        job.repeat = true;
        ProductionRunner runner(job);
        ResultRecorder recorder(runner);
        QCOMPARE(runner.prepare().status, JobExit::ok);
        runner.start();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.run.passed.size(), 2, 20000);

        // A failing board: failed once, and not run again while it stays on.
        changed.takeOff();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.waitsForABoard(0), 2, 20000);
        changed.putOn({QStringLiteral("fail-at=4")});
        QTRY_COMPARE_WITH_TIMEOUT(recorder.run.failed.size(), 1, 20000);
        QTest::qWait(2000);
        QCOMPARE(recorder.results(), 3);
        QCOMPARE(recorder.run.failed.first().first, 0);

        // Taken off and a good one put on.
        changed.takeOff();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.waitsForABoard(0), 3, 20000);
        changed.putOn();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.run.passed.size(), 3, 20000);

        // Stopped while every board waits: for a new part, or for its part to be taken off.
        QVERIFY(runner.isRunning());
        runner.requestStop();
        QVERIFY(recorder.waitForFinished(10));
        QCOMPARE(recorder.results(), 4);
        const StationTallies tallies = runner.tallies();
        QCOMPARE(tallies.passed, 3);
        QCOMPARE(tallies.failed, 1);
        QCOMPARE(tallies.serialsUsed, 3);
        QCOMPARE(tallies.serialsSpent, 1);
        QCOMPARE(runner.exitStatus(), JobExit::failed);

        // Four boards, numbered 1 to 4, with the numbers 1000 to 1003 once each.
        QSet<int> numbers;
        QSet<QString> serials;
        for (const auto &[board, report] : recorder.run.passed + recorder.run.failed) {
            numbers.insert(report.number);
            serials.insert(report.serial);
        }
        QCOMPARE(numbers, QSet<int>({1, 2, 3, 4}));
        QCOMPARE(serials, QSet<QString>({"1000", "1001", "1002", "1003"}));
        QCOMPARE(counterText(), QStringLiteral("1004\n"));
        QCOMPARE(boardRecords(job.logFile).size(), 4);
        // The loop's start and its end, by the operator's Stop.
        const QList<QJsonObject> log = jsonLines(job.logFile);
        QCOMPARE(log.first().value(QStringLiteral("event")).toString(), QStringLiteral("start"));
        QCOMPARE(log.last().value(QStringLiteral("event")).toString(), QStringLiteral("stop"));
        QCOMPARE(log.last().value(QStringLiteral("reason")).toString(), QStringLiteral("Stopped by the operator."));
        // The board left on was run once.
        const auto onLeftOn = std::count_if(recorder.run.passed.begin(), recorder.run.passed.end(),
                                            [](const auto &result) { return result.first == 1; });
        QCOMPARE(onLeftOn, 1);
    }

    void loopEndsAtItsCount()
    {
        SimulatorOptions options{.flashSize = stationPart().Size};
        Simulator part(options);
        ProductionJob job = programJob({part.portName()});
        job.repeat = true;
        // The loop ends by itself after the second board, so no stop is requested in this test.
        job.count = 2;
        ProductionRunner runner(job);
        ResultRecorder recorder(runner);
        QCOMPARE(runner.prepare().status, JobExit::ok);
        runner.start();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.run.passed.size(), 1, 20000);
        part.takeOff();
        // The part goes back on only after the runner has begun its second wait, so that it counts
        // as a new board.
        QTRY_COMPARE_WITH_TIMEOUT(recorder.waitsForABoard(0), 2, 20000);
        part.putOn();
        QVERIFY(recorder.waitForFinished(20));
        QCOMPARE(recorder.run.passed.size(), 2);
        QCOMPARE(runner.exitStatus(), JobExit::ok);
    }

    // A network port has no file to appear: the loop connects to it and runs.
    void loopOnANetworkPort()
    {
        Simulator part(SimulatorOptions{.flashSize = stationPart().Size});
        // Declared after the part, so the server is destroyed first, while the pty it serves still
        // exists.
        Ser2NetProcess server({{part.portName(), true}});
        QVERIFY(server.start());
        ProductionJob job = programJob({server.url(0)});
        job.repeat = true;
        // One board ends the loop, which would otherwise wait for the part to be taken off.
        job.count = 1;
        ProductionRunner runner(job);
        ResultRecorder recorder(runner);
        QCOMPARE(runner.prepare().status, JobExit::ok);
        runner.start();
        QVERIFY(recorder.waitForFinished(20));
        QCOMPARE(recorder.run.passed.size(), 1);
        QCOMPARE(runner.exitStatus(), JobExit::ok);
    }

    // The last number goes to one board; the other finds none, and the loop
    // ends by itself once the job under way has ended, not cut short.
    void loopEndsWhenTheCounterRunsOut()
    {
        SimulatorOptions options{.flashSize = stationPart().Size};
        Simulator first(options);
        Simulator second(options);
        // The next number and the last one are both 5, so there is exactly one to give.
        ProductionJob job = serialJob({first.portName(), second.portName()}, "5 5\n", 0x1FFC, 4);
        job.repeat = true;
        ProductionRunner runner(job);
        ResultRecorder recorder(runner);
        QCOMPARE(runner.prepare().status, JobExit::ok);
        runner.start();
        QVERIFY(recorder.waitForFinished(20));
        QCOMPARE(recorder.run.passed.size(), 1);
        QCOMPARE(recorder.run.passed.first().second.serial, QStringLiteral("5"));
        QCOMPARE(recorder.run.failed.size(), 1);
        // The board that finds no number is reported as failed with the usage status, and that
        // status also becomes the run's own below.
        QCOMPARE(recorder.run.failed.first().second.status, JobExit::usage);
        QVERIFY(recorder.run.failed.first().second.reason.contains(QStringLiteral("past its last number")));
        QCOMPARE(runner.exitStatus(), JobExit::usage);
        // The counter moves on to 6 although 5 is the last, and this is how a later run knows that
        // none are left.
        QCOMPARE(counterText(), QStringLiteral("6 5\n"));
    }

    // Stop, then Start: the boards still on their fixtures passed or failed
    // already, and neither is run again, nor given another number, until it
    // is taken off. Board numbers go on counting.
    void doneBoardsStayDoneAcrossStopAndStart()
    {
        SimulatorOptions options{.flashSize = stationPart().Size};
        Simulator passes(options);
        Simulator fails(options);
        fails.setFaults({QStringLiteral("fail-at=4")});
        ProductionJob job = serialJob({passes.portName(), fails.portName()}, "1000\n", 0x1FFC, 4);
        job.repeat = true;
        const auto memory = std::make_shared<StationMemory>(2);
        {
            ProductionRunner runner(job, memory);
            ResultRecorder recorder(runner);
            QCOMPARE(runner.prepare().status, JobExit::ok);
            runner.start();
            QTRY_COMPARE_WITH_TIMEOUT(recorder.results(), 2, 20000);
            QVERIFY(recorder.run.failed.first().second.boardTouched);
            runner.requestStop();
            QVERIFY(recorder.waitForFinished(10));
        }
        const QByteArray passedFlash = passes.flash();
        QCOMPARE(counterText(), QStringLiteral("1002\n"));

        ProductionRunner runner(job, memory);
        ResultRecorder recorder(runner);
        QCOMPARE(runner.prepare().status, JobExit::ok);
        runner.start();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.waitsForTakeOff(0), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.waitsForTakeOff(1), 1, 10000);
        QTest::qWait(2000);
        QCOMPARE(recorder.results(), 0);
        QCOMPARE(counterText(), QStringLiteral("1002\n"));
        QVERIFY(passes.flash() == passedFlash);

        // The failed board taken off and a good one put on: the third board.
        fails.takeOff();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.waitsForABoard(1), 1, 10000);
        fails.putOn();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.run.passed.size(), 1, 20000);
        QCOMPARE(recorder.run.passed.first().second.number, 3);
        QCOMPARE(recorder.run.passed.first().second.serial, QStringLiteral("1002"));
        runner.requestStop();
        QVERIFY(recorder.waitForFinished(10));
        QVERIFY(passes.flash() == passedFlash);
        QCOMPARE(counterText(), QStringLiteral("1003\n"));
    }

    // A lost connection says nothing of the board: a failed board behind a
    // ser2net that was restarted is not run again. Taken off and another put
    // on, the loop follows as before.
    void failedBoardStaysFailedWhenItsServerComesBack()
    {
        if (Ser2NetProcess::program().isEmpty())
            QSKIP("ser2net is not installed");
        Simulator part(SimulatorOptions{.flashSize = stationPart().Size, .faults = {QStringLiteral("fail-at=4")}});
        Ser2NetProcess server({{part.portName(), true}});
        QVERIFY(server.start());
        ProductionJob job = programJob({server.url(0)});
        job.repeat = true;
        ProductionRunner runner(job);
        ResultRecorder recorder(runner);
        QCOMPARE(runner.prepare().status, JobExit::ok);
        runner.start();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.run.failed.size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.waitsForTakeOff(0), 1, 10000);

        server.stop();
        QTest::qWait(1500);
        QVERIFY(server.start());
        QTRY_COMPARE_WITH_TIMEOUT(recorder.waitsForTakeOff(0), 2, 15000);
        QTest::qWait(1500);
        QCOMPARE(recorder.results(), 1);

        part.takeOff();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.waitsForABoard(0), 2, 10000);
        part.putOn();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.run.passed.size(), 1, 20000);
        runner.requestStop();
        QVERIFY(recorder.waitForFinished(10));
    }

    // An adapter unplugged and plugged back in, its board still on it: the
    // port goes and comes back, and the board that passed is not run again.
    void doneBoardStaysDoneWhenItsAdapterIsReplugged()
    {
        const QTemporaryDir links;
        const QString port = links.filePath(QStringLiteral("ttyUSB0"));
        SimulatorOptions options{.flashSize = stationPart().Size};
        auto adapter = std::make_unique<Simulator>(options);
        QVERIFY(QFile::link(adapter->portName(), port));
        ProductionJob job = serialJob({port}, "1000\n", 0x1FFC, 4);
        job.repeat = true;
        ProductionRunner runner(job);
        ResultRecorder recorder(runner);
        QCOMPARE(runner.prepare().status, JobExit::ok);
        runner.start();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.run.passed.size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.waitsForTakeOff(0), 1, 10000);

        adapter.reset(); // unplugged: its device goes with it
        QVERIFY(QFile::remove(port));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.waits(0, QStringLiteral("Waiting for the port %1 to appear.").arg(port)), 1,
                                  10000);
        adapter = std::make_unique<Simulator>(options); // plugged back in
        QVERIFY(QFile::link(adapter->portName(), port));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.waitsForTakeOff(0), 2, 10000);
        QTest::qWait(1500);
        QCOMPARE(recorder.results(), 1);
        QCOMPARE(counterText(), QStringLiteral("1001\n"));
        runner.requestStop();
        QVERIFY(recorder.waitForFinished(10));
        QCOMPARE(boardRecords(job.logFile).size(), 1);
    }

    // A counter that cannot be written during the loop ends it, and says
    // why in the output and the log's stop line; the board it left without a
    // number was never touched: it has no record, and counts as no failure.
    void counterThatCannotBeWrittenIsLogged()
    {
        const FullFileSystem disk;
        if (!disk.whyNot().isEmpty())
            QSKIP(qPrintable(disk.whyNot()));
        disk.makeRoom(16384);
        SimulatorOptions options{.flashSize = stationPart().Size};
        Simulator part(options);
        ProductionJob job = serialJob({part.portName()}, "5000\n", 0x1FFC, 4);
        writeFile(disk.filePath(QStringLiteral("serial.txt")), "5000\n");
        job.serial.file = disk.filePath(QStringLiteral("serial.txt"));
        job.repeat = true;
        ProductionRunner runner(job);
        ResultRecorder recorder(runner);
        QCOMPARE(runner.prepare().status, JobExit::ok);
        runner.start();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.run.passed.size(), 1, 20000);
        part.takeOff();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.waitsForABoard(0), 2, 10000);
        disk.fillUp();
        part.putOn();
        QVERIFY(recorder.waitForFinished(20));
        QCOMPARE(recorder.run.failed.size(), 1);
        const BoardReport failed = recorder.run.failed.first().second;
        QVERIFY2(failed.reason.contains(QStringLiteral("No space left on device")), qPrintable(failed.reason));
        QVERIFY(!failed.boardTouched); // the run's failure, not the board's
        QCOMPARE(runner.exitStatus(), JobExit::fileError);

        QCOMPARE(boardRecords(job.logFile).size(), 1);
        QCOMPARE(runner.tallies().failed, 0);
        QCOMPARE(jsonLines(job.logFile).last().value(QStringLiteral("reason")).toString(), failed.reason);
    }

    void stopWhileProgramming()
    {
        SimulatorOptions options{.flashSize = stationPart().Size};
        options.pace = true; // the line's real time: the whole part takes many seconds
        Simulator part(options);
        ProductionJob job = serialJob({part.portName()}, "90\n", 0x1FFC, 4);
        // The image is made as large as the part, its bytes starting again from 00h every 256
        // addresses, so that programming lasts long enough to be interrupted. The serial number at
        // 1FFCh is near the end of it and far from the first few percent.
        job.image = programJob({}, 0x1FFF).image;
        job.range = {0, 0x1FFF};
        // Without reuse the number would be spent by the stop as well.
        job.serial.reuseFailed = true;
        job.repeat = true;
        ProductionRunner runner(job);
        ResultRecorder recorder(runner);
        // The step's text is checked because other steps report a percentage too. Later reports
        // may ask for the stop again.
        QObject::connect(&runner, &ProductionRunner::boardWorking, &runner,
                         [&runner](int, int, const QString &step, int percent) {
                             if (step.startsWith(QStringLiteral("Programming")) && percent >= 3)
                                 runner.requestStop();
                         });
        QCOMPARE(runner.prepare().status, JobExit::ok);
        runner.start();
        QVERIFY(recorder.waitForFinished(30));
        QCOMPARE(recorder.run.failed.size(), 1);
        const BoardReport stopped = recorder.run.failed.first().second;
        QVERIFY2(stopped.reason.contains(QStringLiteral("Stopped")), qPrintable(stopped.reason));
        // Its serial's record was never sent: the number goes to the next board.
        QVERIFY(!stopped.serialSpent);
        // The number was taken when the board began, and the stop has put it back.
        QCOMPARE(counterText(), QStringLiteral("90\n"));
        // Still erased. Had programming got this far, the bytes would hold the serial number 90.
        QVERIFY(part.flash().mid(0x1FFC, 4) == QByteArray(4, char(0xFF)));
    }
};

// The application object it creates has an event loop but no display; the runner's queued signals
// need that loop to arrive.
QTEST_GUILESS_MAIN(TestProductionRunner)
#include "tst_productionrunner.moc"

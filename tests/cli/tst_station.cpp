/*
 * Checks how kelvra-cli hands out serial numbers, from the counter file into a board's flash, the
 * log and the printed tally. init gives each test a counter at 1000, two images and no log;
 * serialProgram then builds the common command line, to which a test adds its own options. Runs
 * that end by themselves go through cli, while those that must be watched and signalled use
 * CliUnderSignal. Every test also checks the counter file, which holds the next number to give.
 */
#include "formats/hexwriter.h"
#include "sim/simulator.h"
#include "tests/support/cliprocess.h"
#include "tests/support/cliundersignal.h"
#include "tests/support/recordingfeedback.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QDir>
#include <QTest>

#include <csignal>

namespace {

// A missing file reads as empty, so a log that was never made counts as one without lines.
QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

// kelvra-cli as a production station: serial numbers and the loop, as the
// command line shows them, and what it refuses before anything is sent.
class TestStation : public QObject
{
    Q_OBJECT

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QProcessEnvironment environment() const { return isolatedEnvironment(path(QStringLiteral("config"))); }

    CliRun cli(const QStringList &arguments) const { return runCli(arguments, environment()); }

    // program of the image with serial numbers at the part's last 4 bytes.
    QStringList serialProgram(const QStringList &more) const
    {
        // The image stands at index 1, and interruptedWhileProgramming relies on that to replace
        // it. The four bytes from 1FFC end at 1FFF.
        return QStringList{QStringLiteral("program"), path(QStringLiteral("fw.hex")), QStringLiteral("--part"),
                           QStringLiteral("KX8-A"), QStringLiteral("--serial-file"),
                           path(QStringLiteral("serial.txt")), QStringLiteral("--serial-at"),
                           QStringLiteral("1FFC"), QStringLiteral("--log"), path(QStringLiteral("log.jsonl"))}
            + more;
    }

    // Gives the serials in the order of the log's lines. Records with an event key are left out as
    // they are not a job's line; a job without a serial still counts, as an empty string.
    QStringList logSerials() const
    {
        QStringList serials;
        for (const QByteArray &line : fileContents(path(QStringLiteral("log.jsonl"))).split('\n')) {
            const QJsonObject record = QJsonDocument::fromJson(line).object();
            if (!line.isEmpty() && !record.contains(QStringLiteral("event")))
                serials.append(record.value(QStringLiteral("serial")).toString());
        }
        return serials;
    }

    // One folder for the whole class, so what a test changes in it stays until init puts it back.
    QTemporaryDir m_dir;

private Q_SLOTS:
    // Qt Test calls this before every test function and again before every data row.
    void init()
    {
        RecordingFeedback feedback;
        DataBuffer image;
        // Fills all 8 KB; the ranges given to SaveFile pick the part to write. The values wrap at
        // 256, so address 37 holds 259 - 256 = 3.
        for (int address = 0; address < 0x2000; ++address)
            image[address] = quint8(address * 7);
        QVERIFY(SaveFile(path(QStringLiteral("fw.hex")), image, {0, 0xFF}, feedback));
        // Ends at 1FFB, just below the serial number at 1FFC, so image and number fill the part
        // without overlapping.
        QVERIFY(SaveFile(path(QStringLiteral("big.hex")), image, {0, 0x1FFB}, feedback));
        writeFile(path(QStringLiteral("serial.txt")), "1000\n");
        // A new counter, a new line: no fixture of an earlier test is done.
        QDir(path(QStringLiteral("serial.txt.fixtures"))).removeRecursively();
        // logSerials reads the whole log, so lines of an earlier test would add their serials to
        // this one's.
        QFile::remove(path(QStringLiteral("log.jsonl")));
    }

    void refusedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("counter");
        QTest::addColumn<QString>("reason");

        const QStringList sim{QStringLiteral("--sim")};
        // A row that starts with program or verify is a whole command line. Any other row holds
        // only options, which the test appends to serialProgram.
        QTest::newRow("a place without a counter")
            << QStringList{"program", "fw.hex", "--part", "KX8-A", "--sim", "--serial-at", "10"} << QByteArray("1000\n")
            << "--serial-at needs --serial-file FILE.";
        QTest::newRow("a counter without a place")
            << QStringList{"program", "fw.hex", "--part", "KX8-A", "--sim", "--serial-file", "serial.txt"}
            << QByteArray("1000\n") << "--serial-file needs --serial-at ADDR";
        QTest::newRow("an unknown format") << QStringList{"--serial-format", "hex"} + sim << QByteArray("1000\n")
                                           << "--serial-format takes be, le, ascii or bcd, not 'hex'.";
        // One byte holds 255 at most, and the counter stands at 1000.
        QTest::newRow("a number too large") << QStringList{"--serial-bytes", "1"} + sim << QByteArray("1000\n")
                                            << "The serial number 1000 does not fit in 1 bytes of format be.";
        // Five bytes from 1FFC would end at 2000, one past the last address. The number itself
        // fits in five bytes, so only its place is at fault.
        QTest::newRow("beyond the part") << QStringList{"--serial-bytes", "5"} + sim << QByteArray("1000\n")
                                         << "go beyond the end of KX8-A (1FFFh)";
        // The second number in the counter file is the last that may be given; 1000 is already
        // beyond 999.
        QTest::newRow("past its last") << sim << QByteArray("1000 999\n") << "is past its last number, 999";
        QTest::newRow("a count without the loop") << QStringList{"--count", "3"} + sim << QByteArray("1000\n")
                                                  << "--count needs --repeat.";
        QTest::newRow("a count of none") << QStringList{"--repeat", "--count", "0"} + sim << QByteArray("1000\n")
                                         << "--count takes a number of boards, 1 or more, not '0'.";
        QTest::newRow("serial numbers for verify")
            << QStringList{"verify", "fw.hex", "--part", "KX8-A", "--sim", "--serial-file", "serial.txt"}
            << QByteArray("1000\n") << "verify does not take --serial-file.";
    }
    void refusedBeforeAnythingIsSent()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, counter);
        QFETCH(QString, reason);
        // Replaces the counter that init wrote, since one row needs a different one.
        writeFile(path(QStringLiteral("serial.txt")), counter);
        // Given whole, or as options after the usual program of fw.hex.
        if (arguments.first() != QLatin1String("program") && arguments.first() != QLatin1String("verify"))
            arguments = serialProgram(arguments);
        // Rows are written with bare file names, which become full paths here; those from
        // serialProgram already are and stay. The format name hex has no dot before it, so it is
        // not taken for a file.
        for (QString &argument : arguments) {
            if (!argument.startsWith(QLatin1Char('/'))
                && (argument.endsWith(QLatin1String(".hex")) || argument.endsWith(QLatin1String(".txt"))))
                argument = path(argument);
        }
        const CliRun run = cli(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        // A refusal must not use up a number: the counter keeps its exact bytes, and the log has
        // no line.
        QCOMPARE(fileContents(path(QStringLiteral("serial.txt"))), counter);
        QVERIFY(fileContents(path(QStringLiteral("log.jsonl"))).isEmpty());
    }

    void severalBoardsOnceShowTheirNumbers()
    {
        const CliRun run = cli(serialProgram({QStringLiteral("--sim-boards"), QStringLiteral("3")}));
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The summary, as several boards without serial numbers end, with the
        // serial's column; a board's own line is the loop's.
        QVERIFY2(!run.out.contains(QStringLiteral("PASS #")), qPrintable(run.out));
        static const QRegularExpression summaryRow(QStringLiteral("^sim[1-3]  (100[0-2])  +Flash Verified OK\."),
                                                   QRegularExpression::MultilineOption);
        QSet<QString> shown;
        for (auto match = summaryRow.globalMatch(run.out); match.hasNext();)
            shown.insert(match.next().captured(1));
        // A set, because which board gets which number is not fixed. Two boards with the same
        // number would leave fewer than three entries and fail here.
        QCOMPARE(shown, QSet<QString>({"1000", "1001", "1002"}));
        QVERIFY2(run.out.contains(QRegularExpression(QStringLiteral("^port  serial  result"),
                                                     QRegularExpression::MultilineOption)),
                 qPrintable(run.out));
        QVERIFY(run.out.contains(QRegularExpression(QStringLiteral("^sim2  100[0-2]  +Flash Verified OK\\."),
                                                    QRegularExpression::MultilineOption)));
        const QStringList serials = logSerials();
        QCOMPARE(QSet<QString>(serials.begin(), serials.end()), shown);
        QCOMPARE(fileContents(path(QStringLiteral("serial.txt"))), QByteArray("1003\n"));
    }

    // The count is for the station and not for each board: two boards and a count of 3 give three
    // jobs in all, which take 1000 to 1002.
    void loopOfSimulatedBoardsEndsAtItsCount()
    {
        const CliRun run = cli(serialProgram({QStringLiteral("--sim-boards"), QStringLiteral("2"),
                                              QStringLiteral("--repeat"), QStringLiteral("--count"),
                                              QStringLiteral("3"), QStringLiteral("-q")}));
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.out.count(QStringLiteral("PASS #")), 3);
        QVERIFY2(run.out.contains(QStringLiteral("3 passed, 0 failed; serials 3 used, 0 spent; 0:00:")),
                 qPrintable(run.out));
        QCOMPARE(logSerials().size(), 3);
        QCOMPARE(fileContents(path(QStringLiteral("serial.txt"))), QByteArray("1003\n"));
    }

    // A board that passed is still on its fixture when the station is killed
    // and started again: it is not programmed again with a new number, and
    // the number its log line gives stays in its flash. Taken off and another
    // put on, the next number goes to the new board.
    void doneBoardStaysDoneAfterAKill()
    {
        // 8192 bytes put the last address at 1FFF, as serialProgram expects. This one object plays
        // both boards, so its flash shows first the old number and then the new one.
        Simulator part({.flashSize = 8192});
        const QStringList arguments = serialProgram({QStringLiteral("--port"), part.portName(), QStringLiteral("--osc"),
                                                     QStringLiteral("11.0592"), QStringLiteral("--repeat")});
        {
            // The block ends the first station's life before the second starts on the same port.
            // SIGKILL cannot be caught, so what the second one knows of the finished board must
            // have been stored before the kill.
            CliUnderSignal station(arguments, environment());
            QVERIFY2(station.waitFor(QStringLiteral("Take the board off.")), qPrintable(station.err()));
            station.send(SIGKILL);
            station.finish();
        }
        // 1000 is 3E8 in hex, stored in four bytes with the highest first.
        QCOMPARE(part.flash().mid(0x1FFC, 4), QByteArray::fromHex("000003E8"));
        CliUnderSignal station(arguments, environment());
        QVERIFY2(station.waitFor(QStringLiteral("Take the board off.")), qPrintable(station.err()));
        // Leaves the finished board on for a while, so that a station about to program it again
        // has the time to do so. That would use up 1001, and the new board would then get 1002 and
        // fail the checks below.
        QTest::qWait(1500);
        part.takeOff();
        QVERIFY2(station.waitFor(QStringLiteral("Waiting for a board.")), qPrintable(station.err()));
        part.putOn();
        QVERIFY2(station.waitFor(QStringLiteral("Flash Verified OK.")), qPrintable(station.err()));
        QCOMPARE(part.flash().mid(0x1FFC, 4), QByteArray::fromHex("000003E9"));
        station.send(SIGINT);
        const int status = station.finish();
        QVERIFY2(status == 0, qPrintable(station.out() + station.err()));
        // The tally starts afresh with each process: the second station counts one pass, while the
        // log and the counter carry both.
        QVERIFY2(station.out().startsWith(QStringLiteral("PASS #1 ")), qPrintable(station.out()));
        QVERIFY2(station.out().contains(QStringLiteral("1 passed, 0 failed; serials 1 used, 0 spent;")),
                 qPrintable(station.out()));
        QCOMPARE(logSerials(), QStringList({"1000", "1001"}));
        QCOMPARE(fileContents(path(QStringLiteral("serial.txt"))), QByteArray("1002\n"));
    }

    // Ctrl-C ends the loop with its tally; it is no failure of its own.
    void interruptedWhileWaiting()
    {
        // Nothing makes a port under this name, so the station is still waiting for it when the
        // signal comes.
        CliUnderSignal station(serialProgram({QStringLiteral("--port"), path(QStringLiteral("not-yet")),
                                              QStringLiteral("--osc"), QStringLiteral("11.0592"),
                                              QStringLiteral("--repeat")}),
                               environment());
        QVERIFY2(station.waitFor(QStringLiteral("not-yet: Waiting for the port ")), qPrintable(station.err()));
        station.send(SIGINT);
        QCOMPARE(station.finish(), 0);
        QVERIFY2(station.out().startsWith(QStringLiteral("0 passed, 0 failed; serials 0 used, 0 spent;")),
                 qPrintable(station.out()));
        QVERIFY(station.err().endsWith(QStringLiteral("Interrupted.\n")));
        // No board came, so no number was taken and 1000 is still the next.
        QCOMPARE(fileContents(path(QStringLiteral("serial.txt"))), QByteArray("1000\n"));
    }

    // The job under way stops as a single job does, and counts as failed;
    // its number was never sent and stays spent all the same.
    void interruptedWhileProgramming()
    {
        // Pacing and the large image together make the programming last long enough for the signal
        // to arrive within it.
        Simulator part({.flashSize = 8192, .pace = true});
        QStringList arguments = serialProgram({QStringLiteral("--port"), part.portName(), QStringLiteral("--osc"),
                                               QStringLiteral("11.0592"), QStringLiteral("--repeat")});
        arguments[1] = path(QStringLiteral("big.hex"));
        CliUnderSignal station(arguments, environment());
        QVERIFY2(station.waitFor(QStringLiteral("Programming Flash")), qPrintable(station.err()));
        station.send(SIGINT);
        // 1 and not 0 as in interruptedWhileWaiting, since this time a job was cut short and
        // counts as failed.
        QCOMPARE(station.finish(), 1);
        // Without the multiline option, ^ matches only at the start of the output, so the failed
        // board's line has to come first.
        QVERIFY2(station.out().contains(QRegularExpression(QStringLiteral("^FAIL #1 \\S+ serial 1000 \\(spent\\) "))),
                 qPrintable(station.out()));
        QVERIFY(station.out().contains(QStringLiteral("Stopped by the operator before the job ended (last step: Programming Flash)")));
        QVERIFY(station.out().contains(QStringLiteral("0 passed, 1 failed; serials 0 used, 1 spent;")));
        QCOMPARE(logSerials(), QStringList{"1000"});
        // The counter has moved on although the job failed, so 1000 is not given to another board;
        // the log line above records where it went.
        QCOMPARE(fileContents(path(QStringLiteral("serial.txt"))), QByteArray("1001\n"));
    }
};

QTEST_GUILESS_MAIN(TestStation)
#include "tst_station.moc"

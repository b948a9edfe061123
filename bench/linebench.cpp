/*
 * Measures what a take and a record cost on the line's PostgreSQL server and gathers the figures
 * as rows for a table. runLineBenchmark opens one connection, sets up the schema, then runs
 * oneByOne three times and stations once, each on a counter that newCounter has just made, so the
 * numbers of earlier rows do not enter the sums. A JobError inside a timed loop becomes that row's
 * note and the next row still runs; one that escapes a row ends the benchmark with a failed row
 * for the server. lineTable formats the rows without measuring anything.
 */
#include "bench/linebench.h"

#include "production/joberror.h"
#include "production/jobexit.h"
#include "production/jobrecord.h"
#include "production/lineconnection.h"
#include "production/lineledger.h"
#include "production/linerecords.h"
#include "production/lineschema.h"
#include "production/linespool.h"
#include "production/linestation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// With 500 boards the 99th percentile is the 496th smallest time, which leaves four slower boards
// above it; with far fewer it would be little more than the maximum.
constexpr int boardsOneByOne = 500;
constexpr int stationSeconds = 10;
constexpr int boardsPerStationRun = 8;

// The median and the 99th percentile of times in milliseconds.
std::pair<double, double> spread(std::vector<double> times)
{
    // Without this, times.size() - 1 would wrap around and the indexes below would read past the
    // end.
    if (times.empty())
        return {0, 0};
    std::sort(times.begin(), times.end());
    // Both are picked from the sorted list without averaging: 500 times give the indexes 250 and
    // 495, two times give 1 and 1.
    return {times[times.size() / 2], times[std::min(times.size() - 1, times.size() * 99 / 100)]};
}

// A board's record as a passed board of program leaves it.
JobRecord passedBoard(const QString &serial)
{
    JobRecord record(QStringLiteral("program"));
    record.port = QStringLiteral("sim1");
    record.part = QStringLiteral("KX8-A");
    record.file = QStringLiteral("fw.hex");
    // Filler as long as a SHA-256 digest; no image is hashed for these records.
    record.sha256 = QByteArray(32, '\x5a');
    record.range = AddressRange{0, 0x1FFF};
    record.serialNumbers = true;
    record.serial = serial;
    record.result = QStringLiteral("Flash Verified OK.");
    record.finish(JobExit::ok);
    return record;
}

// A counter of its own for each run of the benchmark.
QString newCounter(LineConnection &line, const QString &what)
{
    // The process ID and the time keep the name new from run to run. Two rows that pass the same
    // word, as the two with a take do, differ by the milliseconds alone.
    const QString name = QStringLiteral("bench-%1-%2-%3")
                             .arg(what)
                             .arg(QCoreApplication::applicationPid())
                             .arg(QDateTime::currentMSecsSinceEpoch());
    // next starts at 1, which is why stations compares next - 1 with the numbers taken: after 160
    // takes next stands at 161.
    line.query(QStringLiteral("INSERT INTO kelvra.counters (name, next) VALUES ($1, 1)"), {name});
    return name;
}

QString scalar(LineConnection &line, const QString &sql, const QString &counter)
{
    // A result without a row, or without a value in it, becomes an empty string, which then fails
    // the comparisons in stations.
    return line.query(sql, {counter}).value(0).value(0).value_or(QString());
}

// take(), add() or both, one board at a time.
LineBenchRow oneByOne(const QString &what, const std::shared_ptr<LineConnection> &line, const QString &spoolFolder,
                 bool take, bool record)
{
    LineBenchRow row;
    row.what = what;
    SerialSettings settings;
    settings.counter = newCounter(*line, take ? QStringLiteral("take") : QStringLiteral("record"));
    LineLedger ledger(settings, line, QStringLiteral("bench"));
    auto spool = std::make_unique<LineSpool>(QDir(spoolFolder).filePath(settings.counter + QStringLiteral(".spool")));
    QString error;
    // The spool must be open before LineRecords takes it over. If it does not open, the row ends
    // here with count 0 and succeeded still false.
    if (!spool->open(error)) {
        row.note = error;
        return row;
    }
    LineRecords records(line, QStringLiteral("bench"), settings.counter, std::move(spool));
    std::vector<double> times;
    // Spans the whole loop, building the records included, while the clock of each board covers
    // just its take and add. The rate per second can therefore be a little lower than the median
    // suggests.
    QElapsedTimer whole;
    whole.start();
    try {
        for (int board = 0; board < boardsOneByOne; ++board) {
            // The serial is counted here from 1 and not taken from ledger.take(), so that the row
            // without a take has distinct serials too.
            const JobRecord done = passedBoard(QString::number(board + 1));
            QElapsedTimer clock;
            clock.start();
            if (take)
                ledger.take();
            QString reason;
            // add() tells a refusal by its return value; thrown as a JobError it reaches the
            // handler below, which ends the row and drops the times so far.
            if (record && !records.add(done, reason))
                throw JobError(JobExit::failed, reason);
            times.push_back(clock.nsecsElapsed() / 1e6);
        }
    } catch (const JobError &failure) {
        row.note = failure.message;
        return row;
    }
    row.seconds = whole.nsecsElapsed() / 1e9;
    row.count = boardsOneByOne;
    std::tie(row.medianMs, row.p99Ms) = spread(times);
    row.succeeded = true;
    return row;
}

// kelvra-cli processes that program unpaced simulated boards on the line's
// counter, each started again as soon as it ends, for some seconds.
LineBenchRow stations(const QString &conninfo, const std::shared_ptr<LineConnection> &line, const QString &folder,
                 int count)
{
    LineBenchRow row;
    row.what = QStringLiteral("%1 stations (kelvra-cli), %2 boards a run").arg(count).arg(boardsPerStationRun);
    const QString counter = newCounter(*line, QStringLiteral("stations"));
    QFile image(QDir(folder).filePath(QStringLiteral("fw.hex")));
    // One Intel HEX data record of 16 bytes at address 0, then the end record. The checksum brings
    // the sum of the record's bytes to a multiple of 256: in hex, 10 + 88 + 68 is 100. Other data
    // needs another checksum.
    if (!image.open(QIODevice::WriteOnly)
        || image.write(":100000000102030405060708090A0B0C0D0E0F1068\n:00000001FF\n") < 0) {
        row.note = QStringLiteral("cannot write %1").arg(image.fileName());
        return row;
    }
    // Closing writes out what is still buffered; the processes started below must find the file
    // complete.
    image.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The processes inherit the rest of the environment, but their state folder lies in the
    // temporary folder, which is removed when runLineBenchmark returns.
    environment.insert(QStringLiteral("XDG_STATE_HOME"), folder);
    const QString cli = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kelvra-cli"));
    std::vector<std::unique_ptr<QProcess>> processes;
    int failedRuns = 0;
    const auto start = [&](int station) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start(cli, {QStringLiteral("program"), image.fileName(), QStringLiteral("--part"), QStringLiteral("KX8-A"),
                             QStringLiteral("--sim-boards"), QString::number(boardsPerStationRun), QStringLiteral("--line"),
                             conninfo, QStringLiteral("--station"), QStringLiteral("bench%1").arg(station),
                             QStringLiteral("--serial-counter"), counter, QStringLiteral("--serial-at"),
                             QStringLiteral("0010"), QStringLiteral("-q")});
        return process;
    };
    QElapsedTimer clock;
    clock.start();
    for (int station = 0; station < count; ++station)
        processes.push_back(start(station));
    // Restarted until the time is up; the last runs end as they will.
    while (clock.elapsed() < stationSeconds * 1000) {
        for (int station = 0; station < count; ++station) {
            QProcess &process = *processes[std::size_t(station)];
            if (process.state() == QProcess::NotRunning) {
                // The exit has to be counted before the assignment below, which destroys the
                // finished QProcess and its status with it.
                failedRuns += process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0;
                processes[std::size_t(station)] = start(station);
            }
        }
        // The processes' ends come through the event loop.
        QEventLoop rest;
        QTimer::singleShot(5, &rest, &QEventLoop::quit);
        rest.exec();
    }
    for (const auto &process : processes) {
        // The loop above counts a run when it replaces it, so the last run of each station is
        // still uncounted: with 20 stations, 20 runs.
        process->waitForFinished(60'000);
        failedRuns += process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0;
    }
    // Read after the last runs, whose boards are in the count as well, so the rate has boards and
    // time of the same span.
    row.seconds = clock.nsecsElapsed() / 1e9;
    const QString taken = scalar(*line, QStringLiteral("SELECT count(*) FROM kelvra.taken WHERE counter = $1"), counter);
    // PostgreSQL writes a boolean as t or f. 160 passed records with 159 distinct serials give f:
    // some serial stands there twice.
    const QString distinct = scalar(*line, QStringLiteral("SELECT count(DISTINCT serial) = count(*) FROM kelvra.records "
                                                          "WHERE counter = $1 AND exit_status = 0"), counter);
    const QString next = scalar(*line, QStringLiteral("SELECT next - 1 FROM kelvra.counters WHERE name = $1"), counter);
    row.count = taken.toInt();
    // The counter must have moved exactly as far as there are rows in kelvra.taken; both come from
    // the server as text and are compared as text.
    row.succeeded = failedRuns == 0 && distinct == QLatin1String("t") && next == taken;
    if (!row.succeeded)
        row.note = QStringLiteral("%1 runs failed; every number once: %2; taken %3, counted %4")
                       .arg(failedRuns)
                       .arg(distinct, taken, next);
    return row;
}

} // namespace

QList<LineBenchRow> runLineBenchmark(const QString &conninfo, int count)
{
    QList<LineBenchRow> rows;
    // Declared outside the try so that the spools and the image last through all four rows.
    QTemporaryDir folder;
    try {
        const std::shared_ptr<LineConnection> line = connectToLine(conninfo);
        // The tables have to exist before the first newCounter inserts into kelvra.counters.
        LineSchema::setUp(*line);
        rows.append(oneByOne(QStringLiteral("take alone"), line, folder.path(), true, false));
        rows.append(oneByOne(QStringLiteral("record alone (spool synced)"), line, folder.path(), false, true));
        rows.append(oneByOne(QStringLiteral("take + record, one board"), line, folder.path(), true, true));
        rows.append(stations(conninfo, line, folder.path(), count));
    } catch (const JobError &error) {
        LineBenchRow failed;
        failed.what = QStringLiteral("the line's server");
        failed.note = error.message;
        rows.append(failed);
    }
    return rows;
}

QString lineTable(const QList<LineBenchRow> &rows)
{
    // A negative width aligns to the left, a positive one to the right. The widths must stay equal
    // to those of the rows below, or the headings no longer stand over their columns.
    QString table = QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                        .arg(QStringLiteral("the line"), -40)
                        .arg(QStringLiteral("boards"), 7)
                        .arg(QStringLiteral("s"), 7)
                        .arg(QStringLiteral("per s"), 8)
                        .arg(QStringLiteral("median ms"), 10)
                        .arg(QStringLiteral("p99 ms"), 7);
    for (const LineBenchRow &row : rows) {
        // The note goes in with the last arg(): a further arg() after it would take a %1 inside
        // the message for a place of its own.
        table += QStringLiteral("%1 %2 %3 %4 %5 %6%7\n")
                     .arg(row.what, -40)
                     .arg(row.count, 7)
                     .arg(row.seconds, 7, 'f', 2)
                     .arg(row.perSecond(), 8, 'f', 1)
                     .arg(row.medianMs, 10, 'f', 2)
                     .arg(row.p99Ms, 7, 'f', 2)
                     .arg(row.succeeded ? QString() : QStringLiteral("  FAILED: ") + row.note);
    }
    return table;
}

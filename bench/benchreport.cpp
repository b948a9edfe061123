/*
 * Turns finished benchmark rows into aligned text tables, a comparison between baud rates and one
 * JSON array. Each function only reads the lists it is given and returns new text, keeping the
 * order of the rows. The tables show shares of a core as percentages and turnarounds in
 * microseconds, while the JSON keeps fractions and seconds. A failed row is kept, marked FAILED in
 * the tables and with succeeded set to false in the JSON.
 */
#include "bench/benchreport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// Operations without a size carry 0 kilobytes and show the bare name: "program" with 8 becomes
// "program 8 KB", while "protection read" with 0 stays as it is.
QString rowName(const BenchRow &row)
{
    const QString size = row.kilobytes ? QStringLiteral(" %1 KB").arg(row.kilobytes) : QString();
    return row.operation + size;
}

// Each row's elapsed time against the row of one board (the first).
double relativeToOne(const QList<BoardsRow> &rows, const BoardsRow &row)
{
    // Relies on the single-board row coming first. With 10 s there, a row of 12 s gives 1.2; an
    // empty list or a first time of 0 gives 0 instead of a division by zero.
    const double one = rows.isEmpty() ? 0 : rows.first().seconds;
    return one > 0 ? row.seconds / one : 0;
}

} // namespace

// A negative field width aligns left and a positive one right. The widths of the heading and of
// the rows must match column by column; text longer than its field is not cut but pushes the rest
// of the line to the right.
QString benchTable(const QList<BenchRow> &rows)
{
    QString table = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10\n")
                        .arg(QStringLiteral("operation"), -22)
                        .arg(QStringLiteral("part"), -24)
                        .arg(QStringLiteral("baud"), 6)
                        .arg(QStringLiteral("elapsed s"), 10)
                        .arg(QStringLiteral("line s"), 9)
                        .arg(QStringLiteral("ratio"), 6)
                        .arg(QStringLiteral("CPU s"), 7)
                        .arg(QStringLiteral("core %"), 7)
                        .arg(QStringLiteral("wakes/s"), 8)
                        .arg(QStringLiteral("turnaround median/worst us"), 27);
    for (const BenchRow &row : rows) {
        const Measurement &m = row.measured;
        // Each arg() fills the lowest-numbered marker still left, so the calls must follow the
        // order of the columns. No space precedes %11, so a successful row gets nothing added. The
        // two turnarounds are joined first and then padded as one column; a median of 0.00125 s
        // shows as 1250.
        table += QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10%11\n")
                     .arg(rowName(row), -22)
                     .arg(row.part, -24)
                     .arg(row.baud, 6)
                     .arg(m.seconds, 10, 'f', 2)
                     .arg(m.lineSeconds, 9, 'f', 2)
                     .arg(m.lineRatio(), 6, 'f', 3)
                     .arg(m.cpuSeconds, 7, 'f', 2)
                     .arg(100 * m.coreShare(), 7, 'f', 2)
                     .arg(m.wakeUpsPerSecond(), 8, 'f', 0)
                     .arg(QStringLiteral("%1 / %2")
                              .arg(m.medianTurnaround * 1e6, 0, 'f', 0)
                              .arg(m.worstTurnaround * 1e6, 0, 'f', 0),
                          27)
                     .arg(m.succeeded ? QString() : QStringLiteral("  FAILED"));
    }
    return table;
}

// Rows at the base rate themselves get no line, nor do rows without a usable counterpart, so the
// result can be empty.
QString benchRateComparison(const QList<BenchRow> &rows, int baseBaud)
{
    QString text;
    for (const BenchRow &row : rows) {
        // The counterpart must agree in operation, size and part, so that only the rate differs.
        // If several rows fit, the first one counts.
        const auto base = std::find_if(rows.begin(), rows.end(), [&](const BenchRow &other) {
            return other.baud == baseBaud && other.operation == row.operation
                && other.kilobytes == row.kilobytes && other.part == row.part;
        });
        // The test against end() has to come before base is dereferenced.
        if (row.baud == baseBaud || base == rows.end() || base->measured.seconds <= 0)
            continue;
        // With a base of 19200, a row at 57600 that took 4 s against 10 s reads 0.400 beside a
        // line share of 19200 / 57600 = 0.333. The cast to double is needed, as integer division
        // would give 0 here.
        text += QStringLiteral("%1 at %2 baud: %3 of the time at %4 baud (the line's own share %5)\n")
                    .arg(rowName(row))
                    .arg(row.baud)
                    .arg(row.measured.seconds / base->measured.seconds, 0, 'f', 3)
                    .arg(baseBaud)
                    .arg(double(baseBaud) / row.baud, 0, 'f', 3);
    }
    return text;
}

QString boardsTable(const QList<BoardsRow> &rows)
{
    // The size and pacing in the heading are fixed text that has to agree with what
    // runBoardsBenchmark and runBoards do.
    QString table = QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                        .arg(QStringLiteral("program + verify 8 KB, paced"), -30)
                        .arg(QStringLiteral("elapsed s"), 10)
                        .arg(QStringLiteral("x one"), 6)
                        .arg(QStringLiteral("CPU s"), 7)
                        .arg(QStringLiteral("core % per board"), 17)
                        .arg(QStringLiteral("boards' threads"), 16);
    for (const BoardsRow &row : rows) {
        // The inner string gives "1 board" but "4 boards". It is completed before the outer arg()
        // sees it, so its markers do not mix with the outer ones.
        table += QStringLiteral("%1 %2 %3 %4 %5 %6%7\n")
                     .arg(QStringLiteral("%1 board%2").arg(row.boards).arg(row.boards == 1 ? "" : "s"), -30)
                     .arg(row.seconds, 10, 'f', 2)
                     .arg(relativeToOne(rows, row), 6, 'f', 3)
                     .arg(row.processCpu, 7, 'f', 2)
                     .arg(100 * row.corePerBoard(), 17, 'f', 2)
                     .arg(100 * row.boardThreadsCorePerBoard(), 16, 'f', 2)
                     .arg(row.succeeded ? QString() : QStringLiteral("  FAILED"));
    }
    return table;
}

QString waitingTable(const QList<WaitingRow> &rows)
{
    // The port count in the heading is fixed text too and must match the one in
    // runWaitingBenchmark.
    QString table = QStringLiteral("%1 %2 %3 %4\n")
                        .arg(QStringLiteral("the loop waiting, 8 ports"), -30)
                        .arg(QStringLiteral("measured s"), 10)
                        .arg(QStringLiteral("CPU s"), 7)
                        .arg(QStringLiteral("core % per port"), 16);
    for (const WaitingRow &row : rows) {
        // The CPU figures have more decimals than in the other tables because they can be tiny:
        // 0.04 s over 10 s on 8 ports is a share of 0.0005, shown as 0.0500 percent.
        table += QStringLiteral("%1 %2 %3 %4%5\n")
                     .arg(row.what, -30)
                     .arg(row.seconds, 10, 'f', 2)
                     .arg(row.processCpu, 7, 'f', 3)
                     .arg(100 * row.corePerPort(), 16, 'f', 4)
                     .arg(row.succeeded ? QString() : QStringLiteral("  FAILED"));
    }
    return table;
}

// All three kinds of row go into one flat array. A reader tells them apart by their keys: only
// board rows have "boards" and only waiting rows have "ports".
QByteArray benchJson(const QList<BenchRow> &rows, const QList<BoardsRow> &boardsRows,
                     const QList<WaitingRow> &waitingRows)
{
    QJsonArray array;
    for (const BenchRow &row : rows) {
        const Measurement &m = row.measured;
        array.append(QJsonObject{
            {QStringLiteral("operation"), row.operation},
            {QStringLiteral("kilobytes"), row.kilobytes},
            {QStringLiteral("part"), row.part},
            {QStringLiteral("baud"), row.baud},
            {QStringLiteral("succeeded"), m.succeeded},
            {QStringLiteral("elapsed"), m.seconds},
            {QStringLiteral("charactersSent"), m.sent},
            {QStringLiteral("charactersReceived"), m.received},
            {QStringLiteral("commands"), m.commands},
            {QStringLiteral("lineTime"), m.lineSeconds},
            {QStringLiteral("lineRatio"), m.lineRatio()},
            {QStringLiteral("cpu"), m.cpuSeconds},
            {QStringLiteral("cpuSystem"), m.systemSeconds},
            {QStringLiteral("coreShare"), m.coreShare()},
            {QStringLiteral("wakeUpsPerSecond"), m.wakeUpsPerSecond()},
            {QStringLiteral("exchanges"), m.exchanges},
            {QStringLiteral("medianTurnaround"), m.medianTurnaround},
            {QStringLiteral("worstTurnaround"), m.worstTurnaround},
        });
    }
    for (const BoardsRow &row : boardsRows) {
        // BoardsRow does not carry the operation, size or pacing, so they are written as constants
        // that must follow runBoards and runBoardsBenchmark.
        array.append(QJsonObject{
            {QStringLiteral("operation"), QStringLiteral("program + verify")},
            {QStringLiteral("kilobytes"), 8},
            {QStringLiteral("part"), QStringLiteral("paced")},
            {QStringLiteral("boards"), row.boards},
            {QStringLiteral("succeeded"), row.succeeded},
            {QStringLiteral("elapsed"), row.seconds},
            {QStringLiteral("relativeToOneBoard"), relativeToOne(boardsRows, row)},
            {QStringLiteral("cpu"), row.processCpu},
            {QStringLiteral("coreSharePerBoard"), row.corePerBoard()},
            {QStringLiteral("boardThreadsCpu"), row.boardThreadsCpu},
            {QStringLiteral("boardThreadsCoreSharePerBoard"), row.boardThreadsCorePerBoard()},
        });
    }
    for (const WaitingRow &row : waitingRows) {
        // Here "part" holds the reason for waiting, not the way a simulated part answers.
        array.append(QJsonObject{
            {QStringLiteral("operation"), QStringLiteral("waiting")},
            {QStringLiteral("part"), row.what},
            {QStringLiteral("ports"), row.ports},
            {QStringLiteral("succeeded"), row.succeeded},
            {QStringLiteral("elapsed"), row.seconds},
            {QStringLiteral("cpu"), row.processCpu},
            {QStringLiteral("coreSharePerPort"), row.corePerPort()},
        });
    }
    return QJsonDocument(array).toJson();
}

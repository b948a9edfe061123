#pragma once

#include "bench/benchruns.h"

#include <QByteArray>
#include <QString>

// The rows as a table for a person to read.
QString benchTable(const QList<BenchRow> &rows);
// Each row at another rate against the same row at baseBaud: the share of
// its time that the faster line takes, beside the share the line time alone
// would give.
QString benchRateComparison(const QList<BenchRow> &rows, int baseBaud);
// The rows of several boards at once, with each elapsed time against the one
// of a single board.
QString boardsTable(const QList<BoardsRow> &rows);
// The station's waiting rows, with each one's share of a core per port.
QString waitingTable(const QList<WaitingRow> &rows);
// The same figures as JSON, one object per row of any kind, times in seconds.
QByteArray benchJson(const QList<BenchRow> &rows, const QList<BoardsRow> &boardsRows,
                     const QList<WaitingRow> &waitingRows);

#pragma once

#include <QList>
#include <QString>

// One row of the line's benchmark, against a PostgreSQL server of the line.
struct LineBenchRow
{
    QString what;            // "take + record, one board at a time", ...
    int count = 0;           // numbers taken (and records added)
    double seconds = 0;      // the whole row
    double medianMs = 0;     // per board: the median and the 99th percentile;
    double p99Ms = 0;        // 0 where the row has none per board
    bool succeeded = false;  // everything went through, and no number was given twice
    QString note;            // what failed, when something did

    double perSecond() const { return seconds > 0 ? count / seconds : 0; }
};

// Against the line's server at `conninfo` (a role that may set up the schema
// and make counters; a password from ~/.pgpass): what a take and a record
// cost a board, each alone and together, one board at a time on one
// connection; then `stations` kelvra-cli processes (the one beside this
// program) each programming unpaced simulated boards, again and again for
// some seconds, on one counter: the numbers per second, and whether any was
// given twice.
QList<LineBenchRow> runLineBenchmark(const QString &conninfo, int stations);

// The rows as a table for a person to read.
QString lineTable(const QList<LineBenchRow> &rows);

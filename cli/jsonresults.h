#pragma once

#include "base/orderedjson.h"

#include <QByteArray>
#include <QList>
#include <QString>

class CliSession;
struct BoardResult;
struct JobRecord;
struct StationTallies;

// The results of --json: one JSON object a line on stdout, one for each
// thing a command finds out, each with its "kind" first so that a reader
// can pick the lines it wants (docs/kelvra-cli-results.schema.json).

// Whether the command line asks for its results as JSON (--json).
bool wantsJson(const CliSession &session);

// One line: {"kind": kind, then the fields}, ending in "\n".
QByteArray jsonLine(const char *kind, const JsonFields &fields);

// How one board's job ended: its "board" line.
struct BoardJson
{
    QString board;    // its name, as the summary shows it
    QString job;      // the command's name: "program"
    int exitStatus = 0;
    QString result;   // the last status text, or what went wrong
    double seconds = 0;
    int number = 0;   // a station's count of its boards, from 1; 0 outside a station's run
    QString serial;   // its serial number; empty without one
    bool serialSpent = false; // failed with a serial number: no other board gets it
};

QByteArray boardLine(const BoardJson &board);
// The line of a job that has finished, from its record.
QByteArray boardLine(const QString &board, const JobRecord &record);
// The summary of several boards, after their own lines.
QByteArray summaryLine(const QString &job, const QList<BoardResult> &results);
// The hands-free loop's tally, as it ends.
QByteArray tallyLine(const QString &job, const StationTallies &tallies);

#pragma once

#include <QList>
#include <QString>

// How one board's job ended, as the summary shows it.
struct BoardResult
{
    QString board;   // the board's name
    int status = 0;  // the exit status its job alone would have ended with
    QString text;    // the board's last status text
    double seconds = 0;
    QString serial;  // its serial number, with serial numbers only
};

// 0 when every board succeeded, else the highest status among them: a file
// or usage error (3, 2) outweighs a failed operation (1).
int worstStatus(const QList<BoardResult> &results);

// The summary table: a heading, then per board its name, its serial number
// (a column only when a board has one), its result text and its time.
QString boardSummary(const QList<BoardResult> &results);

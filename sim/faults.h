#pragma once

#include <QString>
#include <QStringList>

// The failure paths a simulated part can be told to take. Zero or a negative
// number switches the numbered ones off.
struct SimFaults
{
    bool silent = false;           // answers nothing at all
    bool lowercaseEcho = false;    // echoes the hex digits of records in lower case
    bool badU = false;             // answers "?" to every "U"
    bool badUOnce = false;         // answers "?" to the first "U" only
    bool failStatus = false;       // "X" instead of "." for every record
    int failAt = 0;                // "X" instead of "." for the Nth record
    int muteAt = 0;                // echoes the Nth record, then nothing more for it
    int halfEchoAt = 0;            // echoes the first half of the Nth record, then nothing more for it
    int noiseAt = 0;               // noise in place of the Nth record's echo; the record is ignored
    int silentAfter = 0;           // answers N records, then sends nothing at all
    bool noLineEnd = false;        // no "\r\n" after a status character
    double lateLineFeed = 0;       // seconds between the CR and the LF after a status character
    int hangUpAfter = 0;           // closes the pty after N complete records
    bool noise = false;            // a stray character before every record's echo
    bool lowercaseDisplay = false; // display lines in lower-case hex
    bool badDisplayLine = false;   // the first display line has "?" in place of "="
    double displayDelay = 0;       // seconds before the echo of a display record
    int eraseFail = -1;            // the erase of this block (0 to 4) answers "X"
    bool eraseHang = false;        // block erases are echoed and never answered
};

// Reads fault names such as "silent" or "fail-at=3". An unknown name or a bad
// value throws KelvraError naming it.
SimFaults parseFaults(const QStringList &names);

// One line per fault name with what it does, for --help.
QString faultHelp();

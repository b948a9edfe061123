#pragma once

#include "production/productionjob.h"

#include <QString>

#include <atomic>
#include <functional>

class BoardFeedback;
class LineRecords;
class ProductionLog;
class SerialLedger;
struct BoardConnection;

// One board's result: the job on it passed, or failed and why.
struct BoardReport
{
    int number = 0;            // the board's number within this station's runs, from 1, across all ports
    QString serial;            // its serial number, empty without serial numbers (or before one was taken)
    bool serialSpent = false;  // failed: the number is used up (false: it goes to the next board)
    double seconds = 0;        // the job's time on the board
    QString reason;            // failed: what went wrong, in plain words
    QString lastStatus;        // the job's last status text ("Verify Successful." or the failure's)
    int status = 0;            // the exit status this job alone would end with
    QString results;           // what a supplied operation told of the board (its out())
    bool boardTouched = false; // the job got as far as opening the board's port: a failure
                               // before it (no serial number left) is the run's, not the board's
    bool noAnswer = false;     // failed: the port opened, but the board's boot loader never
                               // settled on a rate or told what part it is (a board badly
                               // seated, its boot loader jumper off)
};

// What the operator does about a board whose boot loader does not answer.
inline const QString noAnswerAdvice = QStringLiteral("check the board's seating and its boot loader jumper");

// Everything one board's job works with besides the job itself.
struct BoardJobSetup
{
    QString device;    // the port to open, a simulated board's pty included
    QString loggedPort; // the port as the log names it
    QString boardName;  // as the results show it
    bool ownFiles = false; // the files a supplied operation writes are the board's own copies
    // The loop's connection, open and settled on a board that answered;
    // none: the job opens its own on device, and hands it to attach() while
    // it is open (and nullptr again after).
    BoardConnection *connection = nullptr;
    std::function<void(BoardConnection *)> attach;
    BoardFeedback *feedback = nullptr;
    SerialLedger *ledger = nullptr;       // none without serial numbers
    const ProductionLog *log = nullptr;   // none without a production log
    const LineRecords *lineRecords = nullptr; // none without a line
    const std::atomic<bool> *stopping = nullptr; // a stop was asked
    // The next board will find no serial number either, for this reason:
    // the run is to end.
    std::function<void(const QString &)> noMoreNumbers;
};

// The job on one board, from its serial number to its log line: take the
// number, open the port (unless the loop's is open), settle the rate,
// identify the part (for the log), run the operation, settle the number, log.
// Every job that reached its board has its line in the log and its record on
// the line; one that did not (boardTouched false: no serial number left, a
// stop before it) has no result, and neither.
BoardReport runBoardJob(const ProductionJob &job, const BoardJobSetup &setup);

#pragma once

#include "production/boardconnection.h"

#include <QString>

#include <functional>
#include <memory>

class LineRecords;
class ProductionLog;
struct JobRecord;

// The board of one job, as every front end's job reaches it: opened as the
// job first asks for it, its port connected, its rate settled and, for a job
// whose log names the part, its identification read into the job's record
// (none: a job that keeps no record). The connection stays open until the
// board goes.
class JobBoard
{
public:
    JobBoard(BoardOpening opening, JobRecord *record) : m_opening(std::move(opening)), m_record(record) {}

    // The board's connection: opened on the first call, as openBoard() opens
    // it (and throws as it does; the next call tries again), the same one
    // after.
    BoardConnection &open(Feedback &feedback);
    // None before open() succeeded.
    BoardConnection *connection() const { return m_connection.get(); }

private:
    const BoardOpening m_opening;
    JobRecord *const m_record;
    std::unique_ptr<BoardConnection> m_connection;
};

// The steps of one board's job that its front end supplies, in the order the
// job takes them.
struct BoardJobSteps
{
    // The job's work, to its exit status: it opens its board (JobBoard) as it
    // first asks for it, and notes in the record what it reached.
    std::function<int()> work;
    // The front end's last word before the record is logged, given the status
    // so far: what was lost on the way out (the results, a state file), or a
    // signal, can still change the status and the record's result.
    std::function<int(int status)> beforeLog;
};

// One board's job, whatever runs it: its work, the front end's last word, then
// its record ended with the exit status and, when the job reached its board,
// written to the production log and to the line's records, either of them
// none (a job that never reached its board has nothing to record). Returns
// the exit status to end the job with: a line that could not be written
// turns a success into a file error (3), and says why in `lost` (the log's
// reason, then the line's, joined by "; ").
int runBoardSteps(JobRecord &record, const BoardJobSteps &steps, const ProductionLog *log,
                  const LineRecords *lineRecords, QString &lost);

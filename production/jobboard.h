#pragma once

#include "production/boardconnection.h"

#include <QString>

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

// Ends the record of a job with its exit status and, when the job reached its
// board, writes it to the production log and to the line's records, either of
// them none; a job that never reached its board has nothing to record.
// Returns the exit status to end the job with: a line that could not be
// written turns a success into a file error (3), and says why in `lost` (the
// log's reason, then the line's, joined by "; ").
int finishBoardJob(JobRecord &record, int status, const ProductionLog *log, const LineRecords *lineRecords,
                   QString &lost);

#pragma once

#include <QString>

#include <functional>

class LineRecords;
class ProductionLog;
struct JobRecord;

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

#pragma once

#include <QString>

struct JobRecord;

// After the job's record went to the production log (runBoardSteps()): a
// line that could not be written (`lost`) is said on stderr, and when it
// turned the job into a file error (3) the record's result says why. Returns
// the exit status to end with, `logged`, which the record holds as well.
int sayLostRecord(JobRecord &record, int logged, const QString &lost);

#pragma once

class ProductionLog;
struct JobRecord;

// Finishes the record of a job that has ended with `status` and, with a
// log, appends it to the production log. A line that cannot be written is
// said on stderr, and a job that succeeded then ends as a file error (3),
// its record saying why. Returns the exit status to end with, which the
// record holds as well.
int finishJob(JobRecord &record, int status, const ProductionLog *log);

#pragma once

class ProductionLog;
struct JobRecord;

// Appends the record of a job that has finished to the production log; a
// line that cannot be written is said on stderr, and a job that succeeded
// then ends as a file error (3). Returns the exit status to end with.
int logJob(const ProductionLog &log, const JobRecord &record);

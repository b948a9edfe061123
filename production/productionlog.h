#pragma once

#include <QString>

#include <mutex>

struct JobRecord;

// The production log of --log FILE: one JSON line per board per job, added
// at the file's end, or on standard output for "-". Several processes may share one log, and the boards of
// one run append from their own threads: the file is opened with O_APPEND,
// and each line goes out in one write() under an exclusive flock, so lines
// never mix or cut into one another.
class ProductionLog
{
public:
    explicit ProductionLog(const QString &name);
    ~ProductionLog();
    ProductionLog(const ProductionLog &) = delete;
    ProductionLog &operator=(const ProductionLog &) = delete;

    // Opens the log, creating it when it does not exist, before any job
    // starts, without waiting on a FIFO or a device. False with errorString()
    // when it cannot be written: it does not open for appending, no process
    // reads the FIFO, or the file system of a regular file has no room left.
    bool open();
    QString errorString() const { return m_openError; }

    // Appends the record's line; safe from any thread. False with the reason
    // in reason when the line could not be written whole.
    bool append(const JobRecord &record, QString &reason) const;
    // Appends one line of JSON, ending in "\n", the same way.
    bool appendLine(const QByteArray &line, QString &reason) const;

    // The name as messages show it.
    QString shownName() const;

private:
    // "-": the lines go to standard output, after the command's results.
    bool openStandardOutput();
    // False with errno set when the open log cannot take a line.
    bool hasRoomForALine() const;
    // Closes the log after a failed check, with errno's reason as errorString().
    bool failOpen();

    QString m_name;
    int m_fd = -1;
    QString m_openError;
    // flock belongs to the open file, which every thread shares: the boards of
    // one process take turns here.
    mutable std::mutex m_appending;
};

// Appends the record of a job that has finished, and returns the exit status
// to end the job with. A line that cannot be written is said in `lost`
// ("Cannot write to the production log FILE for the job on PORT: REASON"),
// and a job that succeeded then ends as a file error (3): a run whose record
// is lost has not done all it was asked.
int appendJobRecord(const ProductionLog &log, const JobRecord &record, QString &lost);

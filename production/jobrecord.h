#pragma once

#include "base/databuffer.h"
#include "operations/partinfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

#include <optional>

// What the production log says of one job on one board. The session notes
// each part of it as the job reaches it; what the job never reached stays
// empty and is logged as null.
struct JobRecord
{
    // A job starts now.
    explicit JobRecord(const QString &job);
    // The job has ended with this exit status.
    void finish(int status);
    // A stop cut the job short: the result says so, with the step it cut.
    void markStopped();

    QDateTime started;               // UTC
    QString port;                    // the device opened, or "sim"
    QString part;                    // the --part number
    std::optional<PartIdentification> identification;
    QString job;                     // the command's name: "program"
    QString lot;                     // the batch's lot, and who runs it; logged only when given
    QString operatorName;
    QString file;                    // the image's name as given (FileName's form)
    QByteArray sha256;               // of the image's bytes: those read, or written by read
    std::optional<AddressRange> range;
    // With serial numbers only: the board's number (null before one was
    // taken), and for a failed board whether the number is used up.
    std::optional<QString> serial;
    std::optional<bool> serialSpent;
    bool serialNumbers = false;
    QString result;                  // the last status text, or the error that ended the job
    int exitStatus = 0;
    qint64 durationMs = 0;
    bool boardReached = false;       // the job got as far as opening the port
    QString stepAtStop;              // the status when a stop was asked; not logged

private:
    QElapsedTimer m_clock;           // the duration, whatever the wall clock does meanwhile
};

// The result of a job that a stop (Stop, a signal) cut short, with the step
// that was under way when the stop came.
QString stoppedResult(const QString &step);

// The record as one line of JSON, ending in "\n", with its keys in the order
// above (time first, as a reader scans the log).
QByteArray jobRecordLine(const JobRecord &record);

// A line of the log that is no board's record: the hands-free loop started
// or ended ("event": "start" or "stop"), for which job, and why it ended; or
// a fixture was switched off or on ("fixture-off", "fixture-on"), on `port`.
QByteArray loopEventLine(const QString &event, const QString &job, const QString &reason = {},
                         const QString &port = {});

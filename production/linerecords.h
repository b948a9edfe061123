#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class LineConnection;
class LineOutage;
class LineSpool;
struct JobRecord;

// The board records of a station on the line's server: each board's
// production log line, its fields in columns of their own, with the station,
// the line's counter, the lot and the operator. Records are only ever added.
// Each record goes to the station's spool first, synced to disk, with a key
// of its own made there, and leaves it once the server has it: a record sent
// again (after a lost answer, a crash before the spool was emptied, a
// restart) is added once.
class LineRecords
{
public:
    LineRecords(std::shared_ptr<LineConnection> connection, QString station, QString counter,
                std::unique_ptr<LineSpool> spool);
    ~LineRecords();

    // The loop's outage: a server that is away is said there, and the
    // record waits in the spool for it; without one it is a failure.
    void setOutage(LineOutage *outage) { m_outage = outage; }

    // Adds the record, after every one the spool held before it; safe from
    // any thread. False with the reason when the server did not take it and
    // no outage waits for the server (the record stays in the spool).
    bool add(const JobRecord &record, QString &reason) const;
    // Sends every record the spool holds, oldest first, and empties it: how
    // many it sent. Throws LineUnreachable or LineRefusal, and keeps them.
    int sendSpooled() const;
    // How many records wait in the spool.
    int waiting() const;
    QString spoolName() const;

private:
    // The spool is held.
    int sendHeld() const;
    void insert(const QByteArray &entry) const;

    std::shared_ptr<LineConnection> m_connection;
    QString m_station;
    QString m_counter;
    std::unique_ptr<LineSpool> m_spool;
    LineOutage *m_outage = nullptr;
};

// Adds the record of a job that has finished, and returns the exit status to
// end the job with: as appendJobRecord() does for the production log, a
// record the line did not take is said in `lost` ("Cannot add the record of
// the job on PORT to the line: REASON"), and a job that succeeded then ends
// as a file error (3).
int addLineRecord(const LineRecords &records, const JobRecord &record, QString &lost);

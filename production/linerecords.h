#pragma once

#include <QString>

#include <memory>

class LineConnection;
struct JobRecord;

// The board records of a station on the line's server: each board's
// production log line, its fields in columns of their own, with the station
// and the line's counter. Records are only ever added. A record carries a key
// of its own, so that one sent again after a lost answer is added once.
class LineRecords
{
public:
    LineRecords(std::shared_ptr<LineConnection> connection, QString station, QString counter);

    // Adds the record; safe from any thread. False with the reason when the
    // server did not take it.
    bool add(const JobRecord &record, QString &reason) const;

private:
    std::shared_ptr<LineConnection> m_connection;
    QString m_station;
    QString m_counter;
};

// Adds the record of a job that has finished, and returns the exit status to
// end the job with: as appendJobRecord() does for the production log, a
// record the line did not take is said in `lost` ("Cannot add the record of
// the job on PORT to the line: REASON"), and a job that succeeded then ends
// as a file error (3).
int addLineRecord(const LineRecords &records, const JobRecord &record, QString &lost);

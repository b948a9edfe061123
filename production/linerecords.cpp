#include "production/linerecords.h"

#include "base/filename.h"
#include "production/jobexit.h"
#include "production/jobrecord.h"
#include "production/lineconnection.h"

#include <QUuid>

namespace {

// The columns come from the log's line itself, so that the table and the log
// never differ.
const QString insertRecord = QStringLiteral(R"sql(
INSERT INTO kelvra.records (record_key, station, counter, line, time, port, part, manufacturer_id,
    device_id1, device_id2, job, file, file_hex, sha256, range_start, range_end, serial, serial_spent,
    result, exit_status, duration_ms)
SELECT $1::uuid, $2, $3, $4, r.time, r.port, r.part, r.manufacturer_id, r.device_id1, r.device_id2,
    r.job, r.file, r.file_hex, r.sha256, r.range->>'start', r.range->>'end', r.serial, r.serial_spent,
    r.result, r.exit_status, r.duration_ms
FROM json_to_record($4::json) AS r(time timestamptz, port text, part text, manufacturer_id text,
    device_id1 text, device_id2 text, job text, file text, file_hex text, sha256 text, range json,
    serial text, serial_spent boolean, result text, exit_status integer, duration_ms bigint)
ON CONFLICT DO NOTHING
)sql");

} // namespace

LineRecords::LineRecords(std::shared_ptr<LineConnection> connection, QString station, QString counter)
    : m_connection(std::move(connection)), m_station(std::move(station)), m_counter(std::move(counter))
{
}

bool LineRecords::add(const JobRecord &record, QString &reason) const
{
    const QString line = QString::fromUtf8(jobRecordLine(record)).trimmed();
    const QList<LineValue> parameters = {QUuid::createUuid().toString(QUuid::WithoutBraces), m_station,
                                         m_counter.isEmpty() ? LineValue() : LineValue(m_counter), line};
    // A connection lost on the way is opened again once: the key keeps a
    // record that did arrive from being added twice.
    for (int attempt = 0;; ++attempt) {
        try {
            m_connection->query(insertRecord, parameters);
            return true;
        } catch (const LineRefusal &refusal) {
            reason = refusal.reason;
            return false;
        } catch (const JobError &error) {
            if (attempt > 0) {
                reason = error.message;
                return false;
            }
        }
    }
}

int addLineRecord(const LineRecords &records, const JobRecord &record, QString &lost)
{
    QString reason;
    if (records.add(record, reason))
        return record.exitStatus;
    lost = QStringLiteral("Cannot add the record of the job on %1 to the line: %2")
               .arg(FileName::shown(record.port), reason);
    return record.exitStatus == JobExit::ok ? JobExit::fileError : record.exitStatus;
}

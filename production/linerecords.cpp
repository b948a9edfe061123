#include "production/linerecords.h"

#include "base/filename.h"
#include "production/jobexit.h"
#include "production/jobrecord.h"
#include "production/lineconnection.h"
#include "production/lineoutage.h"
#include "production/linespool.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace {

// The columns come from the log's line itself, so that the table and the log
// never differ.
const QString insertRecord = QStringLiteral(R"sql(
INSERT INTO kelvra.records (record_key, station, counter, lot, operator, line, time, port, part,
    manufacturer_id, device_id1, device_id2, job, file, file_hex, sha256, range_start, range_end, serial,
    serial_spent, result, exit_status, duration_ms)
SELECT $1::uuid, $2, $3, $4, $5, $6, r.time, r.port, r.part, r.manufacturer_id, r.device_id1, r.device_id2,
    r.job, r.file, r.file_hex, r.sha256, r.range->>'start', r.range->>'end', r.serial, r.serial_spent,
    r.result, r.exit_status, r.duration_ms
FROM json_to_record($6::json) AS r(time timestamptz, port text, part text, manufacturer_id text,
    device_id1 text, device_id2 text, job text, file text, file_hex text, sha256 text, range json,
    serial text, serial_spent boolean, result text, exit_status integer, duration_ms bigint)
ON CONFLICT DO NOTHING
)sql");

// The spool's keys of a record.
const QString keyField = QStringLiteral("key");
const QString stationField = QStringLiteral("station");
const QString counterField = QStringLiteral("counter");
const QString lotField = QStringLiteral("lot");
const QString operatorField = QStringLiteral("operator");
const QString lineField = QStringLiteral("line");

// A text, or null when it is empty.
QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

LineValue valueOf(const QJsonObject &entry, const QString &field)
{
    const QJsonValue value = entry.value(field);
    return value.isString() ? LineValue(value.toString()) : LineValue();
}

} // namespace

LineRecords::LineRecords(std::shared_ptr<LineConnection> connection, QString station, QString counter,
                         std::unique_ptr<LineSpool> spool)
    : m_connection(std::move(connection)), m_station(std::move(station)), m_counter(std::move(counter)),
      m_spool(std::move(spool))
{
}

LineRecords::~LineRecords() = default;

bool LineRecords::add(const JobRecord &record, QString &reason) const
{
    // The log's line as it is, a text: its fields in the log's order.
    const QJsonObject entry = {{keyField, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                               {stationField, m_station},
                               {counterField, textOrNull(m_counter)},
                               {lotField, textOrNull(record.lot)},
                               {operatorField, textOrNull(record.operatorName)},
                               {lineField, QString::fromUtf8(jobRecordLine(record)).trimmed()}};
    const QByteArray line = QJsonDocument(entry).toJson(QJsonDocument::Compact);
    const LineSpool::Hold hold(*m_spool);
    QString unkept;
    if (!m_spool->append(line, unkept)) {
        // A spool that cannot be written does not keep this board's record
        // from the server, which is the record's true place.
        try {
            insert(line);
            return true;
        } catch (const JobError &error) {
            reason = QStringLiteral("%1; %2").arg(error.message, unkept);
            return false;
        }
    }
    try {
        const int sent = sendHeld();
        if (m_outage)
            m_outage->back(sent - 1);
        return true;
    } catch (const LineUnreachable &error) {
        if (m_outage) {
            m_outage->away(error.message);
            return true;
        }
        reason = error.message;
    } catch (const LineRefusal &refusal) {
        reason = refusal.reason;
    }
    reason += QStringLiteral(" (the record waits in %1)").arg(m_spool->shownName());
    return false;
}

int LineRecords::sendSpooled() const
{
    const LineSpool::Hold hold(*m_spool);
    return sendHeld();
}

int LineRecords::waiting() const
{
    const LineSpool::Hold hold(*m_spool);
    return int(m_spool->lines().size());
}

QString LineRecords::spoolName() const
{
    return m_spool->shownName();
}

int LineRecords::sendHeld() const
{
    const QList<QByteArray> lines = m_spool->lines();
    for (const QByteArray &line : lines)
        insert(line);
    m_spool->clear();
    return int(lines.size());
}

void LineRecords::insert(const QByteArray &line) const
{
    const QJsonObject entry = QJsonDocument::fromJson(line).object();
    // What is no record (a line no Kelvra wrote) has nothing to send.
    if (!entry.value(keyField).isString() || !entry.value(lineField).isString())
        return;
    const QList<LineValue> parameters = {valueOf(entry, keyField),     valueOf(entry, stationField),
                                         valueOf(entry, counterField), valueOf(entry, lotField),
                                         valueOf(entry, operatorField), valueOf(entry, lineField)};
    // A connection lost on the way is opened again once: the key keeps a
    // record that did arrive from being added twice.
    try {
        m_connection->query(insertRecord, parameters);
    } catch (const LineUnreachable &) {
        m_connection->query(insertRecord, parameters);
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

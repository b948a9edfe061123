#include "production/jobrecord.h"

#include "base/filename.h"
#include "base/hexformat.h"
#include "base/orderedjson.h"

namespace {

// A file name as JSON holds it: exactly, but for the bytes that are not
// UTF-8, which show as \xHH; its bytes in hex then tell it from a name that
// holds those four characters. null for a name that is UTF-8 throughout.
QByteArray bytesOrNull(const QString &name)
{
    return jsonText(FileName::isUtf8(name) ? QJsonValue()
                                           : QJsonValue(QString::fromLatin1(FileName::toBytes(name).toHex())));
}

} // namespace

JobRecord::JobRecord(const QString &job) : started(QDateTime::currentDateTimeUtc()), job(job)
{
    m_clock.start();
}

void JobRecord::finish(int status)
{
    exitStatus = status;
    durationMs = m_clock.elapsed();
}

void JobRecord::markStopped()
{
    result = stoppedResult(stepAtStop.isEmpty() ? result : stepAtStop);
}

QByteArray jobRecordLine(const JobRecord &record)
{
    const auto identification = [&](QString PartIdentification::*field) {
        return record.identification ? jsonText((*record.identification).*field) : jsonText({});
    };
    const QByteArray range = record.range
        ? orderedObject({{"start", jsonText(Dec4Hex(record.range->start))},
                         {"end", jsonText(Dec4Hex(record.range->end))}})
        : jsonText({});
    JsonFields fields = {
        {"time", jsonText(record.started.toUTC().toString(Qt::ISODateWithMs))},
        {"port", jsonTextOrNull(FileName::withBytesShown(record.port))},
        {"part", jsonTextOrNull(record.part)},
        {"manufacturer_id", identification(&PartIdentification::manufacturer)},
        {"device_id1", identification(&PartIdentification::deviceId1)},
        {"device_id2", identification(&PartIdentification::deviceId2)},
        {"job", jsonText(record.job)},
    };
    // Only when given: the lines of a log without them stay as they were.
    if (!record.lot.isEmpty())
        fields.append({"lot", jsonText(record.lot)});
    if (!record.operatorName.isEmpty())
        fields.append({"operator", jsonText(record.operatorName)});
    fields += JsonFields{
        {"file", jsonTextOrNull(FileName::withBytesShown(record.file))},
        {"file_hex", bytesOrNull(record.file)},
        {"sha256", jsonTextOrNull(QString::fromLatin1(record.sha256.toHex()))},
        {"range", range},
    };
    if (record.serialNumbers) {
        fields.append({"serial", record.serial ? jsonText(*record.serial) : jsonText({})});
        if (record.serialSpent)
            fields.append({"serial_spent", jsonText(*record.serialSpent)});
    }
    fields.append({"result", jsonText(record.result)});
    fields.append({"exit_status", jsonText(record.exitStatus)});
    fields.append({"duration_ms", jsonText(record.durationMs)});
    return orderedObject(fields) + '\n';
}

QString stoppedResult(const QString &step)
{
    // Not what the part said as the stop cut it short ("Comm Timeout"),
    // which would read as a fault of the fixture.
    QString shown = step.trimmed();
    while (shown.endsWith(QLatin1Char('.')))
        shown.chop(1);
    return shown.isEmpty() ? QStringLiteral("Stopped by the operator before the job ended")
                           : QStringLiteral("Stopped by the operator before the job ended (last step: %1)").arg(shown);
}

QByteArray loopEventLine(const QString &event, const QString &job, const QString &reason, const QString &port)
{
    JsonFields fields = {
        {"time", jsonText(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))},
        {"event", jsonText(event)},
        {"job", jsonText(job)},
    };
    if (!port.isEmpty())
        fields.append({"port", jsonText(FileName::withBytesShown(port))});
    if (!reason.isEmpty())
        fields.append({"reason", jsonText(reason)});
    return orderedObject(fields) + '\n';
}

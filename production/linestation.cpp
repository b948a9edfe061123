#include "production/linestation.h"

#include "production/jobexit.h"
#include "production/lineconnection.h"
#include "production/lineledger.h"
#include "production/linerecords.h"
#include "production/lineschema.h"
#include "production/serialfileledger.h"

std::shared_ptr<LineConnection> connectToLine(const QString &conninfo)
{
    if (const QString refusal = lineConninfoRefusal(conninfo); !refusal.isEmpty())
        throw JobError(JobExit::usage, refusal);
    auto connection = std::make_shared<LineConnection>(conninfo);
    connection->open();
    return connection;
}

LineStation openLineStation(const ProductionJob &job)
{
    LineStation line;
    if (!job.line.enabled())
        return line;
    line.connection = connectToLine(job.line.conninfo);
    LineSchema::requireCurrent(*line.connection);
    line.records = std::make_unique<LineRecords>(line.connection, job.line.station, job.serial.counter);
    return line;
}

std::unique_ptr<SerialLedger> serialLedgerOf(const ProductionJob &job, const LineStation &line)
{
    if (!job.serial.counter.isEmpty())
        return std::make_unique<LineLedger>(job.serial, line.connection, job.line.station);
    return std::make_unique<SerialFileLedger>(job.serial);
}

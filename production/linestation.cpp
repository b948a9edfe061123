/*
 * Opens a station's line in a fixed order: connection, schema check, spool, then the records left
 * in that spool. The resulting LineStation owns the parts, and the outage and the serial ledger
 * are built on top of them. Failures before the first board surface as exceptions, so a
 * half-opened line is not returned.
 */
#include "production/linestation.h"

#include "production/jobexit.h"
#include "production/lineconnection.h"
#include "production/lineledger.h"
#include "production/lineoutage.h"
#include "production/linerecords.h"
#include "production/lineschema.h"
#include "production/linespool.h"
#include "production/serialfileledger.h"

// Defaulted here and not in the header, where the types behind the unique_ptr members are only
// declared and could not be destroyed.
LineStation::LineStation() = default;
LineStation::LineStation(LineStation &&) noexcept = default;
LineStation &LineStation::operator=(LineStation &&) noexcept = default;
LineStation::~LineStation() = default;

void LineStation::waitWhileAway(std::function<void(const QString &)> notice, std::function<bool()> ending)
{
    if (!records)
        return;
    // Points at the records themselves and not at this LineStation, so the callback stays valid
    // when the station is moved.
    LineRecords *kept = records.get();
    outage = std::make_unique<LineOutage>(std::move(notice), std::move(ending),
                                          [kept] { return kept->sendSpooled(); }, kept->spoolName());
    records->setOutage(outage.get());
}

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
    // Without a line the pointers stay null, which waitWhileAway() checks for.
    if (!job.line.enabled())
        return line;
    line.connection = connectToLine(job.line.conninfo);
    LineSchema::requireCurrent(*line.connection);
    auto spool = std::make_unique<LineSpool>(lineSpoolPathOf(job.line.station));
    QString error;
    if (!spool->open(error))
        throw JobError(JobExit::fileError, error);
    line.records =
        std::make_unique<LineRecords>(line.connection, job.line.station, job.serial.counter, std::move(spool));
    // What a run before this one could not send goes first.
    try {
        // No outage is set yet, so a server that goes away now ends the opening instead of being
        // waited for.
        line.sentAtOpen = line.records->sendSpooled();
    } catch (const LineRefusal &refusal) {
        throw JobError(JobExit::failed, QStringLiteral("The line's server %1 refused the records kept in %2: %3")
                                            .arg(line.connection->serverName(), line.records->spoolName(),
                                                 refusal.reason));
    }
    return line;
}

// Call it after waitWhileAway() if the ledger is to wait for the server too: it gets the outage as
// it is now, null before that. A line's counter wins over a counter file.
std::unique_ptr<SerialLedger> serialLedgerOf(const ProductionJob &job, const LineStation &line)
{
    if (!job.serial.counter.isEmpty())
        return std::make_unique<LineLedger>(job.serial, line.connection, job.line.station, line.outage.get());
    return std::make_unique<SerialFileLedger>(job.serial);
}

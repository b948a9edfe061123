#pragma once

#include "production/productionjob.h"

#include <functional>
#include <memory>

class LineConnection;
class LineOutage;
class LineRecords;
class SerialLedger;

// What a station's run holds of its line: the connection, the records and,
// in the loop, what it does while the server is away; none without --line.
struct LineStation
{
    LineStation();
    LineStation(LineStation &&) noexcept;
    LineStation &operator=(LineStation &&) noexcept;
    ~LineStation();

    // From now on a server that is away is waited for (see LineOutage):
    // `notice` says it went and came back, `ending` is whether the loop is to end.
    void waitWhileAway(std::function<void(const QString &)> notice, std::function<bool()> ending);

    std::shared_ptr<LineConnection> connection;
    std::unique_ptr<LineRecords> records;
    std::unique_ptr<LineOutage> outage;
    int sentAtOpen = 0; // the records a run before this one kept, sent when it opened
};

// A connection to the line's server, open: throws JobError for a connection
// string with a password (2) and a server that cannot be reached (1).
std::shared_ptr<LineConnection> connectToLine(const QString &conninfo);

// Opens the job's line before the first board, and sends the records its
// spool kept: throws JobError for a connection string with a password (2), a
// server that cannot be reached (1), a schema that is missing or of another
// version (2), a spool that cannot be opened (3) and one whose records the
// server refuses (1).
LineStation openLineStation(const ProductionJob &job);

// The serial numbers of the job: from its line's counter or its counter file.
std::unique_ptr<SerialLedger> serialLedgerOf(const ProductionJob &job, const LineStation &line);

#pragma once

#include "production/productionjob.h"

#include <memory>

class LineConnection;
class LineRecords;
class SerialLedger;

// What a station's run holds of its line: the connection and the records,
// none without --line.
struct LineStation
{
    std::shared_ptr<LineConnection> connection;
    std::unique_ptr<LineRecords> records;
};

// A connection to the line's server, open: throws JobError for a connection
// string with a password (2) and a server that cannot be reached (1).
std::shared_ptr<LineConnection> connectToLine(const QString &conninfo);

// Opens the job's line before the first board: throws JobError for a
// connection string with a password (2), a server that cannot be reached
// (1) and a schema that is missing or of another version (2).
LineStation openLineStation(const ProductionJob &job);

// The serial numbers of the job: from its line's counter or its counter file.
std::unique_ptr<SerialLedger> serialLedgerOf(const ProductionJob &job, const LineStation &line);

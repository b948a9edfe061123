#pragma once

#include "device/partinfo.h"

#include <QList>

#include <functional>
#include <optional>

#include <QString>

struct BoardConnection;

// Thrown where a job would go on talking to its board after a stop was asked.
struct BoardStopped
{
};

// What settleBoard() asks of the job that it works for.
struct BoardSettleWatch
{
    std::function<bool()> stopRequested;
    std::function<QString()> lastStatus; // the connection's feedback's last status
};

// The steps every job takes on a board whose port has just opened, before its
// operation: the part brought onto a rate it answers at (--baud), and, for a
// job whose log names the part, its identification read. A part that does not
// answer ends the job as failed (JobError): "The part could not be identified
// (STATUS); the job did not start." A stop asked meanwhile throws
// BoardStopped instead, since what failed then is the stop's doing. Returns
// the identification; none when it was not asked for.
std::optional<PartIdentification> settleBoard(BoardConnection &connection, const QList<int> &rates,
                                              bool identify, const BoardSettleWatch &watch);

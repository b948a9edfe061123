#pragma once

#include "operations/deviceoperation.h"
#include "operations/partinfo.h"
#include "protocol/seriallink.h"
#include "runtime/systemclock.h"
#include "transport/namedport.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Feedback;
struct JobRecord;

// The line to one board: its port, opened at the first rate the job asks
// for, the link through it and the context its operations run with.
struct BoardConnection
{
    // Opens the device or network port; a port that cannot be opened throws
    // KelvraError with the reason in the user's terms. A network port's waits
    // for its server give up once stopRequested says so.
    BoardConnection(const QString &device, int rate, Feedback &feedback, const Oscillator &oscillator,
                    const std::function<bool()> &stopRequested = {});

    NamedPort port{systemClock()};
    SerialLink link;
    DeviceContext context;
};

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

// What a job opens its board with.
struct BoardOpening
{
    QString device;            // the device path or network port
    QList<int> rates{19200};   // --baud's rates, tried in this order
    Oscillator oscillator;
    bool identify = false;     // read the part's identification, for the log
    BoardSettleWatch watch;
    // Called once the port is open, before the first word to the part: where
    // a trace and a stop's hook go.
    std::function<void(BoardConnection &)> connected;
};

// The board of one job, as every front end's job reaches it: opened as the
// job first asks for it, and then open until the board goes.
class JobBoard
{
public:
    // With a record, the part's identification goes into it; none: a job
    // that keeps no record.
    JobBoard(BoardOpening opening, JobRecord *record) : m_opening(std::move(opening)), m_record(record) {}

    // The board's connection, opened on the first call, the same one after.
    // The one way a job opens its board: its port, at the first rate the job
    // asks for, and then settleBoard(). A port that does not open ends the
    // job as failed (JobError), "Error Setting Comm Port:" and the reason;
    // for a network port the reason alone, one line that names HOST:PORT. A
    // network port's waits for its server give up once the watch's
    // stopRequested says so, and throw BoardStopped, as a stop during
    // settleBoard() does. After a throw, the next call tries again.
    BoardConnection &open(Feedback &feedback);
    // None before open() succeeded.
    BoardConnection *connection() const { return m_connection.get(); }

private:
    const BoardOpening m_opening;
    JobRecord *const m_record;
    std::unique_ptr<BoardConnection> m_connection;
};

// What a failed job's own texts ("Comm Timeout", "Timeout Verifying Flash",
// "Error Reading Flash.") leave unnamed on a network port: "HOST:PORT stopped
// answering", when the job's last read waited in vain; empty on a local port
// or when an answer came. A server that was stopped, a line that went down
// and a part that fell silent behind a raw port all look alike from here.
QString silentNetworkPort(const BoardConnection &connection);

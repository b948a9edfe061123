#include "production/boardconnection.h"

#include "base/filename.h"
#include "base/kelvraerror.h"
#include "transport/networkaddress.h"
#include "production/baudoption.h"
#include "production/joberror.h"
#include "production/jobexit.h"

BoardConnection::BoardConnection(const QString &device, int rate, Feedback &feedback,
                                 const Oscillator &oscillator, const std::function<bool()> &stopRequested)
    : link(port), context{link, feedback, oscillator}
{
    port.setPortName(device);
    port.setStopRequest(stopRequested);
    port.open();
    port.applyLineSettings(ispLineSettingsAt(rate));
}

namespace {

std::unique_ptr<BoardConnection> connectBoard(const QString &device, int rate, Feedback &feedback,
                                              const Oscillator &oscillator,
                                              const std::function<bool()> &stopRequested)
{
    try {
        return std::make_unique<BoardConnection>(device, rate, feedback, oscillator, stopRequested);
    } catch (const KelvraError &error) {
        throw JobError(JobExit::failed, NetworkAddress::isNetworkName(device)
                                            ? error.message()
                                            : QStringLiteral("Error Setting Comm Port:\n") + error.message());
    }
}

} // namespace

std::optional<PartIdentification> settleBoard(BoardConnection &connection, const QList<int> &rates,
                                              bool identify, const BoardSettleWatch &watch)
{
    Feedback &feedback = connection.context.feedback;
    const std::function<bool()> &stopRequested = watch.stopRequested;
    // The trial is the first talk to the part: a "U" that a stop left
    // unanswered is no fault of the rate.
    try {
        BaudOption::settle(connection.link, connection.port, feedback, rates);
    } catch (const JobError &) {
        if (stopRequested())
            throw BoardStopped();
        throw;
    } catch (const KelvraError &error) {
        if (stopRequested())
            throw BoardStopped();
        throw JobError(JobExit::failed, error.message());
    }
    if (stopRequested())
        throw BoardStopped();
    if (!identify)
        return std::nullopt;
    const IdentificationRead read = readIdentification(connection.context);
    if (read.result == OperationResult::Succeeded)
        return read.identification;
    if (stopRequested())
        throw BoardStopped();
    throw JobError(JobExit::failed,
                   QStringLiteral("The part could not be identified (%1); the job did not start.").arg(watch.lastStatus()));
}

OpenedBoard openBoard(const BoardOpening &opening, Feedback &feedback)
{
    OpenedBoard board;
    try {
        board.connection = connectBoard(opening.device, opening.rates.first(), feedback, opening.oscillator,
                                        opening.watch.stopRequested);
    } catch (const JobError &) {
        // A network port's wait for its server that a stop cut short is no fault of the port.
        if (opening.watch.stopRequested())
            throw BoardStopped();
        throw;
    }
    if (opening.connected)
        opening.connected(*board.connection);
    board.identification = settleBoard(*board.connection, opening.rates, opening.identify, opening.watch);
    return board;
}

QString silentNetworkPort(const BoardConnection &connection)
{
    const QString name = connection.port.portName();
    if (!connection.link.lastReadTimedOut() || !NetworkAddress::isNetworkName(name))
        return {};
    return QStringLiteral("%1 stopped answering").arg(FileName::shown(NetworkAddress::parse(name).hostAndPort()));
}

#include "production/boardconnection.h"

#include "base/filename.h"
#include "base/kelvraerror.h"
#include "production/baudoption.h"
#include "production/joberror.h"
#include "production/jobexit.h"
#include "production/jobrecord.h"
#include "transport/networkaddress.h"

// The header's member order is the building order: port comes before the link that talks through
// it, and the link before the context.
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

BoardConnection &JobBoard::open(Feedback &feedback)
{
    if (m_connection)
        return *m_connection;
    std::unique_ptr<BoardConnection> connection;
    try {
        connection = connectBoard(m_opening.device, m_opening.rates.first(), feedback, m_opening.oscillator,
                                  m_opening.watch.stopRequested);
    } catch (const JobError &) {
        // A network port's wait for its server that a stop cut short is no fault of the port.
        if (m_opening.watch.stopRequested())
            throw BoardStopped();
        throw;
    }
    if (m_opening.connected)
        m_opening.connected(*connection);
    const std::optional<PartIdentification> identification =
        settleBoard(*connection, m_opening.rates, m_opening.identify, m_opening.watch);
    if (m_record)
        m_record->identification = identification;
    m_connection = std::move(connection);
    return *m_connection;
}

QString silentNetworkPort(const BoardConnection &connection)
{
    const QString name = connection.port.portName();
    if (!connection.link.lastReadTimedOut() || !NetworkAddress::isNetworkName(name))
        return {};
    return QStringLiteral("%1 stopped answering").arg(FileName::shown(NetworkAddress::parse(name).hostAndPort()));
}

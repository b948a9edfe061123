/*
 * Opens one board's port, sets the line for the job's first rate and gives a failure to open the
 * job's own error type. The constructor lets KelvraError through; connectBoard turns it into a
 * JobError with the status failed.
 */
#include "production/boardconnection.h"

#include "platform/kelvraerror.h"
#include "platform/networkaddress.h"
#include "production/joberror.h"
#include "production/jobexit.h"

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

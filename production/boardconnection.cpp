#include "production/boardconnection.h"

#include "platform/kelvraerror.h"
#include "production/joberror.h"
#include "production/jobexit.h"

BoardConnection::BoardConnection(const QString &device, int rate, Feedback &feedback,
                                 const Oscillator &oscillator)
    : link(port), context{link, feedback, oscillator}
{
    port.setPortName(device);
    port.open();
    port.applyLineSettings(ispLineSettingsAt(rate));
}

std::unique_ptr<BoardConnection> connectBoard(const QString &device, int rate, Feedback &feedback,
                                              const Oscillator &oscillator)
{
    try {
        return std::make_unique<BoardConnection>(device, rate, feedback, oscillator);
    } catch (const KelvraError &error) {
        throw JobError(JobExit::failed, QStringLiteral("Error Setting Comm Port:\n") + error.message());
    }
}

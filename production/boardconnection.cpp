#include "production/boardconnection.h"

BoardConnection::BoardConnection(const QString &device, int rate, Feedback &feedback,
                                 const Oscillator &oscillator)
    : link(port), context{link, feedback, oscillator}
{
    port.setPortName(device);
    port.open();
    port.applyLineSettings(ispLineSettingsAt(rate));
}

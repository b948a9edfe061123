#pragma once

#include "transport/port.h"

#include <QString>

// A port the program opens and sets up itself: a local serial device, or a
// port on another machine. Every failing operation throws KelvraError with a
// message text.
class LinePort : public Port
{
public:
    // Throws with what is wrong, in the user's terms.
    virtual void open() = 0;
    virtual void close() = 0;
    // "19200,n,8,1": baud rate, parity (n, e, o), data bits, stop bits. A port
    // whose line another side sets takes them as the pace it runs at.
    virtual void applyLineSettings(const QString &settings) = 0;
};

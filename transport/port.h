#pragma once

#include <QByteArray>

// The operations the link uses on the line to the part. SerialPort is the one
// on a real adapter; a test can put a scripted part behind the link instead.
// Every failing operation throws KelvraError with a message text.
class Port
{
public:
    virtual ~Port() = default;

    virtual bool isOpen() const = 0;
    // The time one character takes on the line; 0 while it is unknown.
    virtual double characterSeconds() const = 0;
    // Seconds an answer may come later than the part sent it, beyond the
    // line's own time: on a network port, the time TCP takes to resend what
    // was lost on the way. None on a local line.
    virtual double deliveryAllowance() { return 0; }

    // Queues the text and pushes it to the device without waiting for it to drain.
    virtual void write(const QByteArray &text) = 0;

    // Characters received and not yet read.
    virtual int bytesWaiting() = 0;
    // The first character received and not yet read, left in place; only
    // while bytesWaiting() is above 0.
    virtual char firstWaiting() = 0;
    // Drops the characters received and not yet read.
    virtual void discard() = 0;

    // How many characters the next read() returns; 0 means all that are waiting.
    virtual void setReadLength(int length) = 0;
    virtual QByteArray read() = 0;

    // Stops (false) or restarts (true) the wake-ups for arriving characters; the
    // characters are kept meanwhile and counted once it restarts.
    virtual void setReadNotification(bool enabled) = 0;
};

#pragma once

#include <QSocketNotifier>

#include <memory>

// Wakes the event loop of the thread that made it at a moment given to the
// microsecond: the loop's own timers count whole milliseconds, more than
// eleven characters at 115200 baud. Its timer descriptor is watched for as long
// as it lives, so that a wait neither opens one nor switches a notifier on or
// off, each of which would cost the loop a wake-up of its own.
class PreciseWakeUp
{
public:
    PreciseWakeUp();
    ~PreciseWakeUp();
    PreciseWakeUp(const PreciseWakeUp &) = delete;
    PreciseWakeUp &operator=(const PreciseWakeUp &) = delete;

    // False when the system had no timer to give.
    bool isValid() const { return m_notifier != nullptr; }

    // Wakes the loop once `seconds` from now. Setting the timer anew forgets
    // an expiry not yet taken, so an earlier wait's wake-up that came too late
    // for it cannot cut this one short.
    void arm(double seconds);

private:
    const int m_descriptor;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

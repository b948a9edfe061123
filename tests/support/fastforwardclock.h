#pragma once

#include "platform/clock.h"

#include <QElapsedTimer>

#include <algorithm>

// A clock that keeps real time while answers arrive and skips ahead over a
// wait that nothing ends: a two-minute time-out passes in a quarter of a
// second, while the part still answers, and quiet times still pass, in real
// time. Only for parts that answer within that quarter second.
class FastForwardClock : public Clock
{
public:
    FastForwardClock() { m_elapsed.start(); }

    double seconds() const override { return realSeconds() + m_skipped; }

    void waitForEvents(double maxSeconds) override
    {
        const double before = realSeconds();
        systemClock().waitForEvents(std::min(maxSeconds, realWait));
        const double waited = realSeconds() - before;
        // Woken by its own timer, not by an event: nothing came, so nothing
        // would have come in the rest of the wait either.
        if (maxSeconds > realWait && waited >= 0.9 * realWait)
            m_skipped += maxSeconds - waited;
    }

private:
    static constexpr double realWait = 0.25;

    double realSeconds() const { return m_elapsed.nsecsElapsed() / 1e9; }

    QElapsedTimer m_elapsed;
    double m_skipped = 0;
};

#pragma once

#include "runtime/systemclock.h"

#include <QElapsedTimer>

// A clock that runs `factor` times faster than real time, so that a wait of
// minutes passes in milliseconds while the simulated part still answers in
// real time.
class ScaledClock : public Clock
{
public:
    explicit ScaledClock(double factor) : m_factor(factor) { m_elapsed.start(); }

    double seconds() const override { return m_elapsed.nsecsElapsed() / 1e9 * m_factor; }
    void waitForEvents(double maxSeconds) override
    {
        systemClock().waitForEvents(maxSeconds / m_factor);
    }

private:
    double m_factor;
    QElapsedTimer m_elapsed;
};

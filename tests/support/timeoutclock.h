#pragma once

#include "protocol/seriallink.h"
#include "runtime/systemclock.h"

#include <QElapsedTimer>

#include <algorithm>

// A clock on which every time-out of the link passes in the same short real
// time, whatever its length: the blank check's 10 s and the protection's two
// minutes as quickly as a 1 s read. It runs faster than real time by the
// link's CommTimeOut over realTimeOut; the part still answers in real time.
class TimeOutClock : public Clock
{
public:
    explicit TimeOutClock(double realTimeOut = 0.25) : m_realTimeOut(realTimeOut)
    {
        m_real.start();
    }

    // The link whose CommTimeOut sets the pace.
    void follow(const SerialLink &link) { m_link = &link; }

    double seconds() const override
    {
        advance();
        return m_seconds;
    }
    void waitForEvents(double maxSeconds) override
    {
        systemClock().waitForEvents(maxSeconds / rate());
    }

private:
    double rate() const { return (m_link ? std::max(1, m_link->CommTimeOut) : 1) / m_realTimeOut; }
    void advance() const
    {
        const double now = m_real.nsecsElapsed() / 1e9;
        m_seconds += (now - m_lastReal) * rate();
        m_lastReal = now;
    }

    const double m_realTimeOut;
    const SerialLink *m_link = nullptr;
    QElapsedTimer m_real;
    mutable double m_lastReal = 0;
    mutable double m_seconds = 0;
};

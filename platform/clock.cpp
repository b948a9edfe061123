#include "platform/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

class SystemClock final : public Clock
{
public:
    SystemClock() { m_elapsed.start(); }

    double seconds() const override { return m_elapsed.nsecsElapsed() / 1e9; }

    void waitForEvents(double maxSeconds) override
    {
        // A local timer, so that a wait nested in another wait (an event handler
        // that itself waits) cannot stop the outer wait's wake-up.
        QTimer wakeUp;
        wakeUp.setSingleShot(true);
        wakeUp.setTimerType(Qt::PreciseTimer);
        // A whole number of milliseconds, computed in floating point, is not
        // rounded up to the next one.
        wakeUp.start(std::max(1, int(std::ceil(maxSeconds * 1000.0 - 1e-6))));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

private:
    QElapsedTimer m_elapsed;
};

} // namespace

void Clock::pause(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

Clock &systemClock()
{
    static SystemClock clock;
    return clock;
}

void letEventsRun()
{
    QCoreApplication::processEvents();
}

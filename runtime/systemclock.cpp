#include "runtime/systemclock.h"

#include "runtime/precisewakeup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadStorage>
#include <QTimer>

#include <cmath>

namespace {

// Each thread's own, made at its first wait and gone when the thread ends.
PreciseWakeUp &threadWakeUp()
{
    static QThreadStorage<PreciseWakeUp *> wakeUps;
    if (!wakeUps.hasLocalData())
        wakeUps.setLocalData(new PreciseWakeUp);
    return *wakeUps.localData();
}

class SystemClock final : public Clock
{
public:
    SystemClock() { m_elapsed.start(); }

    double seconds() const override { return m_elapsed.nsecsElapsed() / 1e9; }

    void waitForEvents(double maxSeconds) override
    {
        // A wait nested in this one (an event handler that itself waits) sets
        // the thread's timer anew; this wait still ends, as the handler's
        // event was what woke it.
        PreciseWakeUp &wakeUp = threadWakeUp();
        if (wakeUp.isValid()) {
            wakeUp.arm(maxSeconds);
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            return;
        }
        // Without a timer descriptor, the loop's own timer: a rest may then
        // overrun by up to a millisecond.
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        timer.start(std::max(1, int(std::ceil(maxSeconds * 1000.0 - 1e-6))));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

private:
    QElapsedTimer m_elapsed;
};

} // namespace

Clock &systemClock()
{
    static SystemClock clock;
    return clock;
}

void letEventsRun()
{
    QCoreApplication::processEvents();
}

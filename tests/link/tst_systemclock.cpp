#include "runtime/systemclock.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <memory>
#include <vector>

// The real clock's waits, which every read of the link sleeps in: each ends
// by itself, below the event loop's millisecond too, on every thread.
class SystemClockTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void waitEndsByItself_data();
    void waitEndsByItself();
    void everyThreadWaitsOnItsOwnTimer();
};

// Waits until `seconds` have passed; the longest time it took.
double waitOut(double seconds)
{
    QElapsedTimer timer;
    timer.start();
    // A wait may end early for an event; what is left is waited again.
    for (double left = seconds; left > 0; left = seconds - double(timer.nsecsElapsed()) / 1e9)
        systemClock().waitForEvents(left);
    return double(timer.nsecsElapsed()) / 1e9;
}

void SystemClockTest::waitEndsByItself_data()
{
    QTest::addColumn<double>("seconds");
    QTest::newRow("a third of a millisecond") << 0.0003;
    QTest::newRow("2.5 ms") << 0.0025;
    QTest::newRow("a rest's longest, 25 ms") << 0.025;
}

void SystemClockTest::waitEndsByItself()
{
    QFETCH(double, seconds);
    // Far more than any wake-up needs, however loaded the machine: a wait that
    // nothing ends would hang here until then.
    constexpr double margin = 0.5;
    const double took = waitOut(seconds);
    QVERIFY2(took < seconds + margin, qPrintable(QString::number(took)));
}

void SystemClockTest::everyThreadWaitsOnItsOwnTimer()
{
    // Boards run on threads of their own, each waiting on its own clock timer
    // at the same time; every thread's waits must end, and its timer go with it.
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back(QThread::create([] {
            for (int wait = 0; wait < 50; ++wait)
                waitOut(0.0005);
        }));
        threads.back()->start();
    }
    for (const auto &thread : threads)
        QVERIFY(thread->wait(10'000));
}

QTEST_GUILESS_MAIN(SystemClockTest)
#include "tst_systemclock.moc"

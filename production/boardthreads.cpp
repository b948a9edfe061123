#include "production/boardthreads.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <memory>
#include <vector>

QList<BoardOutcome> runOnBoardThreads(const QList<std::function<int()>> &jobs)
{
    // Each thread writes its own element; the caller reads them after the
    // threads have been joined.
    std::vector<BoardOutcome> outcomes(std::size_t(jobs.size()));
    std::vector<std::unique_ptr<QThread>> threads;
    QEventLoop loop;
    qsizetype running = jobs.size();
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        BoardOutcome &outcome = outcomes[std::size_t(i)];
        // QThread::create gives the thread an event dispatcher of its own,
        // which the link's waits sleep in.
        threads.emplace_back(QThread::create([&outcome, job = jobs.at(i)] {
            QElapsedTimer clock;
            clock.start();
            outcome.status = job();
            outcome.seconds = double(clock.nsecsElapsed()) / 1e9;
        }));
        QObject::connect(threads.back().get(), &QThread::finished, &loop, [&running, &loop] {
            if (--running == 0)
                loop.quit();
        });
    }
    for (const auto &thread : threads)
        thread->start();
    if (running > 0)
        loop.exec();
    for (const auto &thread : threads)
        thread->wait();
    return QList<BoardOutcome>(outcomes.begin(), outcomes.end());
}

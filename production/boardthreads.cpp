#include "production/boardthreads.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

BoardThreads::~BoardThreads()
{
    wait();
}

void BoardThreads::wait()
{
    for (const auto &thread : m_threads)
        thread->wait();
}

void BoardThreads::start(const QList<std::function<void()>> &jobs)
{
    for (const std::function<void()> &job : jobs) {
        // QThread::create gives the thread an event dispatcher of its own,
        // which the link's waits sleep in.
        m_threads.emplace_back(QThread::create(job));
        ++m_running;
        // Delivered in this object's thread.
        connect(m_threads.back().get(), &QThread::finished, this, [this] {
            if (--m_running == 0)
                Q_EMIT finished();
        });
    }
    for (const auto &thread : m_threads)
        thread->start();
}

QList<BoardOutcome> runOnBoardThreads(const QList<std::function<int()>> &jobs)
{
    // Each thread writes its own element; the caller reads them after the
    // threads have been joined.
    QList<BoardOutcome> outcomes(jobs.size());
    QList<std::function<void()>> timed;
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        timed.append([&outcome = outcomes[i], job = jobs.at(i)] {
            QElapsedTimer clock;
            clock.start();
            outcome.status = job();
            outcome.seconds = double(clock.nsecsElapsed()) / 1e9;
        });
    }
    {
        BoardThreads threads;
        QEventLoop loop;
        QObject::connect(&threads, &BoardThreads::finished, &loop, &QEventLoop::quit);
        threads.start(timed);
        if (threads.isRunning())
            loop.exec();
    }
    return outcomes;
}

#pragma once

#include <QList>
#include <QObject>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

// How one board's job ended.
struct BoardOutcome
{
    int status = -1;    // what the job returned
    double seconds = 0; // from its start to its end
};

// A thread for each board, each with an event loop of its own: the link's
// waits sleep in the board's own loop, so a board that is slow, silent or
// failing holds up only itself. A job must not throw. Destroying the threads
// waits for every job to end.
class BoardThreads : public QObject
{
    Q_OBJECT

public:
    ~BoardThreads() override;

    // Starts every job at once; returns at once, and finished() follows the
    // last job's end in this object's thread. Call it once.
    void start(const QList<std::function<void()>> &jobs);
    bool isRunning() const { return m_running > 0; }
    // Returns once every job has ended.
    void wait();

Q_SIGNALS:
    void finished();

private:
    std::vector<std::unique_ptr<QThread>> m_threads;
    int m_running = 0;
};

// Runs every job at once on board threads and returns when the last has
// ended, with the outcomes in the order given. The calling thread's event
// loop runs meanwhile (a signal is announced there).
QList<BoardOutcome> runOnBoardThreads(const QList<std::function<int()>> &jobs);

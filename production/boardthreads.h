#pragma once

#include <QList>

#include <functional>

// How one board's job ended.
struct BoardOutcome
{
    int status = -1;    // what the job returned
    double seconds = 0; // from its start to its end
};

// Runs every job at once, each on a thread of its own with its own event
// loop, and returns when the last has ended, in the order given. The link's
// waits sleep in the board's own loop, so a board that is slow, silent or
// failing holds up only itself. The calling thread's event loop runs
// meanwhile (a signal is announced there). A job must not throw.
QList<BoardOutcome> runOnBoardThreads(const QList<std::function<int()>> &jobs);

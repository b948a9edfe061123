#pragma once

#include "production/boardjob.h"

#include <QString>

class BoardFeedback;
class StationMemory;
struct BoardConnection;
struct ProductionJob;

// What the hands-free loop of one fixture asks of the run it belongs to: the
// run decides when the loop ends, how many jobs may start, and what becomes
// of each board's result.
class FixtureRun
{
public:
    virtual ~FixtureRun() = default;

    // The loop is to end: stopped, or no board is to start any more.
    virtual bool ending() const = 0;
    // Rests until `until` on the real clock, or until the loop is to end.
    virtual void restUntil(double until) const = 0;
    // The fixture's link is this connection's from now on; none: it has none.
    virtual void attach(BoardConnection *connection) = 0;
    // Whether another job may start now; reserves it and gives it its number when so.
    virtual bool reserveJob(int &number) = 0;
    // A reserved job that did not start after all.
    virtual void releaseJob() = 0;
    // The job on the board, through the loop's open connection.
    virtual BoardReport runJob(BoardConnection &connection, BoardFeedback &feedback) = 0;
    // The board's result, after the fixture's state has taken it.
    virtual void report(const BoardReport &report) = 0;
    // What the fixture waits for, said once each time it changes.
    virtual void waiting(const QString &what) = 0;
    // A job's step and how far it is.
    virtual void working(int number, const QString &step, int percent) = 0;
};

// The hands-free loop of one fixture, on the fixture's own thread: wait for
// its port, ask for a part at most twice a second, run the job on a part that
// arrived, and wait for it to be taken off ("Switched off." while the station
// has switched the fixture off), with the fixture's state in
// `memory` (see FixtureState) deciding what is done. `device` is the port;
// empty for a built-in simulated board, which the loop makes itself.
void runFixtureLoop(const ProductionJob &job, int fixture, const QString &device, StationMemory &memory,
                    FixtureRun &run);

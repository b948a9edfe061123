#pragma once

#include <QObject>
#include <QString>

#include <memory>

class Simulator;

// A built-in simulated board of a station (sim1..simN), with the hands of an
// operator: after a job they take the part off, and a moment later put a new,
// erased one on, so that the loop can be tried without hardware. Its timers
// run in the thread that made it.
class SimulatedFixture
{
public:
    // A part of flashSize bytes on a fresh pty; throws KelvraError when none can be made.
    explicit SimulatedFixture(int flashSize);
    ~SimulatedFixture();

    QString portName() const;
    // The job on the part has ended: it goes off the fixture shortly, and a
    // new part comes on after it.
    void takenOffByHand();

private:
    std::unique_ptr<Simulator> m_simulator;
    QObject m_timers; // the pending moves end with the fixture
};

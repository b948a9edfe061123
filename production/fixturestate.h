#pragma once

#include <optional>

// What one fixture of the hands-free loop knows of the board on it, as a
// state machine of its own: no port, no clock, no thread. The loop feeds it
// what it saw and when (seconds on any steady clock), and asks it whether a
// job is to start and what to tell the operator.
//
//   Empty ──answered──► Arrived ──settled──► Working ──ended──► Passed / Failed
//     ▲                    │                                       │
//     └──────silent────────┴──────────────silent───────────────────┘
//
// Only a presence probe that went unanswered on an open port empties a
// fixture: a lost port, a restarted server or a Stop say nothing of the
// board, so a board that passed or failed keeps its result through them and
// is not run again until it is taken off, or the operator asks for it.
class FixtureState
{
public:
    enum class Phase {
        Empty,   // nothing answers on the fixture
        Arrived, // a part answered, and is given a moment to sit firmly
        Working, // a job runs on it
        Passed,  // its job passed, and it is still on the fixture
        Failed,  // its job failed, and it is still on the fixture
    };

    // How long a part that answered once is given to sit firmly before its
    // job starts: an operator takes at least this long to put one on.
    static constexpr double settleSeconds = 0.2;

    // A fixture whose board is done, as a state kept from an earlier run gives it.
    static FixtureState done(bool passed);

    Phase phase() const { return m_phase; }
    // Switched off from the station: the fixture is neither probed nor run.
    // A part that had only arrived is forgotten, as one put on later would be
    // missed; a board with its result keeps it.
    bool isOff() const { return m_off; }
    void switchOff(bool off);
    // Whether a job ended on the board now on the fixture.
    bool done() const { return m_phase == Phase::Passed || m_phase == Phase::Failed; }
    // The result of the last job on this fixture, kept after its board went:
    // true passed, false failed, none before the first job.
    std::optional<bool> lastPassed() const { return m_lastPassed; }

    // The answer to one presence probe on the open port, at `now`.
    void probed(bool answered, double now);
    // Whether the part that arrived has sat long enough for its job to start.
    bool readyToStart(double now) const;
    // The job starts on the part that arrived.
    void jobStarted();
    // The job on the board ended, whatever happened to the port meanwhile.
    void jobEnded(bool passed);
    // The job never reached the board (no serial number was left for it, a
    // stop came first): the board is as it arrived, with no result.
    void jobNotRun();
    // The operator asks for the board on the fixture to be run again: it is
    // taken as newly put on once it answers.
    void runAgain();

private:
    Phase m_phase = Phase::Empty;
    bool m_off = false;
    double m_arrivedAt = 0;
    std::optional<bool> m_lastPassed;
};

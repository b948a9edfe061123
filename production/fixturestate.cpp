#include "production/fixturestate.h"

FixtureState FixtureState::done(bool passed)
{
    FixtureState state;
    state.m_phase = passed ? Phase::Passed : Phase::Failed;
    state.m_lastPassed = passed;
    return state;
}

void FixtureState::switchOff(bool off)
{
    m_off = off;
    if (off && m_phase == Phase::Arrived)
        m_phase = Phase::Empty;
}

void FixtureState::probed(bool answered, double now)
{
    if (m_off)
        return;
    switch (m_phase) {
    case Phase::Empty:
        if (answered) {
            m_phase = Phase::Arrived;
            m_arrivedAt = now;
        }
        break;
    case Phase::Arrived:
    case Phase::Passed:
    case Phase::Failed:
        // One probe without an answer is a board taken off: its job, if it
        // had one, stays the fixture's last result.
        if (!answered)
            m_phase = Phase::Empty;
        break;
    case Phase::Working:
        // The job is the part's only talk while it runs.
        break;
    }
}

bool FixtureState::readyToStart(double now) const
{
    // Written as the loop computes the end of its rest, so that the rest
    // ends exactly when the part is ready.
    return !m_off && m_phase == Phase::Arrived && now >= m_arrivedAt + settleSeconds;
}

void FixtureState::jobStarted()
{
    if (m_phase == Phase::Arrived && !m_off)
        m_phase = Phase::Working;
}

void FixtureState::jobEnded(bool passed)
{
    if (m_phase != Phase::Working)
        return;
    m_phase = passed ? Phase::Passed : Phase::Failed;
    m_lastPassed = passed;
}

void FixtureState::jobNotRun()
{
    if (m_phase == Phase::Working)
        m_phase = Phase::Arrived;
}

void FixtureState::runAgain()
{
    if (done())
        m_phase = Phase::Empty;
}

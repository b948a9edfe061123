#pragma once

#include "production/fixturestate.h"

#include <mutex>
#include <vector>

// What a station remembers of its fixtures from one run of the loop to the
// next: each fixture's state, so that a board that is done stays done across
// Stop and Start, and how many boards it has started, so that their numbers
// go on counting. A front end that runs the loop again keeps one and hands it
// to each runner; the boards' threads and the front end's share it.
class StationMemory
{
public:
    explicit StationMemory(int fixtures) : m_fixtures(std::size_t(fixtures)) {}

    // Calls change(FixtureState &) on the fixture's state under the lock, and
    // returns what it returns.
    template <typename Change>
    auto withFixture(int fixture, Change change)
    {
        const std::lock_guard lock(m_mutex);
        return change(m_fixtures.at(std::size_t(fixture)));
    }
    FixtureState fixture(int fixture) const
    {
        const std::lock_guard lock(m_mutex);
        return m_fixtures.at(std::size_t(fixture));
    }
    int fixtures() const { return int(m_fixtures.size()); }

    // The next board's number, from 1, across every run.
    int nextBoardNumber()
    {
        const std::lock_guard lock(m_mutex);
        return ++m_boardsStarted;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<FixtureState> m_fixtures;
    int m_boardsStarted = 0;
};

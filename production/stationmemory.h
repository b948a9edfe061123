#pragma once

#include "production/fixturefolder.h"
#include "production/fixturestate.h"

#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

// What a station remembers of its fixtures from one run of the loop to the
// next: each fixture's state, so that a board that is done stays done across
// Stop and Start, how many boards it has started, so that their numbers go on
// counting, and how many passed, so that a job's count is of the whole batch. A front end that runs the loop again keeps one and hands it
// to each runner; the boards' threads and the front end's share it. Kept in a
// fixture folder as well, a done board stays done when the program is ended
// and started again.
class StationMemory
{
public:
    explicit StationMemory(int fixtures) : m_fixtures(std::size_t(fixtures)) {}

    // From now on the fixtures' states are kept in `folder` too, each by its
    // port's device (empty for a built-in simulated board, which is new with
    // every run and kept nowhere); the states kept there for these ports are
    // taken up. False with the reason when the folder cannot be made. Once
    // kept in one folder, a memory stays with it.
    bool keepIn(const QString &folder, const QStringList &devices, QString &error);

    // Calls change(FixtureState &) on the fixture's state under the lock, and
    // returns what it returns.
    template <typename Change>
    auto withFixture(int fixture, Change change)
    {
        const std::lock_guard lock(m_mutex);
        FixtureState &state = m_fixtures.at(std::size_t(fixture));
        const bool wasDone = state.done();
        if constexpr (std::is_void_v<decltype(change(state))>) {
            change(state);
            keep(fixture, wasDone);
        } else {
            auto result = change(state);
            keep(fixture, wasDone);
            return result;
        }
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

    // The boards passed, across every run.
    int boardsPassed() const
    {
        const std::lock_guard lock(m_mutex);
        return m_boardsPassed;
    }
    // One more passed; returns how many have now.
    int boardPassed()
    {
        const std::lock_guard lock(m_mutex);
        return ++m_boardsPassed;
    }

private:
    // Keeps the fixture's state in the folder, when there is one and the
    // board's being done changed. Under the lock.
    void keep(int fixture, bool wasDone);

    mutable std::mutex m_mutex;
    std::vector<FixtureState> m_fixtures;
    int m_boardsStarted = 0;
    int m_boardsPassed = 0;
    std::optional<FixtureFolder> m_folder;
    QStringList m_devices;
};

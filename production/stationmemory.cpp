/*
 * Links the fixture states in memory with those in a folder: keepIn takes up stored states once,
 * and keep writes one back when its done state flips.
 */
#include "production/stationmemory.h"

bool StationMemory::keepIn(const QString &folder, const QStringList &devices, QString &error)
{
    const std::lock_guard lock(m_mutex);
    if (m_folder)
        return true;
    const FixtureFolder kept(folder);
    if (!kept.open(error))
        return false;
    m_devices = devices;
    for (qsizetype i = 0; i < devices.size() && i < qsizetype(m_fixtures.size()); ++i) {
        if (devices.at(i).isEmpty())
            continue;
        if (const std::optional<FixtureState> state = kept.load(devices.at(i)))
            m_fixtures[std::size_t(i)] = *state;
    }
    // Set only after the folder opened, so a failed call leaves no folder and can be repeated.
    m_folder = kept;
    return true;
}

void StationMemory::keep(int fixture, bool wasDone)
{
    const FixtureState &state = m_fixtures.at(std::size_t(fixture));
    const QString device = m_devices.value(fixture);
    if (m_folder && state.done() != wasDone && !device.isEmpty())
        m_folder->store(device, state);
}

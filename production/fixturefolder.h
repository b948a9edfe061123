#pragma once

#include "production/fixturestate.h"

#include <QString>

#include <optional>

// Where the states of a line's fixtures outlast the program: a folder beside
// the serial counter with a small file per port whose board is done ("passed"
// or "failed"), so that a board that is still on its fixture when the program
// is ended, killed or restarted is not programmed again with a new number.
// Each file is written whole (a temporary file, synced and renamed over it)
// and removed once its board is taken off; a port has one program at a time,
// so no two programs write one file.
class FixtureFolder
{
public:
    explicit FixtureFolder(QString path) : m_path(std::move(path)) {}

    // Creates the folder when it is missing; false with the reason when it cannot.
    bool open(QString &error) const;
    // The state kept for the port: done, or none.
    std::optional<FixtureState> load(const QString &device) const;
    // Keeps the state of the port: a done board's result, or nothing for any other.
    void store(const QString &device, const FixtureState &state) const;

    const QString &path() const { return m_path; }

private:
    QString fileOf(const QString &device) const;

    QString m_path;
};

struct SerialSettings;

// The fixture folder of a loop with serial numbers: COUNTER.fixtures, beside
// the counter file, or for a line's counter in $XDG_STATE_HOME/kelvra/line.
QString fixtureFolderOf(const SerialSettings &serial);

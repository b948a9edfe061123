#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class Simulator;

// What takes the simulated part off its line and puts a new one on, in
// kelvra-sim: SIGUSR1 takes it off, SIGUSR2 puts a new erased part on; the
// lines "off" and "on [FAULT...]" on standard input do the same (the new part
// with those faults); and a cycle of ON seconds on, OFF seconds off repeats
// by itself. Each change is said on standard output as "off" or "on".
// SIGINT and SIGTERM end it.
struct FixtureCycle
{
    double onSeconds = 0;
    double offSeconds = 0;
};

// "ON,OFF" in seconds, each above 0; none for any other text.
std::optional<FixtureCycle> parseFixtureCycle(const QString &text);

// Serves the controls until SIGINT or SIGTERM, which the caller has blocked
// in every thread. Returns the signal that ended it.
int serveFixture(Simulator &simulator, const std::optional<FixtureCycle> &cycle);

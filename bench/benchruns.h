#pragma once

#include "bench/exchangemeter.h"

#include <QList>
#include <QString>

// One row of the benchmark: an operation against a fresh simulated part.
struct BenchRow
{
    QString operation; // "program", "verify", "read", "blank check", "protection read"
    int kilobytes = 0; // the range's size; 0 for the protection read
    QString part;      // how the simulated part answers: "paced", "unpaced", ...
    int baud = 0;      // the line's rate
    Measurement measured;
};

// Program, verify and read of each size, then a blank check and a protection
// read, against the built-in simulated part: paced at 19200 baud; then
// program and read of the largest size paced at 57600 and 115200 baud; then
// the smallest transfers behind an adapter that delivers in bursts of 16 ms,
// as common USB adapters do unless their driver takes the low-latency
// request; then the smallest cases unpaced, which leaves the host's own
// overhead per exchange.
QList<BenchRow> runBenchmark(const QList<int> &kilobytes);

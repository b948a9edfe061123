#pragma once

#include "bench/exchangemeter.h"

#include <QList>
#include <QString>

// One row of the benchmark: an operation against a fresh simulated part.
struct BenchRow
{
    QString operation; // "program", "verify", "read", "blank check", "protection read"
    int kilobytes = 0; // the range's size; 0 for the protection read
    bool paced = true; // the part takes each character's line time
    Measurement measured;
};

// Program, verify and read of each size, then a blank check and a protection
// read, against the built-in simulated part: paced, then the 8 KB cases once
// more unpaced, which leaves the host's own overhead per exchange.
QList<BenchRow> runBenchmark(const QList<int> &kilobytes);

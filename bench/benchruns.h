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
// program and read of the smallest size paced through a real ser2net, on a
// raw port and on an RFC 2217 port without its character delay, and on a
// raw port with it; then the smallest transfers behind an adapter that delivers in bursts of 16 ms,
// as common USB adapters do unless their driver takes the low-latency
// request; then the smallest cases unpaced, which leaves the host's own
// overhead per exchange.
QList<BenchRow> runBenchmark(const QList<int> &kilobytes);

// One row of the boards benchmark: program + verify of 8 KB on this many paced
// simulated parts at once (kelvra-sim processes), each board on its own
// thread as kelvra-cli runs them.
struct BoardsRow
{
    int boards = 0;
    bool succeeded = false;   // every board
    double seconds = 0;       // from the first board's start to the last one's end
    double processCpu = 0;    // user + system time of the whole benchmark process
    double boardThreadsCpu = 0; // of the boards' own threads alone

    // Process CPU per board as a share of one core: the host's, since the parts run apart.
    double corePerBoard() const { return seconds > 0 ? processCpu / boards / seconds : 0; }
    double boardThreadsCorePerBoard() const { return seconds > 0 ? boardThreadsCpu / boards / seconds : 0; }
};

// 1, 2, 4 and 8 boards.
QList<BoardsRow> runBoardsBenchmark();

// One row of the station's waiting: the hands-free loop on this many ports
// with nothing to do, and the host's CPU meanwhile.
struct WaitingRow
{
    QString what;            // "no part on the fixture", "port not there yet"
    int ports = 0;
    bool succeeded = false;  // nothing but waiting happened
    double seconds = 0;      // measured
    double processCpu = 0;   // user + system time of the benchmark process meanwhile

    double corePerPort() const { return seconds > 0 ? processCpu / ports / seconds : 0; }
};

// 8 ports whose part is off the fixture (kelvra-sim processes), and 8 ports
// that do not exist yet, each waited on for some seconds.
QList<WaitingRow> runWaitingBenchmark();

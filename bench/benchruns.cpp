/*
 * Runs flash operations against simulated parts and returns the timings as rows: single transfers,
 * several boards at once, and ports left waiting. For single operations a part is set up for each
 * group of rows, and measure wraps each operation in an ExchangeMeter on that part's link. The
 * boards and waiting runs use separate simulator processes instead, and read this process's CPU
 * time around the work. A failure does not end the benchmark: its row is still returned, with
 * succeeded left false.
 */
#include "bench/benchruns.h"

#include "base/silentfeedback.h"
#include "operations/blankcheck.h"
#include "operations/deviceoperation.h"
#include "operations/partinfo.h"
#include "operations/programflash.h"
#include "operations/readflash.h"
#include "operations/verifyflash.h"
#include "production/boardthreads.h"
#include "production/productionrunner.h"
#include "protocol/seriallink.h"
#include "runtime/systemclock.h"
#include "sim/ser2netprocess.h"
#include "sim/simprocess.h"
#include "sim/simulator.h"
#include "transport/namedport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QRandomGenerator>

#include <functional>
#include <memory>
#include <numeric>
#include <vector>

namespace {

// The link to a part on the named pty through a real serial port, or on a network port.
struct PartLink
{
    PartLink(const QString &portName, int baud)
        : link(port), context{link, feedback, Oscillator{QStringLiteral("11.0592"), 11}}
    {
        port.setPortName(portName);
        port.open();
        port.applyLineSettings(ispLineSettingsAt(baud));
    }

    // Members are built in the order declared, and this order matters: link is built from port,
    // and context from link and feedback.
    NamedPort port{systemClock()};
    SerialLink link;
    SilentFeedback feedback;
    DeviceContext context;
};

// A simulated part of the given size behind a real serial port.
struct BenchPart
{
    BenchPart(const SimulatorOptions &options, int baud) : simulator(options), line(simulator.portName(), baud) {}

    // Comes before line, which needs its port name; on destruction the line therefore goes first,
    // while the simulator still exists.
    Simulator simulator;
    PartLink line;
};


const int ispBaud = ispBaudRate();
// The faster rates an 11.0592 MHz board times exactly.
const QList<int> fasterRates = {57600, 115200};

Measurement measure(SerialLink &link, const std::function<bool()> &operation)
{
    // The meter starts here, so opening the port and making the image stay out of the figures.
    ExchangeMeter meter(link, link.port().characterSeconds());
    const bool succeeded = operation();
    return meter.finish(succeeded);
}

DataBuffer randomImage(int size)
{
    DataBuffer buffer;
    for (int address = 0; address < size; ++address)
        buffer[address] = quint8(QRandomGenerator::global()->bounded(256));
    return buffer;
}

// How the simulated part answers in each group of rows.
struct PartKind
{
    QString name;
    bool paced;
    double burstSeconds;
};
const PartKind paced{QStringLiteral("paced"), true, 0};
const PartKind pacedInBursts{QStringLiteral("paced, 16 ms bursts"), true, 0.016};
const PartKind unpaced{QStringLiteral("unpaced"), false, 0};

SimulatorOptions simulatorOptions(const PartKind &kind, int kilobytes)
{
    return {.flashSize = kilobytes * 1024, .pace = kind.paced, .burstSeconds = kind.burstSeconds};
}

enum class Verify { Run, Leave };

// Program, verify (unless left) and read of a random image through the line.
void measureTransfers(QList<BenchRow> &rows, PartLink &line, int kilobytes, const QString &partName, int baud,
                      Verify verify)
{
    // For 8 KB the size is 8192 and the range runs from 0 to 8191, as its end is included.
    const int size = kilobytes * 1024;
    const AddressRange range{0, size - 1};
    const DataBuffer image = randomImage(size);
    const auto row = [&](const QString &operation, const std::function<bool()> &run) {
        // The rate is only noted in the row. The line already runs at the one PartLink was given,
        // so callers must pass the same value to both.
        rows.append({operation, kilobytes, partName, baud, measure(line.link, run)});
    };
    // Program has to come first: verify and read both compare the part with the image written
    // here.
    row(QStringLiteral("program"), [&] {
        return programFlash(line.context, image, range) == OperationResult::Succeeded;
    });
    if (verify == Verify::Run)
        row(QStringLiteral("verify"), [&] {
            return verifyFlash(line.context, image, range) == OperationResult::Succeeded;
        });
    row(QStringLiteral("read"), [&] {
        DataBuffer back;
        // A read that completes with wrong bytes still counts as failed. Only the first size bytes
        // are compared, the part of the buffer that was read.
        return readFlash(line.context, back, range) == OperationResult::Succeeded
            && std::equal(back.bytes.begin(), back.bytes.begin() + size, image.bytes.begin());
    });
}

void runTransfers(QList<BenchRow> &rows, int kilobytes, const PartKind &kind, int baud = ispBaud,
                  Verify verify = Verify::Run)
{
    BenchPart part(simulatorOptions(kind, kilobytes), baud);
    measureTransfers(rows, part.line, kilobytes, kind.name, baud, verify);
}

// How ser2net serves the paced part in each network row.
struct NetworkKind
{
    QString name;
    bool comPortControl;
    bool charDelay;
};

// The paced part's pty served by a real ser2net on a local port, the link
// on its network port.
void runNetworkTransfers(QList<BenchRow> &rows, int kilobytes, const NetworkKind &kind)
{
    // Simulator, server and line are declared in the order they depend on each other, so they are
    // torn down from the line back to the part.
    Simulator simulator(simulatorOptions(paced, kilobytes));
    Ser2NetProcess server({{simulator.portName(), kind.comPortControl, kind.charDelay}});
    if (!server.start()) {
        // Without a server a single row with an empty measurement stands in for the program and
        // read rows, and the remaining kinds still get their turn.
        rows.append({QStringLiteral("program (no ser2net)"), kilobytes, kind.name, ispBaud, {}});
        return;
    }
    PartLink line(server.url(0), ispBaud);
    measureTransfers(rows, line, kilobytes, kind.name, ispBaud, Verify::Leave);
}

void runShortOperations(QList<BenchRow> &rows, int kilobytes, const PartKind &kind)
{
    // A part of its own, since the blank check expects Blank and would fail on one that a transfer
    // had programmed.
    BenchPart part(simulatorOptions(kind, kilobytes), ispBaud);
    rows.append({QStringLiteral("blank check"), kilobytes, kind.name, ispBaud, measure(part.line.link, [&] {
        return blankCheck(part.line.context, {0, kilobytes * 1024 - 1}) == BlankCheckResult::Blank;
    })});
    rows.append({QStringLiteral("protection read"), 0, kind.name, ispBaud, measure(part.line.link, [&] {
        return readProtection(part.line.context, {}).result == OperationResult::Succeeded;
    })});
}

BoardsRow runBoards(int boards, const DataBuffer &image, const AddressRange &range)
{
    std::vector<std::unique_ptr<SimProcess>> parts;
    // Sized in full before the loop, because each job keeps a reference to its own element and
    // growing the list could move them. The sum is taken after the jobs have returned their
    // outcomes.
    QList<double> threadCpu(boards);
    QList<std::function<int()>> jobs;
    for (int i = 0; i < boards; ++i) {
        // The parts run in kelvra-sim processes, so this process's CPU time is the host's alone.
        const auto &part = parts.emplace_back(std::make_unique<SimProcess>(
            QCoreApplication::applicationDirPath() + QStringLiteral("/kelvra-sim"),
            QStringList{QStringLiteral("--part"), QStringLiteral("KX8-A"), QStringLiteral("--pace")}));
        const QString port = part->port();
        double &cpu = threadCpu[i];
        // The port name is captured by value, as it ends with this turn of the loop; the image,
        // range and CPU slot outlive the jobs.
        jobs.append([&image, range, &cpu, port] {
            // A simulator that gave no port fails its board, and with it the whole row.
            if (port.isEmpty())
                return 1;
            // Opened and measured inside the job because the meter reads the CPU time of the
            // thread it runs on.
            PartLink line(port, ispBaud);
            const Measurement measured = measure(line.link, [&] {
                return programFlash(line.context, image, range) == OperationResult::Succeeded
                    && verifyFlash(line.context, image, range) == OperationResult::Succeeded;
            });
            cpu = measured.cpuSeconds;
            return measured.succeeded ? 0 : 1;
        });
    }
    BoardsRow row;
    row.boards = boards;
    // Taken once the simulators have been started, so their launch is not counted, while opening
    // the ports within the jobs is.
    const double processStart = processCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    const QList<BoardOutcome> outcomes = runOnBoardThreads(jobs);
    row.seconds = double(clock.nsecsElapsed()) / 1e9;
    row.processCpu = processCpuSeconds() - processStart;
    row.succeeded = std::all_of(outcomes.begin(), outcomes.end(),
                                [](const BoardOutcome &outcome) { return outcome.status == 0; });
    row.boardThreadsCpu = std::accumulate(threadCpu.begin(), threadCpu.end(), 0.0);
    return row;
}

// Lets the event loop run for the seconds given.
void runEventsFor(double seconds)
{
    // A plain sleep would hold up events for the objects of this thread, the runner among them.
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

WaitingRow runWaiting(const QString &what, int ports, bool partsOff)
{
    constexpr double warmUpSeconds = 1;
    constexpr double measuredSeconds = 10;
    WaitingRow row{what, ports};
    std::vector<std::unique_ptr<SimProcess>> parts;
    ProductionJob job;
    const QList<ChipRecord> known = builtInParts();
    job.part = *std::find_if(known.begin(), known.end(),
                             [](const ChipRecord &part) { return part.Number == QLatin1String("KX8-A"); });
    job.osc = Oscillator{QStringLiteral("11.0592"), 11};
    job.image = std::make_shared<const DataBuffer>();
    job.range = {0, 0xFF};
    job.repeat = true;
    bool ready = true;
    for (int i = 0; i < ports; ++i) {
        if (!partsOff) {
            // The number makes each path different, port0 to port7 for eight ports.
            job.ports.append(QStringLiteral("/nonexistent/kelvra-bench-port%1").arg(i));
            continue;
        }
        const auto &part = parts.emplace_back(std::make_unique<SimProcess>(
            QCoreApplication::applicationDirPath() + QStringLiteral("/kelvra-sim"),
            QStringList{QStringLiteral("--part"), QStringLiteral("KX8-A")}));
        // Stops at the first failure: a process without a port is not sent the command, and later
        // parts are not switched off either, as the row is already lost.
        ready = ready && !part->port().isEmpty() && part->command("off");
        job.ports.append(part->port());
    }
    ProductionRunner runner(job);
    int results = 0;
    QObject::connect(&runner, &ProductionRunner::talliesChanged, &runner, [&results] { ++results; });
    // Returns with seconds still 0, which corePerPort turns into 0 instead of dividing by it.
    if (!ready || runner.prepare().status != 0)
        return row;
    runner.start();
    // The work of starting up falls in this first second and stays out of the CPU figure.
    runEventsFor(warmUpSeconds);
    const double cpuStart = processCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    runEventsFor(measuredSeconds);
    row.seconds = double(clock.nsecsElapsed()) / 1e9;
    // With 0.4 s of CPU over 10 s on 8 ports, corePerPort gives 0.005.
    row.processCpu = processCpuSeconds() - cpuStart;
    QEventLoop loop;
    QObject::connect(&runner, &ProductionRunner::finished, &loop, &QEventLoop::quit);
    runner.requestStop();
    // Waits until the runner has finished, before it and the simulator processes are destroyed on
    // return.
    loop.exec();
    // The count also covers the warm-up and the stopping, so one result at either time fails the
    // row.
    row.succeeded = results == 0;
    return row;
}

} // namespace

QList<WaitingRow> runWaitingBenchmark()
{
    constexpr int ports = 8;
    return {runWaiting(QStringLiteral("no part on the fixture"), ports, true),
            runWaiting(QStringLiteral("port not there yet"), ports, false)};
}

QList<BoardsRow> runBoardsBenchmark()
{
    constexpr int size = 8 * 1024;
    const DataBuffer image = randomImage(size);
    QList<BoardsRow> rows;
    // Every row programs the same image, so the rows differ only in the number of boards.
    for (const int boards : {1, 2, 4, 8})
        rows.append(runBoards(boards, image, {0, size - 1}));
    return rows;
}

// The list must hold at least one size, in ascending order, as first() is used as the smallest and
// last() as the largest. With {2, 8} the faster rates run at 8 KB and the network rows at 2 KB.
QList<BenchRow> runBenchmark(const QList<int> &kilobytes)
{
    QList<BenchRow> rows;
    for (const int size : kilobytes)
        runTransfers(rows, size, paced);
    runShortOperations(rows, kilobytes.last(), paced);
    for (const int baud : fasterRates)
        runTransfers(rows, kilobytes.last(), paced, baud, Verify::Leave);
    for (const NetworkKind &kind : {NetworkKind{QStringLiteral("paced, ser2net raw"), false, false},
                                    NetworkKind{QStringLiteral("paced, ser2net RFC 2217"), true, false},
                                    NetworkKind{QStringLiteral("paced, raw, chardelay"), false, true}})
        runNetworkTransfers(rows, kilobytes.first(), kind);
    runTransfers(rows, kilobytes.first(), pacedInBursts);
    runTransfers(rows, kilobytes.first(), unpaced);
    runShortOperations(rows, kilobytes.first(), unpaced);
    return rows;
}

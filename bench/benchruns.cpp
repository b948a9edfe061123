#include "bench/benchruns.h"

#include "device/blankcheck.h"
#include "device/partinfo.h"
#include "link/deviceoperation.h"
#include "link/programflash.h"
#include "link/readflash.h"
#include "link/seriallink.h"
#include "link/silentfeedback.h"
#include "link/verifyflash.h"
#include "platform/linesettings.h"
#include "platform/serialport.h"
#include "sim/simulator.h"

#include <QRandomGenerator>

#include <functional>

namespace {

// A simulated part of the given size behind a real serial port.
struct BenchPart
{
    explicit BenchPart(const SimulatorOptions &options)
        : simulator(options), link(port),
          context{link, feedback, Oscillator{QStringLiteral("11.0592"), 11}}
    {
        port.setPortName(simulator.portName());
        port.open();
        port.applyLineSettings(ispLineSettings);
    }

    Simulator simulator;
    SerialPort port;
    SerialLink link;
    SilentFeedback feedback;
    DeviceContext context;
};

const double characterSeconds = LineSettings::parse(ispLineSettings)->characterSeconds();

Measurement measure(BenchPart &part, const std::function<bool()> &operation)
{
    ExchangeMeter meter(part.link, characterSeconds);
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

void runTransfers(QList<BenchRow> &rows, int kilobytes, const PartKind &kind)
{
    const int size = kilobytes * 1024;
    const AddressRange range{0, size - 1};
    const DataBuffer image = randomImage(size);
    BenchPart part(simulatorOptions(kind, kilobytes));
    const auto row = [&](const QString &operation, const std::function<bool()> &run) {
        rows.append({operation, kilobytes, kind.name, measure(part, run)});
    };
    row(QStringLiteral("program"), [&] {
        return programFlash(part.context, image, range) == OperationResult::Succeeded;
    });
    row(QStringLiteral("verify"), [&] {
        return verifyFlash(part.context, image, range) == OperationResult::Succeeded;
    });
    row(QStringLiteral("read"), [&] {
        DataBuffer back;
        return readFlash(part.context, back, range) == OperationResult::Succeeded
            && std::equal(back.bytes.begin(), back.bytes.begin() + size, image.bytes.begin());
    });
}

void runShortOperations(QList<BenchRow> &rows, int kilobytes, const PartKind &kind)
{
    BenchPart part(simulatorOptions(kind, kilobytes));
    rows.append({QStringLiteral("blank check"), kilobytes, kind.name, measure(part, [&] {
        return blankCheck(part.context, {0, kilobytes * 1024 - 1}) == BlankCheckResult::Blank;
    })});
    rows.append({QStringLiteral("protection read"), 0, kind.name, measure(part, [&] {
        return readProtection(part.context, {}).result == OperationResult::Succeeded;
    })});
}

} // namespace

QList<BenchRow> runBenchmark(const QList<int> &kilobytes)
{
    QList<BenchRow> rows;
    for (const int size : kilobytes)
        runTransfers(rows, size, paced);
    runShortOperations(rows, kilobytes.last(), paced);
    runTransfers(rows, kilobytes.first(), pacedInBursts);
    runTransfers(rows, kilobytes.first(), unpaced);
    runShortOperations(rows, kilobytes.first(), unpaced);
    return rows;
}

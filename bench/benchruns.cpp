#include "bench/benchruns.h"

#include "device/blankcheck.h"
#include "device/partinfo.h"
#include "link/deviceoperation.h"
#include "link/feedback.h"
#include "link/programflash.h"
#include "link/readflash.h"
#include "link/seriallink.h"
#include "link/verifyflash.h"
#include "platform/serialport.h"
#include "sim/simulator.h"

#include <QRandomGenerator>

#include <functional>

namespace {

// The benchmark measures; nobody reads the status line.
class SilentFeedback : public Feedback
{
public:
    void status(const QString &) override {}
    void beep() override {}
    void notice(const QString &, const QString &, Icon) override {}
    bool confirm(const QString &, const QString &) override { return false; }
};

// A simulated part of the given size behind a real serial port.
struct BenchPart
{
    BenchPart(const SimulatorOptions &options, int baud)
        : simulator(options), link(port),
          context{link, feedback, Oscillator{QStringLiteral("11.0592"), 11}}
    {
        port.setPortName(simulator.portName());
        port.open();
        port.applyLineSettings(ispLineSettingsAt(baud));
    }

    Simulator simulator;
    SerialPort port;
    SerialLink link;
    SilentFeedback feedback;
    DeviceContext context;
};

const int ispBaud = ispBaudRate();
// The faster rates an 11.0592 MHz board times exactly.
const QList<int> fasterRates = {57600, 115200};

Measurement measure(BenchPart &part, const std::function<bool()> &operation)
{
    ExchangeMeter meter(part.link, part.port.characterSeconds());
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

void runTransfers(QList<BenchRow> &rows, int kilobytes, const PartKind &kind, int baud = ispBaud,
                  Verify verify = Verify::Run)
{
    const int size = kilobytes * 1024;
    const AddressRange range{0, size - 1};
    const DataBuffer image = randomImage(size);
    BenchPart part(simulatorOptions(kind, kilobytes), baud);
    const auto row = [&](const QString &operation, const std::function<bool()> &run) {
        rows.append({operation, kilobytes, kind.name, baud, measure(part, run)});
    };
    row(QStringLiteral("program"), [&] {
        return programFlash(part.context, image, range) == OperationResult::Succeeded;
    });
    if (verify == Verify::Run)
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
    BenchPart part(simulatorOptions(kind, kilobytes), ispBaud);
    rows.append({QStringLiteral("blank check"), kilobytes, kind.name, ispBaud, measure(part, [&] {
        return blankCheck(part.context, {0, kilobytes * 1024 - 1}) == BlankCheckResult::Blank;
    })});
    rows.append({QStringLiteral("protection read"), 0, kind.name, ispBaud, measure(part, [&] {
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
    for (const int baud : fasterRates)
        runTransfers(rows, kilobytes.last(), paced, baud, Verify::Leave);
    runTransfers(rows, kilobytes.first(), pacedInBursts);
    runTransfers(rows, kilobytes.first(), unpaced);
    runShortOperations(rows, kilobytes.first(), unpaced);
    return rows;
}

// Times program + verify of 8 KB and 64 KB against the simulated part pacing
// every character at 19200 baud, next to the time the characters alone take
// on the line (10 bits each: 1920 characters a second), and the time the
// host itself held the line up: from the last character of one answer to the
// next command it wrote.

#include "link/programflash.h"
#include "link/seriallink.h"
#include "link/verifyflash.h"
#include "tests/support/simulatedpart.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

namespace {

constexpr double charactersPerSecond = 19200 / 10.0;

struct Measured
{
    bool succeeded = false;
    double seconds = 0;
    double hostSeconds = 0;
    qint64 sent = 0;
    qint64 received = 0;

    // The busier direction sets the pace; the other runs alongside it.
    double lineSeconds() const { return std::max(sent, received) / charactersPerSecond; }
};

template<typename Operation>
Measured measure(SimulatedPart &part, Operation operation)
{
    Measured m;
    QElapsedTimer clock;
    double lastReceived = -1;
    part.link.setTrace([&](const QString &direction, const QString &text) {
        const double now = clock.nsecsElapsed() / 1e9;
        if (direction == QLatin1String("<")) {
            m.received += text.size();
            lastReceived = now;
        } else {
            m.sent += text.size();
            if (lastReceived >= 0)
                m.hostSeconds += now - lastReceived;
            lastReceived = -1;
        }
    });
    clock.start();
    m.succeeded = operation() == OperationResult::Succeeded;
    m.seconds = clock.nsecsElapsed() / 1e9;
    part.link.setTrace({});
    return m;
}

void report(QTextStream &out, const QString &what, const Measured &m)
{
    out << QStringLiteral("  %1 %2 s  line time %3 s (%4 %)  host turnaround %5 s  "
                          "characters out %6, in %7%8\n")
               .arg(what, -7)
               .arg(m.seconds, 6, 'f', 1)
               .arg(m.lineSeconds(), 6, 'f', 1)
               .arg(100.0 * m.lineSeconds() / m.seconds, 0, 'f', 0)
               .arg(m.hostSeconds, 0, 'f', 2)
               .arg(m.sent)
               .arg(m.received)
               .arg(m.succeeded ? QString() : QStringLiteral("  FAILED"));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "Program + verify against the part paced at 19200 baud\n";

    for (const int size : {8 * 1024, 64 * 1024}) {
        SimulatorOptions options;
        options.pace = true;
        SimulatedPart part(options);
        DataBuffer buffer;
        for (int address = 0; address < size; ++address)
            buffer[address] = quint8(QRandomGenerator::global()->bounded(256));
        const AddressRange range{0, size - 1};

        const Measured program =
            measure(part, [&] { return programFlash(part.context, buffer, range); });
        const Measured verify =
            measure(part, [&] { return verifyFlash(part.context, buffer, range); });
        out << size / 1024 << " KB:\n";
        report(out, QStringLiteral("program"), program);
        report(out, QStringLiteral("verify"), verify);
        out << QStringLiteral("  both    %1 s  line time %2 s\n")
                   .arg(program.seconds + verify.seconds, 6, 'f', 1)
                   .arg(program.lineSeconds() + verify.lineSeconds(), 6, 'f', 1);
        out.flush();
    }
    return 0;
}

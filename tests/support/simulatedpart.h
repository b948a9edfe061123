#pragma once

#include "operations/deviceoperation.h"
#include "protocol/seriallink.h"
#include "sim/simulator.h"
#include "tests/support/recordingfeedback.h"
#include "transport/serialport.h"

// A simulated part on its pty, opened through the real serial port, with a
// recording feedback and a 20 MHz oscillator.
struct SimulatedPart
{
    explicit SimulatedPart(const SimulatorOptions &options = {}, Clock &clock = systemClock())
        : simulator(options), link(port, clock),
          context{link, feedback, Oscillator{QStringLiteral("20"), 20}}
    {
        port.setPortName(simulator.portName());
        port.open();
        port.applyLineSettings(ispLineSettings);
    }

    // Makes the part answer "X" to the nth command after InitDevice (counted
    // from 1), or echo it and then stay silent; the part counts the timing
    // record as its first.
    void failCommand(int n) { simulator.setFaults({QStringLiteral("fail-at=%1").arg(n + 1)}); }
    void muteCommand(int n) { simulator.setFaults({QStringLiteral("mute-at=%1").arg(n + 1)}); }

    // The commands the part received after InitDevice's timing record.
    QStringList commandsAfterInit() const
    {
        const QStringList received = simulator.receivedCommands();
        for (qsizetype i = received.size() - 1; i >= 0; --i) {
            if (received[i].mid(7, 2) == QLatin1String("02"))
                return received.mid(i + 1);
        }
        return {};
    }

    Simulator simulator;
    SerialPort port;
    SerialLink link;
    RecordingFeedback feedback;
    DeviceContext context;
};

#pragma once

#include "platform/clock.h"
#include "platform/serialport.h"

#include <QString>

#include <functional>

// The boot loader's line: 19200 baud, no parity, 8 data bits, 1 stop bit.
inline const QString ispLineSettings = QStringLiteral("19200,n,8,1");
// The same line at another rate. The boot loader measures the rate from the
// "U" it is sent, so any rate its oscillator can time serves.
QString ispLineSettingsAt(int baud);

// The one link to the part: the port, the read time-out and the abort flag,
// shared by every window and operation.
class SerialLink
{
public:
    explicit SerialLink(SerialPort &port, Clock &clock = systemClock());

    // Seconds every ReadPort waits; 1 except while a slow command is pending.
    int CommTimeOut = 1;
    // Set by Esc in the erase window; the pending (or next) read gives up.
    bool AbortRequest = false;

    SerialPort &port() { return m_port; }

    // Waits for Count characters (at least one when Count is 0, then takes all
    // that are waiting). Empty text on time-out or abort; what arrived stays queued.
    QString ReadPort(int Count);
    // Waits until the part has sent nothing for some character times: the
    // rest of an answer that trickles in, or of a transfer the host gave up.
    void waitForQuietLine();
    // Empties the receive side.
    void ClearBuffer();
    // Sends text as it stands (no terminator is added).
    void write(const QString &text);

    // Called with every text sent (">") and every read that returned text ("<").
    using Trace = std::function<void(const QString &direction, const QString &text)>;
    void setTrace(Trace trace) { m_trace = std::move(trace); }

private:
    // Rests through the line time of all but the last of `missing` characters
    // without waking for each; false when that is too short to be worth it.
    bool restWhileArriving(int missing, double secondsLeft);

    SerialPort &m_port;
    Clock &m_clock;
    Trace m_trace;
};

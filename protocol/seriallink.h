#pragma once

#include "runtime/systemclock.h"
#include "transport/port.h"

#include <QString>

#include <functional>

// The boot loader's line: 19200 baud, no parity, 8 data bits, 1 stop bit.
inline const QString ispLineSettings = QStringLiteral("19200,n,8,1");
// Its rate.
int ispBaudRate();
// The same line at another rate. The boot loader measures the rate from the
// "U" it is sent, so any rate its oscillator can time serves.
QString ispLineSettingsAt(int baud);

// The one link to the part: the port, the read time-out and the abort flag,
// shared by every window and operation.
class SerialLink
{
public:
    explicit SerialLink(Port &port, Clock &clock = systemClock());

    // Seconds every ReadPort waits; 1 except while a slow command is pending.
    // A network port's delivery allowance comes on top.
    int CommTimeOut = 1;
    // Set by Esc in the erase window (and Ctrl-C on the command line): the
    // pending or next read gives up, and so does every read after it until
    // the operation ends, so that an interruption is never lost in a read
    // whose answer is ignored; an AbortHold holds it back meanwhile. The end
    // of every device operation clears it.
    bool AbortRequest = false;
    // What is being finished while an AbortHold lives; empty otherwise.
    const QString &abortsHeldFor() const { return m_abortsHeldFor; }

    Port &port() { return m_port; }

    // Waits for Count characters (at least one when Count is 0, then takes all
    // that are waiting). Empty text on time-out or abort; what arrived stays queued.
    // The LF of a line end whose CR the read before took is that answer's,
    // however late it comes: it is dropped, not counted as this answer's first.
    QString ReadPort(int Count);
    // Whether the last ReadPort gave up because nothing came in time (not for
    // an abort): the part, or the server or line before it, fell silent.
    bool lastReadTimedOut() const { return m_lastReadTimedOut; }
    // Takes what has arrived, without waiting; nothing once an abort is due,
    // as ReadPort.
    QString takeArrived();
    // Waits until a part that may still be talking (the rest of a transfer
    // the host gave up) has stopped: the line has rested for 50 ms, longer
    // than a USB adapter holds characters back, and at most CommTimeOut
    // seconds in all. What arrived meanwhile stays queued.
    void letLineGoQuiet();
    // Empties the receive side.
    void ClearBuffer();
    // Sends text as it stands (no terminator is added).
    void write(const QString &text);

    // Called with every text sent (">") and every read that returned text ("<").
    using Trace = std::function<void(const QString &direction, const QString &text)>;
    void setTrace(Trace trace) { m_trace = std::move(trace); }

private:
    friend class AbortHold;

    // An abort that the pending read is to take now: one that no hold keeps back.
    bool abortDue() const { return AbortRequest && m_abortsHeldFor.isEmpty(); }
    // Returns once nothing has arrived for quietSeconds, or after CommTimeOut.
    void waitForQuietLine(double quietSeconds);
    // Rests through the line time of all but the last of `missing` characters
    // without waking for each. Returns how many characters the line carries
    // in that time; 0 when it is too short to be worth a rest.
    int restWhileArriving(int missing, double secondsLeft);
    // Drops the late LF of the line end the last read took the CR of, once
    // the next character is in; see ReadPort.
    void dropLateLineFeed();
    // Reads up to length characters (all that are waiting for 0), and traces them.
    QString readArrived(int length);

    Port &m_port;
    Clock &m_clock;
    Trace m_trace;
    QString m_abortsHeldFor;
    // The last character read was a CR: an LF may still follow it.
    bool m_lineFeedDue = false;
    bool m_lastReadTimedOut = false;
};

// Steps that must not be cut short, such as the erase and reprogramming of the
// status byte and boot vector: while the hold lives, AbortRequest waits and the
// reads go on; the first read after the hold gives up instead. `what` tells
// whoever asks to stop meanwhile what is being finished.
class AbortHold
{
public:
    AbortHold(SerialLink &link, const QString &what) : m_link(link) { m_link.m_abortsHeldFor = what; }
    ~AbortHold() { m_link.m_abortsHeldFor.clear(); }
    AbortHold(const AbortHold &) = delete;
    AbortHold &operator=(const AbortHold &) = delete;

private:
    SerialLink &m_link;
};

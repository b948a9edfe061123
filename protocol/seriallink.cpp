#include "protocol/seriallink.h"

#include "transport/linesettings.h"

#include <algorithm>
#include <cmath>
#include <optional>

int ispBaudRate()
{
    return LineSettings::parse(ispLineSettings)->baud;
}

QString ispLineSettingsAt(int baud)
{
    LineSettings line = *LineSettings::parse(ispLineSettings);
    line.baud = baud;
    return line.text();
}

SerialLink::SerialLink(Port &port, Clock &clock) : m_port(port), m_clock(clock) {}

QString SerialLink::ReadPort(int Count)
{
    const int needed = std::max(Count, 1);
    // The start instant is taken to the whole second, so a limit of n seconds
    // lies between n - 0.5 and n + 0.5 seconds.
    const double start = std::round(m_clock.seconds());
    // A network port's allowance for resent segments extends the limit; it
    // is asked for only once the limit has passed, as it costs a system call.
    std::optional<double> allowance;
    letEventsRun();
    int heldBackAt = -1; // the count at which arrivals were found held back
    m_lastReadTimedOut = false;
    for (;;) {
        if (abortDue())
            return {};
        dropLateLineFeed();
        // What has arrived is taken even when the wait ran late: a modal box
        // opened meanwhile holds this loop up, not the part.
        const int waiting = m_port.bytesWaiting();
        if (waiting >= needed)
            break;
        const double elapsed = m_clock.seconds() - start;
        if (elapsed >= CommTimeOut && !allowance)
            allowance = m_port.deliveryAllowance();
        const double left = CommTimeOut + allowance.value_or(0) - elapsed;
        if (left <= 0) {
            m_lastReadTimedOut = true;
            return {};
        }
        // Until the first character is in, the answer's pace is unknown: a
        // part (or a pty) may deliver it all at once. A rest that brought less
        // than the line carried meanwhile (one character's slack for where
        // the rest began) tells that characters are held back: by an adapter's
        // latency timer, a part that paused, or a network server waiting for
        // its segments to be acknowledged, which they are as they are read.
        // The next to arrive ends the wait.
        if (waiting > 0 && waiting != heldBackAt) {
            if (const int carried = restWhileArriving(needed - waiting, left)) {
                if (const int nowWaiting = m_port.bytesWaiting(); nowWaiting - waiting < carried - 1)
                    heldBackAt = nowWaiting;
                continue;
            }
        }
        m_clock.waitForEvents(left);
    }
    // On a real line an answer trickles in a character at a time: it is whole
    // once the line has been quiet for some character times, as a UART's
    // receive time-out judges it.
    constexpr int quietCharacters = 20;
    if (Count == 0)
        waitForQuietLine(quietCharacters * m_port.characterSeconds());
    return readArrived(Count);
}

void SerialLink::dropLateLineFeed()
{
    // A line end can be split: a USB adapter's latency timer, or a TCP
    // segment that comes late, may hold its LF back past the quiet time that
    // ended the answer, and past the next command. Taken for the next echo's
    // first character, it would fail that command.
    if (!m_lineFeedDue || m_port.bytesWaiting() == 0)
        return;
    m_lineFeedDue = false;
    if (m_port.firstWaiting() == '\n')
        readArrived(1);
}

QString SerialLink::readArrived(int length)
{
    m_port.setReadLength(length);
    const QString text = QString::fromLatin1(m_port.read());
    if (text.isEmpty())
        return text;
    m_lineFeedDue = text.endsWith(QLatin1Char('\r'));
    if (m_trace)
        m_trace(QStringLiteral("<"), text);
    return text;
}

int SerialLink::restWhileArriving(int missing, double secondsLeft)
{
    // The characters still missing arrive one per character time. Waking for
    // each would cost a wake-up per character; resting through all but the
    // last lets that one end the wait the moment it comes. A rest is kept
    // short, so a hang-up or an abort is still seen promptly.
    constexpr double longestRest = 0.025;
    const double characterSeconds = m_port.characterSeconds();
    const double rest = std::min({(missing - 1) * characterSeconds, longestRest, secondsLeft});
    if (rest < 2 * characterSeconds || rest <= 0)
        return 0;
    const double restUntil = m_clock.seconds() + rest;
    m_port.setReadNotification(false);
    // Timers, keys and Esc still run; only the port's wake-ups wait. What is
    // left below a microsecond is not worth a wake-up of its own.
    constexpr double shortestWait = 1e-6;
    for (double left = rest; left >= shortestWait && !abortDue(); left = restUntil - m_clock.seconds())
        m_clock.waitForEvents(left);
    m_port.setReadNotification(true);
    // What arrived meanwhile is taken into the port's buffer before it is counted.
    letEventsRun();
    return int(rest / characterSeconds);
}

QString SerialLink::takeArrived()
{
    if (abortDue())
        return {};
    letEventsRun();
    dropLateLineFeed();
    return readArrived(0);
}

void SerialLink::letLineGoQuiet()
{
    // A USB adapter passes on what it received every 16 ms or so; a rest of
    // three such times is the part's, not the adapter's.
    waitForQuietLine(0.05);
}

void SerialLink::waitForQuietLine(double quietSeconds)
{
    // CommTimeOut bounds a line that never rests.
    qint64 waiting = m_port.bytesWaiting();
    const double start = m_clock.seconds();
    double quietSince = start;
    for (;;) {
        const double now = m_clock.seconds();
        if (now - quietSince >= quietSeconds || now - start >= CommTimeOut)
            return;
        m_clock.waitForEvents(quietSeconds - (now - quietSince));
        const qint64 arrived = m_port.bytesWaiting();
        if (arrived != waiting) {
            waiting = arrived;
            quietSince = m_clock.seconds();
        }
    }
}

void SerialLink::ClearBuffer()
{
    m_port.discard();
    m_port.setReadLength(0);
    while (m_port.isOpen() && m_port.bytesWaiting() > 0) {
        letEventsRun();
        m_port.read();
    }
}

void SerialLink::write(const QString &text)
{
    if (m_trace)
        m_trace(QStringLiteral(">"), text);
    m_port.write(text.toLatin1());
}

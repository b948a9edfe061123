#include "link/seriallink.h"

#include <cmath>

SerialLink::SerialLink(Port &port, Clock &clock) : m_port(port), m_clock(clock) {}

QString SerialLink::ReadPort(int Count)
{
    m_port.setReadLength(Count);
    const int needed = std::max(Count, 1);
    // The start instant is taken to the whole second, so a limit of n seconds
    // lies between n - 0.5 and n + 0.5 seconds.
    const double start = std::round(m_clock.seconds());
    letEventsRun();
    for (;;) {
        if (AbortRequest) {
            AbortRequest = false;
            return {};
        }
        // What has arrived is taken even when the wait ran late: a modal box
        // opened meanwhile holds this loop up, not the part.
        if (m_port.bytesWaiting() >= needed)
            break;
        const double elapsed = m_clock.seconds() - start;
        if (elapsed >= CommTimeOut)
            return {};
        m_clock.waitForEvents(CommTimeOut - elapsed);
    }
    if (Count == 0)
        waitForQuietLine();
    const QString text = QString::fromLatin1(m_port.read());
    if (m_trace)
        m_trace(QStringLiteral("<"), text);
    return text;
}

void SerialLink::waitForQuietLine()
{
    // On a real line an answer trickles in a character at a time: it is whole
    // once the line has been quiet for a few character times, as a UART's
    // receive time-out judges it. CommTimeOut bounds a line that never rests.
    constexpr double quietSeconds = 0.01; // about 20 characters at 19200 baud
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

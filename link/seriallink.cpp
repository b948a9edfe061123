#include "link/seriallink.h"

#include <QElapsedTimer>

#include <cmath>

SerialLink::SerialLink(SerialPort &port, Clock &clock) : m_port(port), m_clock(clock) {}

QString SerialLink::ReadPort(int Count)
{
    m_port.setReadLength(Count);
    const int needed = std::max(Count, 1);
    // The start instant is taken to the whole second, so a limit of n seconds
    // lies between n - 0.5 and n + 0.5 seconds.
    const double start = std::round(m_clock.seconds());
    letEventsRun();
    for (;;) {
        const double elapsed = m_clock.seconds() - start;
        if (elapsed >= CommTimeOut)
            return {};
        if (AbortRequest) {
            AbortRequest = false;
            return {};
        }
        if (m_port.bytesWaiting() >= needed)
            break;
        m_clock.waitForEvents(CommTimeOut - elapsed);
    }
    if (Count == 0)
        waitForQuietLine(start);
    const QString text = QString::fromLatin1(m_port.read());
    if (m_trace)
        m_trace(QStringLiteral("<"), text);
    return text;
}

void SerialLink::waitForQuietLine(double start)
{
    // Four character times at 19200 baud, as a UART's receive time-out
    // counts; measured in real time because it is the line's own pace.
    constexpr qint64 quietNanoseconds = 4 * 10 * 1'000'000'000LL / 19200;
    QElapsedTimer quiet;
    quiet.start();
    int waiting = m_port.bytesWaiting();
    while (quiet.nsecsElapsed() < quietNanoseconds && m_clock.seconds() - start < CommTimeOut) {
        systemClock().waitForEvents((quietNanoseconds - quiet.nsecsElapsed()) / 1e9);
        const int now = m_port.bytesWaiting();
        if (now != waiting) {
            waiting = now;
            quiet.restart();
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

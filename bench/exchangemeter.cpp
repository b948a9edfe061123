/*
 * Measures one operation by the traffic on its link, the clock and the thread's CPU time. The
 * constructor hooks the link's trace, which adds up characters and turnarounds while the operation
 * runs; finish takes the difference from the starting usage, and the destructor unhooks the trace.
 * Constructor and finish must run on the same thread.
 */
#include "bench/exchangemeter.h"

#include "protocol/seriallink.h"

#include <algorithm>

namespace {

rusage threadUsage()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage;
}

double seconds(const timeval &time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

} // namespace

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

ExchangeMeter::ExchangeMeter(SerialLink &link, double characterSeconds)
    : m_link(link), m_characterSeconds(characterSeconds)
{
    m_link.setTrace([this](const QString &direction, const QString &text) {
        const qint64 now = m_clock.nsecsElapsed();
        if (direction == QLatin1String("<")) {
            m_received += text.size();
            m_answerTakenAt = now;
            return;
        }
        m_sent += text.size();
        ++m_commands;
        // The first command, or one sent with no answer since the last, adds no turnaround.
        if (m_answerTakenAt >= 0)
            m_turnarounds.append(now - m_answerTakenAt);
        m_answerTakenAt = -1;
    });
    m_startUsage = threadUsage();
    m_clock.start();
}

ExchangeMeter::~ExchangeMeter()
{
    m_link.setTrace({});
}

Measurement ExchangeMeter::finish(bool succeeded)
{
    const double elapsed = m_clock.nsecsElapsed() / 1e9;
    const rusage usage = threadUsage();
    Measurement m;
    m.succeeded = succeeded;
    m.seconds = elapsed;
    m.sent = m_sent;
    m.received = m_received;
    m.commands = m_commands;
    // With 100 sent, 180 received and 10 commands this is 190 character times.
    m.lineSeconds = double(std::max(m_sent, m_received) + m_commands) * m_characterSeconds;
    m.systemSeconds = seconds(usage.ru_stime) - seconds(m_startUsage.ru_stime);
    m.cpuSeconds = seconds(usage.ru_utime) - seconds(m_startUsage.ru_utime) + m.systemSeconds;
    m.wakeUps = (usage.ru_nvcsw - m_startUsage.ru_nvcsw) + (usage.ru_nivcsw - m_startUsage.ru_nivcsw);
    m.exchanges = m_turnarounds.size();
    if (!m_turnarounds.isEmpty()) {
        QList<qint64> sorted = m_turnarounds;
        std::sort(sorted.begin(), sorted.end());
        // An even count takes the upper middle value: the third of four.
        m.medianTurnaround = sorted.at(sorted.size() / 2) / 1e9;
        m.worstTurnaround = sorted.last() / 1e9;
    }
    return m;
}

#pragma once

#include "runtime/systemclock.h"
#include "transport/port.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

// A line on a virtual clock, for the timing of the link's waits: characters
// arrive at the moments the test sets, and a wait ends at its deadline or,
// while the port's wake-ups are on, when the next character arrives. Those
// that arrive while the wake-ups are off are counted once they are on again,
// as a serial port's driver keeps them meanwhile. Time counts whole
// nanoseconds, so that a character due at the end of a wait is there.
// The line may also stand for a network server that holds characters back
// once some it sent are unacknowledged, as ser2net does over TCP.
class VirtualLine final : public Port, public Clock
{
public:
    explicit VirtualLine(double characterSeconds) : m_characterSeconds(characterSeconds) {}

    // The text's characters one per character time, the first ending at `from` + one.
    void trickle(double from, const QByteArray &text)
    {
        for (qsizetype i = 0; i < text.size(); ++i)
            arrive(from + double(i + 1) * m_characterSeconds, text.at(i));
    }
    // The whole text at one moment, as an adapter hands on what it held back.
    void burst(double at, const QByteArray &text)
    {
        for (const char character : text)
            arrive(at, character);
    }
    // From now on the sender sends a character per segment and keeps at most
    // `segments` unacknowledged. The port acknowledges the characters as it
    // takes them in, and those held back follow a microsecond later.
    void holdBackBeyond(int segments)
    {
        m_window = segments;
        release();
    }
    // The port's deliveryAllowance(), as a network port's.
    double allowance = 0;
    // When the last character set so far arrives.
    double lastArrival() const { return seconds(m_lastArrival); }
    // How often the host slept.
    int waits = 0;

    bool isOpen() const override { return true; }
    double characterSeconds() const override { return m_characterSeconds; }
    double deliveryAllowance() override { return allowance; }
    void write(const QByteArray &) override {}
    int bytesWaiting() override
    {
        const int counted = int(std::count_if(m_arrivals.begin(), m_arrivals.end(),
                                              [this](const Arrival &arrival) { return arrival.time <= countedUntil(); }));
        if (m_notifying && counted > m_acknowledged) {
            m_acknowledged = counted;
            release();
        }
        return counted;
    }
    char firstWaiting() override { return m_arrivals.front().character; }
    void discard() override
    {
        m_arrivals.clear();
        m_acknowledged = 0;
    }
    void setReadLength(int length) override { m_readLength = length; }
    QByteArray read() override
    {
        QByteArray text;
        while (!m_arrivals.empty() && m_arrivals.front().time <= countedUntil()
               && (m_readLength == 0 || text.size() < m_readLength)) {
            text += m_arrivals.front().character;
            m_arrivals.pop_front();
            m_acknowledged = std::max(0, m_acknowledged - 1);
        }
        return text;
    }
    void setReadNotification(bool enabled) override
    {
        if (m_notifying && !enabled)
            m_quietSince = m_now;
        m_notifying = enabled;
    }

    double seconds() const override { return seconds(m_now); }
    void waitForEvents(double maxSeconds) override
    {
        ++waits;
        qint64 until = m_now + std::max<qint64>(1, std::llround(maxSeconds * 1e9));
        const auto next = std::find_if(m_arrivals.begin(), m_arrivals.end(),
                                       [this](const Arrival &arrival) { return arrival.time > m_now; });
        if (m_notifying && next != m_arrivals.end())
            until = std::min(until, next->time);
        m_now = until;
    }

private:
    struct Arrival
    {
        qint64 time; // when it reaches the port; never while the sender holds it
        char character;
        qint64 due; // when the sender has it
    };
    static constexpr qint64 never = std::numeric_limits<qint64>::max();
    static double seconds(qint64 nanoseconds) { return double(nanoseconds) / 1e9; }
    void arrive(double at, char character)
    {
        const qint64 due = std::llround(at * 1e9);
        m_arrivals.push_back({due, character, due});
        m_lastArrival = std::max(m_lastArrival, due);
        release();
    }
    // Everything that has reached the port so far is acknowledged: what the
    // sender held back goes out at once, as one segment, and what comes later
    // is sent as it comes until the window is full again.
    void release()
    {
        if (m_window == 0)
            return;
        int segments = 0;
        bool burst = false;
        for (Arrival &arrival : m_arrivals) {
            if (arrival.time <= m_now)
                continue;
            if (arrival.due <= m_now) {
                arrival.time = m_now + 1000;
                segments += burst ? 0 : 1;
                burst = true;
            } else {
                arrival.time = segments < m_window ? arrival.due : never;
                segments += 1;
            }
            if (arrival.time != never)
                m_lastArrival = std::max(m_lastArrival, arrival.time);
        }
    }
    qint64 countedUntil() const { return m_notifying ? m_now : m_quietSince; }

    const double m_characterSeconds;
    std::deque<Arrival> m_arrivals;
    int m_readLength = 0;
    int m_window = 0; // 0: nothing is held back
    int m_acknowledged = 0; // of the characters still in m_arrivals
    bool m_notifying = true;
    qint64 m_now = 0;
    qint64 m_quietSince = 0;
    qint64 m_lastArrival = 0;
};

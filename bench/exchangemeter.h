#pragma once

#include <QElapsedTimer>
#include <QList>

#include <sys/resource.h>

class SerialLink;

// What one operation cost: measured time, the characters that crossed the
// line, the calling thread's CPU time and wake-ups, and the host's turnarounds.
struct Measurement
{
    bool succeeded = false;
    double seconds = 0;
    qint64 sent = 0;
    qint64 received = 0;
    qint64 commands = 0;     // texts sent, each one awaiting its answer
    double lineSeconds = 0;  // what the characters alone need on the line, echo lag included
    double cpuSeconds = 0;   // user + system time of the thread that ran the operation
    double systemSeconds = 0; // the system (kernel) part of it
    qint64 wakeUps = 0;      // its context switches: each is a sleep ended or a preemption
    qint64 exchanges = 0;    // commands sent after an answer
    double medianTurnaround = 0; // seconds from an answer taken to the next command sent
    double worstTurnaround = 0;

    double lineRatio() const { return lineSeconds > 0 ? seconds / lineSeconds : 0; }
    double coreShare() const { return seconds > 0 ? cpuSeconds / seconds : 0; }
    double wakeUpsPerSecond() const { return seconds > 0 ? wakeUps / seconds : 0; }
};

// User + system time of the whole process so far, every thread included.
double processCpuSeconds();

// Counts what crosses the link while it lives, through the link's trace.
// The line time is set by the busier direction: the part echoes each
// character as it arrives, so the two directions run alongside each other,
// the echo one character behind. Each command therefore takes one character
// time more than its busier direction carries: the part cannot echo the
// first character before its stop bit is in.
class ExchangeMeter
{
public:
    ExchangeMeter(SerialLink &link, double characterSeconds);
    ~ExchangeMeter();
    ExchangeMeter(const ExchangeMeter &) = delete;
    ExchangeMeter &operator=(const ExchangeMeter &) = delete;

    Measurement finish(bool succeeded);

private:
    SerialLink &m_link;
    const double m_characterSeconds;
    QElapsedTimer m_clock;
    rusage m_startUsage{};
    qint64 m_sent = 0;
    qint64 m_received = 0;
    qint64 m_commands = 0;
    qint64 m_answerTakenAt = -1; // nanoseconds on m_clock; -1 until an answer was taken
    QList<qint64> m_turnarounds;
};

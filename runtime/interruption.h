#pragma once

#include <QList>
#include <QObject>

#include <csignal>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP, caught while it lives: kelvra-cli (or the
// station) is asked to stop rather than killed, so the operation under way
// ends through its own way out and the port and its lock are released. The handler only notes the
// signal and writes a byte to a pipe; the event loop that every wait runs in
// announces it, and later signals are left to whoever listens. Only when the
// event loop never took the first one (a read blocked outside it) does a
// second signal end the program at once. A signal that the caller ignores
// (nohup, a background job) stays ignored.
class Interruption : public QObject
{
    Q_OBJECT

public:
    Interruption();
    ~Interruption() override;

    // The first signal caught, 0 while none was.
    int signalNumber() const;
    // 128 and the number of the first signal, as a shell reports a program
    // that the signal ended: 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP.
    int exitStatus() const;

Q_SIGNALS:
    // From the event loop, each time signals have arrived.
    void caught();

private:
    struct Handled
    {
        int number;
        struct sigaction previous;
    };

    QSocketNotifier *m_notifier = nullptr;
    QList<Handled> m_handled;
};

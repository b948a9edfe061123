#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <limits>
#include <mutex>
#include <thread>

class BootLoader;

// Serves a boot loader on a fresh pseudo-terminal from its own thread: what
// the host writes goes to the boot loader, its replies go back. At pace each
// direction carries one character per character time of the line settings
// the host set on the pty, read again as each character starts.
// Everything it does to the boot loader happens under `lock`.
class PtyServer
{
public:
    // burstSeconds above 0 holds the output back and hands it over every
    // burstSeconds, as a USB adapter's latency timer does.
    PtyServer(BootLoader &bootLoader, std::mutex &lock, bool pace, double burstSeconds = 0);
    ~PtyServer(); // stops the thread and closes the pty
    PtyServer(const PtyServer &) = delete;
    PtyServer &operator=(const PtyServer &) = delete;

    QString portName() const { return m_portName; }
    // True once the boot loader's hang-up has closed the pty (read under the lock).
    bool hungUp() const { return m_hungUp; }

private:
    static constexpr double never = std::numeric_limits<double>::infinity();

    void openPty();
    void closePty();
    void closeWakePipe();
    // Takes the rate and framing the host has set on its side of the pty.
    void readHostLine();
    void serve();
    // One turn of the line at `now`; returns when the next turn is due.
    double turn(double now);
    void receivePaced(double now);
    void sendPaced(double now);
    void hangUpWhenDone(double now);
    void writeOut(double now);
    // Whether output is held back for the adapter's timer at `now`.
    bool holdingBurst(double now) const { return m_burstSeconds > 0 && now < m_burstDueAt; }
    void waitUntil(double wakeAt, double now);

    BootLoader &m_bootLoader;
    std::mutex &m_lock;
    const bool m_pace;
    const double m_burstSeconds;
    double m_burstDueAt = never; // when the output held back goes out
    int m_master = -1;
    // Held open so that the host closing and reopening its side never hangs up the master.
    int m_slave = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    QString m_portName;
    bool m_hungUp = false;

    int m_lineBaud = 0;           // the host's rate as last read; 0 for one without a name
    double m_characterTime = 0;   // one character at the host's last named rate

    bool m_receiving = false; // a character is on its way in
    char m_incoming = 0;
    int m_incomingBaud = 0;   // the rate it is sent at
    double m_receivedAt = 0;  // when its stop bit ends
    bool m_sending = false;   // a character is on its way out
    char m_outgoing = 0;
    double m_sentAt = 0;
    QByteArray m_unwritten;   // sent, not yet taken by the pty
    double m_hangUpAt = never;

    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

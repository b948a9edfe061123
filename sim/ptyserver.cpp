#include "sim/ptyserver.h"

#include "base/kelvraerror.h"
#include "protocol/seriallink.h"
#include "sim/bootloader.h"
#include "sim/ptyline.h"
#include "transport/linesettings.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <initializer_list>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// A hang-up waits this long after the last answer, so the host has read it
// before its side of the line goes away.
constexpr double hangUpDelay = 0.1;

KelvraError systemError(const char *what)
{
    return KelvraError(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno))));
}

// Closes the descriptors that are open and marks them all closed.
void closeAll(std::initializer_list<int *> fds)
{
    for (int *fd : fds) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

double secondsSince(std::chrono::steady_clock::time_point origin)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count();
}

} // namespace

PtyServer::PtyServer(BootLoader &bootLoader, std::mutex &lock, bool pace, double burstSeconds)
    : m_bootLoader(bootLoader), m_lock(lock), m_pace(pace), m_burstSeconds(burstSeconds)
{
    try {
        openPty();
    } catch (...) {
        closePty();
        closeWakePipe();
        throw;
    }
    m_thread = std::thread([this] { serve(); });
}

PtyServer::~PtyServer()
{
    m_stopping = true;
    // The pipe is empty or nearly so; one byte always fits and wakes the thread.
    [[maybe_unused]] const ssize_t woken = ::write(m_wakeWrite, "x", 1);
    m_thread.join();
    closePty();
    closeWakePipe();
}

void PtyServer::openPty()
{
    int wake[2];
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0)
        throw systemError("pipe");
    m_wakeRead = wake[0];
    m_wakeWrite = wake[1];
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0)
        throw systemError("posix_openpt");
    char name[128];
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 || ptsname_r(m_master, name, sizeof name) != 0)
        throw systemError("ptsname");
    m_portName = QString::fromLocal8Bit(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0)
        throw systemError("open pty");
    // The line starts as the boot loader's; the host sets its own rate on opening it.
    setRawTerminal(m_slave, ispBaudRate());
    readHostLine();
}

void PtyServer::readHostLine()
{
    const LineSettings line = terminalLineSettings(m_slave);
    m_lineBaud = line.baud;
    // A speed without a name keeps the pace of the last named one; the boot
    // loader cannot time it anyway.
    if (line.baud > 0)
        m_characterTime = line.characterSeconds();
}

void PtyServer::closePty()
{
    closeAll({&m_master, &m_slave});
}

void PtyServer::closeWakePipe()
{
    closeAll({&m_wakeRead, &m_wakeWrite});
}

void PtyServer::serve()
{
    // The default slack of 50 us on every timed wake-up would add to each
    // character's time: at 115200 baud that is more than half a character.
    prctl(PR_SET_TIMERSLACK, 1UL);
    const auto origin = std::chrono::steady_clock::now();
    while (!m_stopping) {
        const double now = secondsSince(origin);
        double wakeAt;
        {
            std::lock_guard lock(m_lock);
            wakeAt = turn(now);
        }
        waitUntil(wakeAt, secondsSince(origin));
    }
}

double PtyServer::turn(double now)
{
    if (m_master < 0)
        return never;
    if (m_pace) {
        receivePaced(now);
        sendPaced(now);
    } else {
        char chunk[4096];
        const ssize_t got = ::read(m_master, chunk, sizeof chunk);
        if (got > 0)
            readHostLine();
        for (ssize_t i = 0; i < got; ++i)
            m_bootLoader.receive(chunk[i], now, m_lineBaud);
        m_unwritten += m_bootLoader.replies().take(now, INT_MAX);
        writeOut(now);
    }
    hangUpWhenDone(now);
    if (m_master < 0)
        return never;

    double wakeAt = m_hangUpAt;
    if (m_receiving)
        wakeAt = std::min(wakeAt, m_receivedAt);
    if (m_sending)
        wakeAt = std::min(wakeAt, m_sentAt);
    if (!m_unwritten.isEmpty() && m_burstSeconds > 0)
        wakeAt = std::min(wakeAt, m_burstDueAt);
    // A reply due while a character is still on the line waits for its end
    // (m_sentAt); waking for it sooner would only spin.
    else if (m_unwritten.isEmpty() && !m_sending && !m_bootLoader.replies().isEmpty())
        wakeAt = std::min(wakeAt, m_bootLoader.replies().nextTime());
    return wakeAt;
}

// A character is handed to the boot loader when its stop bit has arrived. One
// that was already waiting starts the moment the previous one ends, so the rate
// keeps to the line's and never drifts with the thread's wake-ups. Each
// character takes the time of the rate the host has set when it starts.
void PtyServer::receivePaced(double now)
{
    const bool justReceived = m_receiving && now >= m_receivedAt;
    if (justReceived) {
        m_bootLoader.receive(m_incoming, m_receivedAt, m_incomingBaud);
        m_receiving = false;
    }
    if (!m_receiving && ::read(m_master, &m_incoming, 1) == 1) {
        readHostLine();
        m_receiving = true;
        m_incomingBaud = m_lineBaud;
        m_receivedAt = (justReceived ? m_receivedAt : now) + m_characterTime;
    }
}

// The same in the other direction: a character reaches the pty when its stop bit has gone.
void PtyServer::sendPaced(double now)
{
    const bool justSent = m_sending && now >= m_sentAt;
    if (justSent) {
        m_unwritten += m_outgoing;
        m_sending = false;
    }
    writeOut(now);
    ReplyQueue &replies = m_bootLoader.replies();
    // The line goes on while an adapter holds its output back for its timer.
    const bool roomAhead = m_unwritten.isEmpty() || holdingBurst(now);
    if (!m_sending && roomAhead && !replies.isEmpty() && replies.nextTime() <= now) {
        readHostLine();
        // An answer starts the moment it is due (an echo when the stop bit of
        // what it echoes is in), not when this thread woke to it; but never
        // more than a character back, so that output held up for room in the
        // pty does not come out faster than the line.
        const double start = justSent ? m_sentAt
                                      : std::max({replies.nextTime(), m_sentAt, now - m_characterTime});
        m_outgoing = replies.take(now, 1).at(0);
        m_sending = true;
        m_sentAt = start + m_characterTime;
    }
}

void PtyServer::hangUpWhenDone(double now)
{
    if (!m_bootLoader.hangUpDue() || m_receiving || m_sending || !m_unwritten.isEmpty()
        || !m_bootLoader.replies().isEmpty())
        return;
    if (m_hangUpAt == never)
        m_hangUpAt = now + hangUpDelay;
    if (now >= m_hangUpAt) {
        closePty();
        m_hungUp = true;
    }
}

// Hands the pty what it takes now; the rest waits for room. In bursts, the
// first character held back starts the adapter's timer, and all that is held
// goes out when it runs down.
void PtyServer::writeOut(double now)
{
    if (m_master < 0 || m_unwritten.isEmpty())
        return;
    if (m_burstSeconds > 0 && m_burstDueAt == never)
        m_burstDueAt = now + m_burstSeconds;
    if (holdingBurst(now))
        return;
    const ssize_t written = ::write(m_master, m_unwritten.constData(), m_unwritten.size());
    if (written > 0)
        m_unwritten.remove(0, int(written));
    if (m_unwritten.isEmpty())
        m_burstDueAt = never;
}

// Sleeps until the host writes (when the line takes input), the pty has room
// for what is unwritten, the next turn is due, or the server is stopped.
void PtyServer::waitUntil(double wakeAt, double now)
{
    short events = 0;
    if (m_master >= 0) {
        if (!m_pace || !m_receiving)
            events |= POLLIN;
        if (!m_unwritten.isEmpty() && !holdingBurst(now))
            events |= POLLOUT;
    }
    pollfd fds[2] = {{m_wakeRead, POLLIN, 0}, {m_master, events, 0}};
    timespec timeout{};
    if (wakeAt != never) {
        const double wait = std::max(0.0, wakeAt - now);
        timeout.tv_sec = time_t(wait);
        timeout.tv_nsec = long((wait - double(timeout.tv_sec)) * 1e9);
    }
    ppoll(fds, events ? 2 : 1, wakeAt != never ? &timeout : nullptr, nullptr);
}

#include "sim/simulator.h"

#include "platform/kelvraerror.h"
#include "sim/bootloader.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

// One character of 10 bits (start, 8 data, stop) at 19200 baud.
constexpr double characterTime = 10.0 / 19200;
// A hang-up waits this long after the last answer, so the host has read it
// before its side of the line goes away.
constexpr double hangUpDelay = 0.1;

KelvraError systemError(const char *what)
{
    return KelvraError(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno))));
}

} // namespace

struct Simulator::Private
{
    explicit Private(const SimulatorOptions &options)
        : pace(options.pace), bootLoader(options.flashSize, options.eraseSeconds)
    {
    }

    void openPty();
    void serve();
    void writeOut(QByteArray &bytes);
    void closePty();

    const bool pace;
    mutable std::mutex mutex;
    BootLoader bootLoader;
    int master = -1;
    // Held open so that the host closing and reopening its side never hangs up the master.
    int slave = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    QString portName;
    bool hungUp = false;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

void Simulator::Private::openPty()
{
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0)
        throw systemError("posix_openpt");
    char name[128];
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0)
        throw systemError("ptsname");
    portName = QString::fromLocal8Bit(name);
    slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        throw systemError("open pty");
    // A plain 8-bit line: no echo by the terminal, no line editing, no CR/LF mapping.
    termios settings{};
    tcgetattr(slave, &settings);
    cfmakeraw(&settings);
    cfsetspeed(&settings, B19200);
    tcsetattr(slave, TCSANOW, &settings);
    int wake[2];
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0)
        throw systemError("pipe");
    wakeRead = wake[0];
    wakeWrite = wake[1];
}

// Hands the pty what it takes now; the rest waits for room.
void Simulator::Private::writeOut(QByteArray &bytes)
{
    if (master < 0 || bytes.isEmpty())
        return;
    const ssize_t written = ::write(master, bytes.constData(), bytes.size());
    if (written > 0)
        bytes.remove(0, int(written));
}

void Simulator::Private::closePty()
{
    for (int *fd : {&master, &slave}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

// Serves the line until stopped. At pace, each direction carries one
// character per character time, on absolute deadlines so the rate never
// drifts: a character that was waiting starts the moment the previous one ends.
void Simulator::Private::serve()
{
    using namespace std::chrono;
    const auto origin = steady_clock::now();
    const auto clock = [origin] { return duration<double>(steady_clock::now() - origin).count(); };
    constexpr double never = std::numeric_limits<double>::infinity();

    bool receiving = false; // a character is on its way in
    char incoming = 0;
    double receivedAt = 0;
    bool sending = false; // a character is on its way out
    char outgoing = 0;
    double sentAt = 0;
    QByteArray unwritten; // taken from the replies, not yet accepted by the pty
    double hangUpAt = never;

    while (!stopping) {
        double wakeAt = never;
        short events = 0;
        {
            std::lock_guard lock(mutex);
            const double now = clock();
            if (master < 0) {
                events = 0;
            } else if (pace) {
                const bool justReceived = receiving && now >= receivedAt;
                if (justReceived) {
                    bootLoader.receive(incoming, receivedAt);
                    receiving = false;
                }
                if (!receiving && ::read(master, &incoming, 1) == 1) {
                    receiving = true;
                    receivedAt = (justReceived ? receivedAt : now) + characterTime;
                }
                const bool justSent = sending && now >= sentAt;
                if (justSent) {
                    unwritten += outgoing;
                    sending = false;
                    writeOut(unwritten);
                }
                if (!sending && unwritten.isEmpty() && !bootLoader.replies().isEmpty()
                    && bootLoader.replies().nextTime() <= now) {
                    outgoing = bootLoader.replies().take(now, 1).at(0);
                    sending = true;
                    sentAt = (justSent ? sentAt : now) + characterTime;
                }
            } else {
                char chunk[4096];
                const ssize_t got = ::read(master, chunk, sizeof chunk);
                for (ssize_t i = 0; i < got; ++i)
                    bootLoader.receive(chunk[i], now);
                unwritten += bootLoader.replies().take(now, INT_MAX);
            }
            writeOut(unwritten);
            if (master >= 0 && bootLoader.hangUpDue() && !receiving && !sending && unwritten.isEmpty()
                && bootLoader.replies().isEmpty()) {
                if (hangUpAt == never)
                    hangUpAt = now + hangUpDelay;
                if (now >= hangUpAt) {
                    closePty();
                    hungUp = true;
                }
            }

            if (master >= 0) {
                if (!pace || !receiving)
                    events |= POLLIN;
                if (!unwritten.isEmpty())
                    events |= POLLOUT;
                wakeAt = hangUpAt;
                if (receiving)
                    wakeAt = std::min(wakeAt, receivedAt);
                if (sending)
                    wakeAt = std::min(wakeAt, sentAt);
                else if (unwritten.isEmpty() && !bootLoader.replies().isEmpty())
                    wakeAt = std::min(wakeAt, bootLoader.replies().nextTime());
            }
        }

        pollfd fds[2] = {{wakeRead, POLLIN, 0}, {master, events, 0}};
        timespec timeout{};
        const timespec *limit = nullptr;
        if (wakeAt != never) {
            const double wait = std::max(0.0, wakeAt - clock());
            timeout.tv_sec = time_t(wait);
            timeout.tv_nsec = long((wait - double(timeout.tv_sec)) * 1e9);
            limit = &timeout;
        }
        ppoll(fds, events ? 2 : 1, limit, nullptr);
        if (fds[0].revents & POLLIN) {
            char drain[16];
            while (::read(wakeRead, drain, sizeof drain) > 0) {
            }
        }
    }
}

Simulator::Simulator(const SimulatorOptions &options) : d(std::make_unique<Private>(options))
{
    if (options.flashSize < 1 || options.flashSize > 65536)
        throw KelvraError(QStringLiteral("Flash size out of range: %1").arg(options.flashSize));
    d->bootLoader.setFaults(parseFaults(options.faults));
    try {
        d->openPty();
    } catch (...) {
        d->closePty();
        throw;
    }
    d->thread = std::thread([this] { d->serve(); });
}

Simulator::~Simulator()
{
    d->stopping = true;
    if (::write(d->wakeWrite, "x", 1) < 0) {
        // The pipe is never full while the thread runs; nothing more to do.
    }
    d->thread.join();
    d->closePty();
    ::close(d->wakeRead);
    ::close(d->wakeWrite);
}

QString Simulator::portName() const
{
    return d->portName;
}

QByteArray Simulator::flash() const
{
    std::lock_guard lock(d->mutex);
    return d->bootLoader.flash();
}

void Simulator::setFlash(int address, const QByteArray &bytes)
{
    std::lock_guard lock(d->mutex);
    QByteArray &flash = d->bootLoader.flash();
    for (int i = 0; i < bytes.size() && address + i < flash.size(); ++i)
        if (address + i >= 0)
            flash[address + i] = bytes.at(i);
}

quint8 Simulator::securityByte() const
{
    std::lock_guard lock(d->mutex);
    return d->bootLoader.security;
}

quint8 Simulator::statusByte() const
{
    std::lock_guard lock(d->mutex);
    return d->bootLoader.status;
}

quint8 Simulator::bootVector() const
{
    std::lock_guard lock(d->mutex);
    return d->bootLoader.vector;
}

void Simulator::setProtection(quint8 security, quint8 status, quint8 vector)
{
    std::lock_guard lock(d->mutex);
    d->bootLoader.security = security;
    d->bootLoader.status = status;
    d->bootLoader.vector = vector;
}

QStringList Simulator::receivedCommands() const
{
    std::lock_guard lock(d->mutex);
    return d->bootLoader.received;
}

void Simulator::setFaults(const QStringList &faults)
{
    const SimFaults parsed = parseFaults(faults);
    std::lock_guard lock(d->mutex);
    d->bootLoader.setFaults(parsed);
}

int Simulator::fosc() const
{
    std::lock_guard lock(d->mutex);
    return d->bootLoader.fosc;
}

bool Simulator::hungUp() const
{
    std::lock_guard lock(d->mutex);
    return d->hungUp;
}

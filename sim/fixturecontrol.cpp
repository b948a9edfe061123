/*
 * Runs the controls of the simulated part in one loop on the calling thread. Signals arrive
 * through a descriptor, so that a single poll() waits for them, for command lines and for the next
 * change of the cycle. All three end in takeOff() or putOn(), which change the simulator first and
 * then report the new state.
 */
#include "sim/fixturecontrol.h"

#include "base/kelvraerror.h"
#include "sim/simulator.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

void say(const char *state)
{
    // Without the flush a reader at the other end of a pipe would learn of the change late, as
    // output to a pipe is buffered.
    std::printf("%s\n", state);
    std::fflush(stdout);
}

void takeOff(Simulator &simulator)
{
    simulator.takeOff();
    say("off");
}

void putOn(Simulator &simulator, const QStringList &faults = {})
{
    // Throws on a bad fault before "on" is said; obey() then reports the error and the loop goes
    // on.
    simulator.putOn(faults);
    say("on");
}

// One line of standard input: "off", or "on" and the new part's faults.
void obey(Simulator &simulator, const QByteArray &line)
{
    const QStringList words = QString::fromUtf8(line).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    // The whole line must match, so "off now" is an unknown command, whereas the words after "on"
    // are taken as faults.
    if (words == QStringList{QStringLiteral("off")}) {
        takeOff(simulator);
    } else if (words.first() == QLatin1String("on")) {
        try {
            putOn(simulator, words.mid(1));
        } catch (const KelvraError &error) {
            std::fprintf(stderr, "kelvra-sim: %s\n", qPrintable(error.message()));
        }
    } else {
        std::fprintf(stderr, "kelvra-sim: unknown command \"%s\"; the commands are off and on [FAULT...]\n",
                     qPrintable(words.join(QLatin1Char(' '))));
    }
}

} // namespace

std::optional<FixtureCycle> parseFixtureCycle(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    bool onOk = false;
    bool offOk = false;
    const FixtureCycle cycle{parts.at(0).toDouble(&onOk), parts.at(1).toDouble(&offOk)};
    if (!onOk || !offOk || !(cycle.onSeconds > 0) || !(cycle.offSeconds > 0))
        return std::nullopt;
    return cycle;
}

int serveFixture(Simulator &simulator, const std::optional<FixtureCycle> &cycle)
{
    sigset_t signals;
    sigemptyset(&signals);
    for (const int number : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2})
        sigaddset(&signals, number);
    // The descriptor yields only signals that are blocked; an unblocked one would take its usual
    // action instead.
    const int signalFd = ::signalfd(-1, &signals, SFD_CLOEXEC);
    if (signalFd < 0)
        throw KelvraError(QStringLiteral("Cannot wait for signals: %1").arg(qt_error_string(errno)));

    // Started in the background of a shell, reading the terminal would stop
    // the program; with SIGTTIN ignored, the read fails instead and the
    // commands are left to the signals.
    std::signal(SIGTTIN, SIG_IGN);
    QElapsedTimer clock;
    clock.start();
    double nextChange = cycle ? cycle->onSeconds : 0;
    bool readingInput = true;
    QByteArray input;
    for (;;) {
        pollfd watched[2] = {{signalFd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        // A negative timeout waits without end, so an overdue change is raised to 0. Rounding up
        // turns 0.4 ms left into 1, where 0 would make the loop spin until the change is due.
        int timeoutMs = -1;
        if (cycle)
            timeoutMs = std::max(0, int(std::ceil((nextChange - clock.nsecsElapsed() / 1e9) * 1000)));
        // Once input has ended it is no longer watched, as its lasting end-of-file would wake
        // poll() at once every time.
        if (::poll(watched, readingInput ? 2 : 1, timeoutMs) < 0 && errno != EINTR)
            break;
        if (watched[0].revents & POLLIN) {
            signalfd_siginfo info = {};
            if (::read(signalFd, &info, sizeof info) == sizeof info) {
                if (info.ssi_signo == SIGUSR1)
                    takeOff(simulator);
                else if (info.ssi_signo == SIGUSR2)
                    putOn(simulator);
                else {
                    ::close(signalFd);
                    return int(info.ssi_signo);
                }
            }
        }
        if (readingInput && (watched[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            char chunk[256];
            const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (count <= 0) {
                readingInput = false; // the end of the input ends no part
            } else {
                input.append(chunk, count);
                // A read may bring several lines or part of one; what follows the last line end
                // waits in the buffer for more.
                for (qsizetype end; (end = input.indexOf('\n')) >= 0; input.remove(0, end + 1))
                    obey(simulator, input.left(end));
            }
        }
        if (cycle && clock.nsecsElapsed() / 1e9 >= nextChange) {
            if (simulator.isOn()) {
                takeOff(simulator);
                // Counted from the planned time and not from now, so delays don't add up: a cycle
                // of 5,2 changes at 5, 7, 12 and 14 seconds.
                nextChange += cycle->offSeconds;
            } else {
                putOn(simulator);
                nextChange += cycle->onSeconds;
            }
        }
    }
    ::close(signalFd);
    return SIGTERM;
}

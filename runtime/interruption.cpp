#include "runtime/interruption.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

int wakePipe[2] = {-1, -1};
// Atomics rather than volatile sig_atomic_t: the boards' threads read them as
// well, and a lock-free atomic is as safe in a signal handler.
std::atomic<int> firstSignal = 0;
std::atomic<int> announced = 0; // the event loop has taken the first signal
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onStopSignal(int number)
{
    const int savedErrno = errno;
    if (firstSignal == 0) {
        firstSignal = number;
    } else if (announced == 0) {
        // The program is stuck outside the event loop (a read from a FIFO
        // that nobody writes to): a second signal ends it here and now.
        constexpr char text[] = "Interrupted.\n";
        [[maybe_unused]] const ssize_t shown = ::write(STDERR_FILENO, text, sizeof text - 1);
        ::_exit(128 + firstSignal);
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

Interruption::Interruption()
{
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // without the pipe the signals keep their default: they end the program
    m_notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
        }
        announced = 1;
        Q_EMIT caught();
    });

    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        Handled handled{number, {}};
        ::sigaction(number, nullptr, &handled.previous);
        if (handled.previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(number, &action, nullptr);
        m_handled.append(handled);
    }
}

Interruption::~Interruption()
{
    if (!m_notifier)
        return;
    for (const Handled &handled : m_handled)
        ::sigaction(handled.number, &handled.previous, nullptr);
    delete m_notifier;
    ::close(wakePipe[0]);
    ::close(wakePipe[1]);
    wakePipe[0] = wakePipe[1] = -1;
}

int Interruption::signalNumber() const
{
    return firstSignal;
}

int Interruption::exitStatus() const
{
    return 128 + firstSignal;
}

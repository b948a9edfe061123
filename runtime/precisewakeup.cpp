/*
 * Turns a one-shot timer descriptor into an event-loop wake-up: arm sets the expiry, and the
 * notifier's handler consumes it.
 */
#include "runtime/precisewakeup.h"

#include <algorithm>

#include <sys/timerfd.h>
#include <unistd.h>

PreciseWakeUp::PreciseWakeUp() : m_descriptor(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
{
    if (m_descriptor < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_descriptor, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
        quint64 expirations = 0;
        // An unread expiry would keep the descriptor readable and wake the loop over and over.
        [[maybe_unused]] const ssize_t taken = ::read(m_descriptor, &expirations, sizeof expirations);
    });
}

PreciseWakeUp::~PreciseWakeUp()
{
    // The notifier goes first, so that it never watches a closed descriptor.
    m_notifier.reset();
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void PreciseWakeUp::arm(double seconds)
{
    // Zero would disarm the timer; the shortest wait is a nanosecond.
    const auto nanoseconds = std::max<qint64>(1, qint64(seconds * 1e9));
    itimerspec when{};
    // The interval stays zero, so the timer fires once; 1.5 seconds becomes 1 s and 500000000 ns.
    when.it_value.tv_sec = time_t(nanoseconds / 1'000'000'000);
    when.it_value.tv_nsec = long(nanoseconds % 1'000'000'000);
    timerfd_settime(m_descriptor, 0, &when, nullptr);
}

/*
 * Turns SIGINT into an abort of the link through a pipe, so that the flag is set from the event
 * loop and not inside the signal handler. The pipe is static because the handler has no object to
 * reach it by, so only one instance may live at a time.
 */
#include "cli/interruptaborts.h"

#include "link/seriallink.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

InterruptAborts::InterruptAborts(SerialLink &link)
{
    if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(s_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [&link] {
        char byte;
        while (::read(s_pipe[0], &byte, 1) == 1) {
        }
        link.AbortRequest = true;
    });
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &m_previous);
}

InterruptAborts::~InterruptAborts()
{
    // Without a notifier no handler was installed. Otherwise the old handler returns before the
    // pipe closes, so a late signal finds no closed descriptor.
    if (!m_notifier)
        return;
    ::sigaction(SIGINT, &m_previous, nullptr);
    m_notifier.reset();
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
}

void InterruptAborts::onInterrupt(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
}

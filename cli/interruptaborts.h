#pragma once

#include <csignal>
#include <memory>

class QSocketNotifier;
class SerialLink;

// While it lives, Ctrl-C sets the link's AbortRequest, so the pending read
// gives up and the operation ends with its own failure text. The handler only
// writes one byte to a pipe; the event loop that every read waits in does the
// rest. A second Ctrl-C ends the program as usual.
class InterruptAborts
{
public:
    explicit InterruptAborts(SerialLink &link);
    ~InterruptAborts();

    InterruptAborts(const InterruptAborts &) = delete;
    InterruptAborts &operator=(const InterruptAborts &) = delete;

private:
    static void onInterrupt(int);

    static inline int s_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous = {};
};

/*
 * Waits for a file by running the event loop for at most a tenth of a second per call, so a caller
 * has to try its file again after each true.
 */
#include "runtime/eventloopfilewait.h"

#include "base/feedback.h"
#include "runtime/systemclock.h"

#include <QSocketNotifier>

namespace {

// A FIFO without its other end gives nothing to watch: it is tried again this often.
constexpr double retrySeconds = 0.1;

} // namespace

EventLoopFileWait::EventLoopFileWait(Feedback &feedback, QString waitingText, std::function<bool()> givenUp)
    : m_feedback(feedback), m_waitingText(std::move(waitingText)), m_givenUp(std::move(givenUp))
{
}

EventLoopFileWait::~EventLoopFileWait() = default;

bool EventLoopFileWait::wait(int fd, bool forWriting)
{
    if (m_givenUp())
        return false;
    if (!m_waitShown) {
        m_feedback.status(m_waitingText);
        m_waitShown = true;
    }
    const QSocketNotifier::Type type = forWriting ? QSocketNotifier::Write : QSocketNotifier::Read;
    // The notifier is kept between calls and replaced only when the descriptor or the direction
    // changes.
    if (fd < 0)
        m_notifier.reset();
    else if (!m_notifier || m_notifier->socket() != fd || m_notifier->type() != type)
        m_notifier = std::make_unique<QSocketNotifier>(fd, type);
    systemClock().waitForEvents(retrySeconds);
    // Asked again because the events just run may have given the wait up; true does not promise
    // that fd is ready.
    return !m_givenUp();
}

#pragma once

#include "runtime/filewait.h"

#include <QString>

#include <functional>
#include <memory>

class Feedback;
class QSocketNotifier;

// A file's wait inside the event loop: a window keeps repainting and
// answering, and kelvra-cli keeps taking its signals, while a FIFO waits for
// its other end. The wait ends as soon as the file is ready, or when
// givenUp() says so (Esc, a signal, the program ending). The status line says
// once what it waits for, as the first wait begins.
class EventLoopFileWait final : public FileWait
{
public:
    EventLoopFileWait(Feedback &feedback, QString waitingText, std::function<bool()> givenUp);
    ~EventLoopFileWait() override;

    bool wait(int fd, bool forWriting) override;

private:
    Feedback &m_feedback;
    const QString m_waitingText;
    std::function<bool()> m_givenUp;
    bool m_waitShown = false;
    // Wakes the wait when the file it watches is ready.
    std::unique_ptr<QSocketNotifier> m_notifier;
};

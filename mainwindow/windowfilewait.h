#pragma once

#include "platform/filewait.h"

#include <QString>

#include <functional>
#include <memory>

class Feedback;
class QSocketNotifier;

// A file's wait inside the window's event loop: the window keeps repainting
// and answering while a FIFO waits for its other end, and the wait ends as
// soon as the file is ready, or when givenUp() says so (Esc, or the program
// ending). The status line says what it waits for, once a wait began.
class WindowFileWait final : public FileWait
{
public:
    WindowFileWait(Feedback &feedback, QString waitingText, std::function<bool()> givenUp);
    ~WindowFileWait() override;

    bool wait(int fd, bool forWriting) override;

private:
    Feedback &m_feedback;
    const QString m_waitingText;
    std::function<bool()> m_givenUp;
    // Wakes the wait when the file it watches is ready.
    std::unique_ptr<QSocketNotifier> m_notifier;
};

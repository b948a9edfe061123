/*
 * Writes a whole buffer by repeating single writes, each under a guard that blocks SIGPIPE in the
 * calling thread, so that a vanished reader shows only as a failed write.
 */
#include "runtime/writeall.h"

#include "runtime/filewait.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace {

// While it lives, SIGPIPE is held back for this thread; one that a write
// raised meanwhile is taken, so that it cannot end the program.
class BrokenPipeHeld
{
public:
    BrokenPipeHeld()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
        // A SIGPIPE pending before the write is not this write's, and the destructor must leave it
        // pending.
        m_pendingBefore = pipePending();
    }
    ~BrokenPipeHeld()
    {
        if (!m_pendingBefore && pipePending()) {
            // A zero timeout takes the pending signal without waiting for one.
            const timespec now = {};
            sigtimedwait(&m_pipe, nullptr, &now);
        }
        // Restored only after the signal is taken; unblocking first could deliver it.
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    BrokenPipeHeld(const BrokenPipeHeld &) = delete;
    BrokenPipeHeld &operator=(const BrokenPipeHeld &) = delete;

private:
    static bool pipePending()
    {
        sigset_t pending;
        return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }

    sigset_t m_pipe;
    sigset_t m_previous;
    bool m_pendingBefore = false;
};

ssize_t writeSome(int fd, const char *data, size_t size)
{
    const BrokenPipeHeld held;
    return ::write(fd, data, size);
}

} // namespace

bool writeAll(int fd, const char *data, qsizetype size, FileWait *wait)
{
    // A size of 0 succeeds without any write. If 4 of 10 bytes go out first, the next round offers
    // the 6 from data + 4.
    for (qsizetype done = 0; done < size;) {
        const ssize_t written = writeSome(fd, data + done, size_t(size - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EAGAIN && wait) {
            if (!wait->wait(fd, true)) {
                errno = ECANCELED;
                return false;
            }
            continue;
        }
        // A write that returns 0 sets no errno, so the caller is given one.
        if (written == 0)
            errno = EIO;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

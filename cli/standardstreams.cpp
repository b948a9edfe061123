#include "cli/standardstreams.h"

#include "runtime/writeall.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

void secureStandardStreams()
{
    ::signal(SIGPIPE, SIG_IGN);
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Open for the other direction: the stream's own use fails as before.
        // The lower streams are open, so the new descriptor takes this number.
        const int held = ::open("/dev/null", stream == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != stream) {
            ::dup2(held, stream);
            ::close(held);
        }
    }
}

StandardOutput::StandardOutput()
{
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 StandardOutput::readData(char *, qint64)
{
    return -1;
}

qint64 StandardOutput::writeData(const char *data, qint64 size)
{
    if (!m_failure.isEmpty())
        return -1;
    if (!writeAll(STDOUT_FILENO, data, size)) {
        m_readerGone = errno == EPIPE;
        m_failure = qt_error_string(errno);
        return -1;
    }
    return size;
}

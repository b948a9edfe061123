#include "files/inputfile.h"

#include "base/filename.h"
#include "runtime/filewait.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Data to read, or a writer that came and went: a read now gives something or the end.
bool readable(int fd)
{
    pollfd ready = {fd, POLLIN, 0};
    return ::poll(&ready, 1, 0) > 0;
}

} // namespace

QString irregularFile(const QString &name)
{
    struct stat node {};
    if (::stat(FileName::toBytes(name).constData(), &node) != 0 || S_ISREG(node.st_mode))
        return {};
    return QStringLiteral("%1 is not a regular file").arg(FileName::shown(name));
}

InputFile::InputFile(const QString &name, FileWait *wait) : m_name(name), m_wait(wait) {}

InputFile::~InputFile()
{
    if (m_ownsFd)
        ::close(m_fd);
}

bool InputFile::open()
{
    if (m_name == FileName::standardStream) {
        m_fd = STDIN_FILENO;
    } else {
        // Without a FileWait a FIFO opens once a writer has opened it, as it does for cat.
        const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (m_wait ? O_NONBLOCK : 0);
        m_fd = ::open(FileName::toBytes(m_name).constData(), flags);
        if (m_fd < 0) {
            m_error = qt_error_string(errno);
            return false;
        }
        m_ownsFd = true;
    }
    struct stat status = {};
    if (::fstat(m_fd, &status) == 0) {
        if (S_ISREG(status.st_mode))
            m_knownSize = status.st_size;
        m_awaitingWriter = m_wait && m_ownsFd && S_ISFIFO(status.st_mode);
        m_readsWhenReady = m_wait && !m_ownsFd && !S_ISREG(status.st_mode);
    }
    return true;
}

bool InputFile::waitUntilReadable()
{
    if (m_wait->wait(m_fd, false))
        return true;
    m_error = QLatin1String(fileWaitGivenUp);
    return false;
}

qint64 InputFile::read(char *data, qint64 maxSize)
{
    for (;;) {
        if (m_awaitingWriter || m_readsWhenReady) {
            if (!readable(m_fd)) {
                if (!waitUntilReadable())
                    return -1;
                continue;
            }
            m_awaitingWriter = false;
        }
        const ssize_t got = ::read(m_fd, data, size_t(maxSize));
        if (got >= 0) {
            m_hash.addData(QByteArrayView(data, got));
            return got;
        }
        if (errno == EAGAIN && m_wait) {
            if (!waitUntilReadable())
                return -1;
            continue;
        }
        if (errno != EINTR) {
            m_error = qt_error_string(errno);
            return -1;
        }
    }
}

QString InputFile::shownName(const QString &name)
{
    return name == FileName::standardStream ? QStringLiteral("standard input") : FileName::shown(name);
}

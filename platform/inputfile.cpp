/*
 * Reads a named file or standard input through a plain descriptor, hashing the bytes on the way;
 * open() must succeed before read() is called.
 */
#include "platform/inputfile.h"

#include "platform/filename.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

InputFile::InputFile(const QString &name) : m_name(name) {}

InputFile::~InputFile()
{
    // Standard input is not owned and stays open for the rest of the process.
    if (m_ownsFd)
        ::close(m_fd);
}

bool InputFile::open()
{
    if (m_name == FileName::standardStream) {
        m_fd = STDIN_FILENO;
    } else {
        // A FIFO opens once a writer has opened it, as it does for cat.
        m_fd = ::open(FileName::toBytes(m_name).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0) {
            m_error = qt_error_string(errno);
            return false;
        }
        m_ownsFd = true;
    }
    struct stat status = {};
    // Standard input redirected from a regular file gets a size too; a failing fstat just leaves
    // it 0.
    if (::fstat(m_fd, &status) == 0 && S_ISREG(status.st_mode))
        m_knownSize = status.st_size;
    return true;
}

qint64 InputFile::read(char *data, qint64 maxSize)
{
    for (;;) {
        // maxSize must be above 0, or the result looks like the end. A read interrupted by a
        // signal is repeated.
        const ssize_t got = ::read(m_fd, data, size_t(maxSize));
        if (got >= 0) {
            m_hash.addData(QByteArrayView(data, got));
            return got;
        }
        if (errno != EINTR) {
            m_error = qt_error_string(errno);
            return -1;
        }
    }
}

QString InputFile::shownName() const
{
    return m_name == FileName::standardStream ? QStringLiteral("standard input")
                                              : FileName::shown(m_name);
}

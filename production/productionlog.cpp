#include "production/productionlog.h"

#include "base/filename.h"
#include "production/jobexit.h"
#include "production/jobrecord.h"
#include "runtime/writeall.h"


#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

ProductionLog::ProductionLog(const QString &name) : m_name(name) {}

ProductionLog::~ProductionLog()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ProductionLog::open()
{
    if (m_name == FileName::standardStream)
        return openStandardOutput();
    const QByteArray path = FileName::toBytes(m_name);
    // 0666 less the umask, as a shell's >> creates a file. O_NONBLOCK so that
    // the open itself never waits: a FIFO that no process reads fails at once
    // rather than waiting for a reader, and a device opens without waiting
    // for its line.
    m_fd = ::open(path.constData(),
                  O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (m_fd < 0) {
        struct stat named = {};
        m_openError = errno == ENXIO && ::stat(path.constData(), &named) == 0 && S_ISFIFO(named.st_mode)
            ? QStringLiteral("no process reads this FIFO")
            : qt_error_string(errno);
        return false;
    }
    // The lines themselves are written as to any file, waiting for a reader
    // that is slow to take them.
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || !hasRoomForALine())
        return failOpen();
    return true;
}

bool ProductionLog::openStandardOutput()
{
    // A descriptor of its own for the same open file, so the lines follow the
    // command's results there; its flags are the caller's, left as they are.
    m_fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (m_fd < 0) {
        m_openError = qt_error_string(errno);
        return false;
    }
    // A closed stdout is held open for reading, where every write fails.
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY)
        errno = EBADF;
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY || !hasRoomForALine())
        return failOpen();
    return true;
}

bool ProductionLog::hasRoomForALine() const
{
    struct stat file = {};
    if (::fstat(m_fd, &file) != 0)
        return false;
    // The free space of the file system that holds a FIFO or a device says
    // nothing of where its lines go.
    if (!S_ISREG(file.st_mode))
        return true;
    // A job on a full disk would run to its end and lose its line: a free
    // block, which takes any line, must be there before it starts.
    // A file system that cannot tell leaves it to the append.
    struct statvfs space = {};
    if (::fstatvfs(m_fd, &space) == 0 && space.f_bavail == 0) {
        errno = ENOSPC;
        return false;
    }
    return true;
}

bool ProductionLog::failOpen()
{
    m_openError = qt_error_string(errno);
    ::close(m_fd);
    m_fd = -1;
    return false;
}

bool ProductionLog::append(const JobRecord &record, QString &reason) const
{
    return appendLine(jobRecordLine(record), reason);
}

bool ProductionLog::appendLine(const QByteArray &line, QString &reason) const
{
    const std::lock_guard turn(m_appending);
    // Where the file system has no locks, O_APPEND alone still keeps one
    // write() whole on a local file; the lock also covers a short write.
    const bool locked = ::flock(m_fd, LOCK_EX) == 0;
    const bool written = writeAll(m_fd, line.constData(), line.size());
    if (!written)
        reason = qt_error_string(errno);
    if (locked)
        ::flock(m_fd, LOCK_UN);
    return written;
}

QString ProductionLog::shownName() const
{
    return m_name == FileName::standardStream ? QStringLiteral("standard output")
                                              : FileName::shown(m_name);
}

int appendJobRecord(const ProductionLog &log, const JobRecord &record, QString &lost)
{
    QString reason;
    if (log.append(record, reason))
        return record.exitStatus;
    lost = QStringLiteral("Cannot write to the production log %1 for the job on %2: %3")
               .arg(log.shownName(), FileName::shown(record.port), reason);
    return record.exitStatus == JobExit::ok ? JobExit::fileError : record.exitStatus;
}

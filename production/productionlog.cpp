#include "production/productionlog.h"

#include "production/jobexit.h"
#include "production/jobrecord.h"
#include "platform/filename.h"

#include <QTextStream>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

ProductionLog::ProductionLog(const QString &name) : m_name(name) {}

ProductionLog::~ProductionLog()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ProductionLog::open()
{
    // 0666 less the umask, as a shell's >> creates a file.
    m_fd = ::open(FileName::toBytes(m_name).constData(),
                  O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (m_fd < 0)
        m_openError = qt_error_string(errno);
    return m_fd >= 0;
}

bool ProductionLog::append(const JobRecord &record, QString &reason) const
{
    const QByteArray line = jobRecordLine(record);
    const std::lock_guard turn(m_appending);
    // Where the file system has no locks, O_APPEND alone still keeps one
    // write() whole on a local file; the lock also covers a short write.
    const bool locked = ::flock(m_fd, LOCK_EX) == 0;
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t count = ::write(m_fd, line.constData() + written, size_t(line.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            reason = count < 0 ? qt_error_string(errno) : QStringLiteral("nothing was written");
            break;
        }
        written += count;
    }
    if (locked)
        ::flock(m_fd, LOCK_UN);
    return written == line.size();
}

QString ProductionLog::shownName() const
{
    return FileName::shown(m_name);
}

int logJob(const ProductionLog &log, const JobRecord &record)
{
    QString reason;
    if (log.append(record, reason))
        return record.exitStatus;
    QTextStream(stderr) << QStringLiteral("Cannot write to the production log %1: %2\n")
                               .arg(log.shownName(), reason);
    return record.exitStatus == JobExit::ok ? JobExit::fileError : record.exitStatus;
}

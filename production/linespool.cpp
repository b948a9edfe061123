#include "production/linespool.h"

#include "base/filename.h"
#include "production/linestatefolder.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

LineSpool::LineSpool(QString path) : m_path(std::move(path)) {}

LineSpool::~LineSpool()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool LineSpool::open(QString &error)
{
    if (!QDir().mkpath(QFileInfo(m_path).path())) {
        error = QStringLiteral("Cannot make the folder of the line's spool %1").arg(shownName());
        return false;
    }
    const bool existed = QFileInfo::exists(m_path);
    m_fd = ::open(FileName::toBytes(m_path).constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        error = QStringLiteral("Cannot open the line's spool %1: %2").arg(shownName(), systemError());
        return false;
    }
    // A new file's name is on disk once its folder is synced: a record synced
    // into a file that a power cut then loses the name of would be lost too.
    if (!existed) {
        const int folder = ::open(FileName::toBytes(QFileInfo(m_path).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
    // Half a line that a crash left at the end would spoil the next line.
    const Hold hold(*this);
    const off_t size = ::lseek(m_fd, 0, SEEK_END);
    qsizetype whole = 0;
    for (const QByteArray &line : lines())
        whole += line.size() + 1;
    if (size > whole && (::ftruncate(m_fd, whole) != 0 || ::fsync(m_fd) != 0)) {
        error = QStringLiteral("Cannot write the line's spool %1: %2").arg(shownName(), systemError());
        return false;
    }
    return true;
}

LineSpool::Hold::Hold(const LineSpool &spool) : m_spool(spool), m_lock(spool.m_mutex)
{
    while (::flock(m_spool.m_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

LineSpool::Hold::~Hold()
{
    ::flock(m_spool.m_fd, LOCK_UN);
}

bool LineSpool::append(const QByteArray &line, QString &error) const
{
    const QByteArray whole = line + '\n';
    // One write: with O_APPEND it lands at the end in one piece, after
    // whatever another program of this station added.
    if (::write(m_fd, whole.constData(), size_t(whole.size())) != whole.size() || ::fdatasync(m_fd) != 0) {
        error = QStringLiteral("Cannot write the line's spool %1: %2").arg(shownName(), systemError());
        return false;
    }
    return true;
}

QList<QByteArray> LineSpool::lines() const
{
    QByteArray text;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(m_fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, got);
        at += got;
    }
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast(); // what follows the last "\n": nothing, or half a line
    return lines;
}

bool LineSpool::clear() const
{
    // Not synced: a clear that a crash undid sends lines again that the
    // server already has, which their keys make no-ops.
    return ::ftruncate(m_fd, 0) == 0;
}

QString LineSpool::shownName() const
{
    return FileName::shown(m_path);
}

QString lineSpoolPathOf(const QString &station)
{
    return QDir(lineStateFolder()).filePath(QStringLiteral("%1.spool").arg(lineStateName(station)));
}

#include "platform/outputfile.h"

#include "platform/filename.h"
#include "platform/filewait.h"
#include "platform/writeall.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int openFlags = O_WRONLY | O_CLOEXEC | O_NOCTTY;

// A new file beside path, "path.XXXXXX", opened for writing with mode (less
// the umask); -1 with errno set when the folder takes none.
int createTemporary(const QByteArray &path, mode_t mode, QByteArray &created)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate =
            path + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(candidate.constData(), openFlags | O_CREAT | O_EXCL, mode);
        if (fd >= 0 || errno != EEXIST) {
            if (fd >= 0)
                created = candidate;
            return fd;
        }
    }
    return -1;
}

} // namespace

OutputFile::OutputFile(const QString &name, FileWait *wait) : m_name(name), m_wait(wait) {}

OutputFile::~OutputFile()
{
    closeOwned();
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
}

bool OutputFile::open()
{
    if (m_name == FileName::standardStream) {
        m_way = Way::StandardOutput;
        m_fd = STDOUT_FILENO;
        const int flags = ::fcntl(m_fd, F_GETFL);
        if (flags < 0)
            return fail();
        if ((flags & O_ACCMODE) == O_RDONLY) {
            errno = EBADF;
            return fail();
        }
        return true;
    }

    const QByteArray path = FileName::toBytes(m_name);
    struct stat existing = {};
    if (::stat(path.constData(), &existing) == 0) {
        if (S_ISREG(existing.st_mode))
            return openRegular(path, existing);
        if (S_ISDIR(existing.st_mode)) {
            errno = EISDIR;
            return fail();
        }
        return openDirect(path, S_ISFIFO(existing.st_mode));
    }
    if (errno != ENOENT)
        return fail();

    struct stat link = {};
    if (::lstat(path.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // A link to nothing yet: the file is made where it points.
        m_way = Way::Direct;
        m_fd = ::open(path.constData(), openFlags | O_CREAT, 0666);
        return m_fd >= 0 || fail();
    }
    m_way = Way::Replace;
    m_target = path;
    m_fd = createTemporary(path, 0666, m_temporary);
    return m_fd >= 0 || fail();
}

bool OutputFile::openRegular(const QByteArray &path, const struct stat &existing)
{
    // Through a link, the file it points to is replaced and the link stays.
    char resolved[PATH_MAX];
    if (!::realpath(path.constData(), resolved))
        return fail();
    m_target = resolved;

    m_fd = createTemporary(m_target, 0600, m_temporary);
    if (m_fd < 0)
        return (errno == EACCES || errno == EPERM) ? openInPlace(m_target) : fail();

    // The mode after the owner: a change of owner clears the set-user-ID bits.
    struct stat created = {};
    const bool ownerKept = ::fstat(m_fd, &created) == 0
        && ((created.st_uid == existing.st_uid && created.st_gid == existing.st_gid)
            || ::fchown(m_fd, existing.st_uid, existing.st_gid) == 0);
    if (ownerKept && ::fchmod(m_fd, existing.st_mode & 07777) == 0) {
        m_way = Way::Replace;
        return true;
    }
    closeOwned();
    ::unlink(m_temporary.constData());
    m_temporary.clear();
    return openInPlace(m_target);
}

bool OutputFile::openInPlace(const QByteArray &path)
{
    // Not truncated before commit, so a file whose content never comes stays whole.
    m_way = Way::InPlace;
    m_fd = ::open(path.constData(), openFlags);
    return m_fd >= 0 || fail();
}

bool OutputFile::openDirect(const QByteArray &path, bool fifo)
{
    m_way = Way::Direct;
    const int flags = openFlags | (m_wait ? O_NONBLOCK : 0);
    // Without blocking, a FIFO that nobody reads yet refuses to open (ENXIO):
    // it is tried again after each wait until a reader is there.
    while ((m_fd = ::open(path.constData(), flags)) < 0 && errno == ENXIO && fifo && m_wait) {
        if (!m_wait->wait(-1, true))
            return gaveUp();
    }
    return m_fd >= 0 || fail();
}

bool OutputFile::commit(const QByteArray &content)
{
    Q_ASSERT(m_fd >= 0);
    if (m_way == Way::InPlace && ::ftruncate(m_fd, 0) != 0)
        return fail();
    if (!writeAll(m_fd, content.constData(), content.size(), m_wait))
        return errno == ECANCELED ? gaveUp() : fail();
    m_sha256 = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
    if (m_way == Way::StandardOutput || m_way == Way::Direct) {
        closeOwned();
        return true;
    }
    // A full disk or a lost file server may only show when the data reaches the disk.
    if (::fsync(m_fd) != 0)
        return fail();
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fail();
    if (m_way == Way::Replace) {
        if (::rename(m_temporary.constData(), m_target.constData()) != 0)
            return fail();
        m_temporary.clear();
    }
    return true;
}

QString OutputFile::shownName() const
{
    return m_name == FileName::standardStream ? QStringLiteral("standard output")
                                              : FileName::shown(m_name);
}

bool OutputFile::gaveUp()
{
    m_error = QLatin1String(fileWaitGivenUp);
    return false;
}

bool OutputFile::fail()
{
    m_error = qt_error_string(errno);
    return false;
}

void OutputFile::closeOwned()
{
    if (m_fd >= 0 && m_way != Way::StandardOutput)
        ::close(m_fd);
    m_fd = -1;
}

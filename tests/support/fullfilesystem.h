#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

// A small tmpfs of its own, filled to the last byte: a file system with no
// room left, as a full disk is. Mounting takes root; without it, or where the
// system forbids mounts, whyNot() says so and the test skips.
class FullFileSystem
{
public:
    FullFileSystem()
    {
        if (!m_folder.isValid()) {
            m_whyNot = QStringLiteral("no temporary folder");
            return;
        }
        // In a mount namespace of its own, which this thread and the programs
        // it starts share, so that the mount ends with the test, one that
        // crashed too.
        const QByteArray folder = QFile::encodeName(m_folder.path());
        if (::unshare(CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=64k") != 0) {
            m_whyNot = QStringLiteral("cannot mount a tmpfs of its own (root only): %1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
        fillUp();
    }
    ~FullFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }
    FullFileSystem(const FullFileSystem &) = delete;
    FullFileSystem &operator=(const FullFileSystem &) = delete;

    // Takes every byte that is left.
    void fillUp() const
    {
        const int fill = ::open(QFile::encodeName(filePath(QStringLiteral("fill"))).constData(),
                                O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const QByteArray block(4096, '\0');
        while (fill >= 0 && ::write(fill, block.constData(), size_t(block.size())) > 0) {
        }
        if (fill >= 0)
            ::close(fill);
    }
    // Gives back this many bytes of what fillUp() took.
    void makeRoom(qint64 bytes) const
    {
        QFile fill(filePath(QStringLiteral("fill")));
        fill.resize(std::max<qint64>(0, fill.size() - bytes));
    }

    // Empty once the file system is mounted and full.
    QString whyNot() const { return m_whyNot; }
    QString filePath(const QString &name) const { return QDir(m_folder.path()).filePath(name); }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
    QString m_whyNot;
};

#include "transport/portdiagnosis.h"

#include "base/filename.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct LockFile
{
    QString path;
    qint64 pid = 0;
    bool running = false; // its process still holds the device
};

bool isRunning(qint64 pid)
{
    // EPERM: the process runs under another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Whether one of the process's descriptors is the device node; nullopt where
// /proc does not show this user the process's descriptors.
std::optional<bool> hasOpen(qint64 pid, const QString &node)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    if (!fds.isReadable())
        return std::nullopt;
    const QFileInfoList entries = fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot);
    return std::any_of(entries.cbegin(), entries.cend(),
                       [&node](const QFileInfo &fd) { return fd.symLinkTarget() == node; });
}

// Whether the process a lock file names still holds the device. A running
// process alone proves nothing: a program killed with SIGKILL leaves its lock
// file, and its process id is soon handed out again (32768 of them by
// default). Where /proc shows the process's descriptors, it holds the device
// only with one of them open on it; elsewhere the lock file's word stands.
bool stillHolds(qint64 pid, const QString &node)
{
    return isRunning(pid) && hasOpen(pid, node).value_or(true);
}

QString programName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
}

PortHolder holder(qint64 pid)
{
    return {pid, programName(pid)};
}

// "/dev/pts/3" to "pts_3", the name in LCK..pts_3.
QString lockName(const QString &path)
{
    QString name = path.startsWith(QLatin1String("/dev/")) ? path.mid(5) : path;
    return name.replace(QLatin1Char('/'), QLatin1Char('_'));
}

// A lock file is written the moment it is created (two system calls in a
// row). One that names no process a second after was left by a program
// killed in between; Qt would hold the device for 30 s after such a kill.
// Were it taken by mistake, the device's exclusive mode and flock would still
// keep a second program off it.
constexpr qint64 longestUnwrittenLockMs = 1000;

// The device's lock files that exist, with the process each names. The first
// line holds the process id, in Qt's format as in the older ones.
QList<LockFile> existingLockFiles(const QString &device, const QStringList &lockDirectories)
{
    const QString node = QFileInfo(device).canonicalFilePath();
    QList<LockFile> found;
    for (const QString &path : lockFilePaths(device, lockDirectories)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        bool isNumber = false;
        const qint64 pid = file.readLine().trimmed().toLongLong(&isNumber);
        if (isNumber && pid > 0)
            found.append({path, pid, stillHolds(pid, node)});
        else if (QFileInfo(path).lastModified().msecsTo(QDateTime::currentDateTime()) > longestUnwrittenLockMs)
            found.append({path, 0, false});
    }
    return found;
}

// The process that has the device open, where /proc lets this user see it.
std::optional<PortHolder> processWithDeviceOpen(const QString &device)
{
    const QString node = QFileInfo(device).canonicalFilePath();
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid.toLongLong() == 0 || pid == self)
            continue;
        if (hasOpen(pid.toLongLong(), node).value_or(false))
            return holder(pid.toLongLong());
    }
    return std::nullopt;
}

QString groupName(gid_t gid)
{
    const group *entry = ::getgrgid(gid);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

// Whether the user's account is in the group while this process is not: the
// group was joined after logging in.
bool joinedSinceLogin(gid_t gid)
{
    const passwd *user = ::getpwuid(::getuid());
    const group *entry = ::getgrgid(gid);
    if (!user || !entry)
        return false;
    bool member = user->pw_gid == gid;
    for (char **name = entry->gr_mem; *name && !member; ++name)
        member = qstrcmp(*name, user->pw_name) == 0;
    if (!member)
        return false;
    QList<gid_t> groups(::getgroups(0, nullptr));
    groups.resize(std::max(0, ::getgroups(int(groups.size()), groups.data())));
    return ::getegid() != gid && !groups.contains(gid);
}

PortCondition permissionDenied(const QString &device)
{
    PortCondition condition{PortCondition::State::PermissionDenied};
    struct stat node {};
    if (::stat(QFile::encodeName(device).constData(), &node) == 0) {
        condition.group = groupName(node.st_gid);
        condition.joinedSinceLogin = joinedSinceLogin(node.st_gid);
    }
    return condition;
}

} // namespace

QStringList systemLockDirectories()
{
    return {QStringLiteral("/var/lock"), QStringLiteral("/run/lock")};
}

QStringList lockFilePaths(const QString &device, const QStringList &lockDirectories)
{
    QStringList names{lockName(device)};
    const QString node = QFileInfo(device).canonicalFilePath();
    if (!node.isEmpty() && !names.contains(lockName(node)))
        names.append(lockName(node));

    QStringList directories; // /var/lock is often /run/lock
    for (const QString &directory : lockDirectories) {
        const QString real = QFileInfo(directory).canonicalFilePath();
        if (!real.isEmpty() && !directories.contains(real))
            directories.append(real);
    }
    QStringList paths;
    for (const QString &directory : directories) {
        for (const QString &name : names)
            paths.append(directory + QStringLiteral("/LCK..") + name);
    }
    return paths;
}

std::optional<std::pair<PortHolder, QString>> lockFileHolder(const QString &device,
                                                             const QStringList &lockDirectories)
{
    for (const LockFile &lock : existingLockFiles(device, lockDirectories)) {
        if (lock.running)
            return std::make_pair(holder(lock.pid), lock.path);
    }
    return std::nullopt;
}

void removeLeftBehindLockFiles(const QString &device)
{
    for (const LockFile &lock : existingLockFiles(device, systemLockDirectories())) {
        if (!lock.running)
            QFile::remove(lock.path);
    }
}

PortCondition currentCondition(const QString &device)
{
    const QByteArray path = QFile::encodeName(device);
    struct stat node {};
    if (::stat(path.constData(), &node) != 0)
        return {errno == ENOENT || errno == ENOTDIR ? PortCondition::State::Missing
                                                    : PortCondition::State::Failed};
    if (::access(path.constData(), R_OK | W_OK) != 0 && errno == EACCES)
        return permissionDenied(device);
    if (const auto held = lockFileHolder(device)) {
        PortCondition condition{PortCondition::State::InUse};
        condition.holder = held->first;
        condition.lockFile = held->second;
        return condition;
    }
    return {};
}

PortCondition failedOpenCondition(const QString &device)
{
    PortCondition condition = currentCondition(device);
    if (condition.state != PortCondition::State::Available)
        return condition;

    // Open it as the port does, to hear what the kernel says.
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
        case EBUSY: // another program has set the exclusive flag (TIOCEXCL)
            condition.state = PortCondition::State::InUse;
            condition.holder = processWithDeviceOpen(device);
            return condition;
        case EACCES:
        case EPERM:
            return permissionDenied(device);
        case ENOENT:
            return {PortCondition::State::Missing};
        default:
            return {PortCondition::State::Failed};
        }
    }
    ::close(fd);
    // The port refuses a lock file it may not remove, even when its process has ended.
    for (const LockFile &lock : existingLockFiles(device, systemLockDirectories())) {
        if (!lock.running) {
            condition.state = PortCondition::State::StaleLock;
            condition.holder = PortHolder{lock.pid, {}};
            condition.lockFile = lock.path;
            return condition;
        }
    }
    return {PortCondition::State::Failed};
}

PortCondition lockHeldCondition(const QString &device)
{
    PortCondition condition{PortCondition::State::InUse};
    condition.holder = processWithDeviceOpen(device);
    return condition;
}

QString portConditionText(const QString &path, const PortCondition &condition,
                          const QStringList &ports, const QString &systemReason)
{
    // Names may hold any byte but "/" and NUL: none reaches the terminal raw.
    const QString device = FileName::shown(path);
    const QString lockFile = FileName::shown(condition.lockFile);
    QStringList shownPorts;
    for (const QString &port : ports)
        shownPorts.append(FileName::shown(port));
    switch (condition.state) {
    case PortCondition::State::Missing:
        if (ports.isEmpty())
            return QStringLiteral("%1 does not exist, and this computer has no serial ports. "
                                  "Is the adapter plugged in?")
                .arg(device);
        return QStringLiteral("%1 does not exist. The serial ports on this computer are: %2.")
            .arg(device, shownPorts.join(QStringLiteral(", ")));
    case PortCondition::State::PermissionDenied:
        if (condition.group.isEmpty())
            return QStringLiteral("Permission denied for %1.").arg(device);
        if (condition.joinedSinceLogin)
            return QStringLiteral("Permission denied for %1: it belongs to the group %2, which your "
                                  "account joined after this session began. The new group applies "
                                  "after you log in again.")
                .arg(device, condition.group);
        if (condition.group == QLatin1String("root"))
            return QStringLiteral("Permission denied for %1: it belongs to the group root. A udev rule "
                                  "can give it to the group dialout; join that with 'sudo usermod -aG "
                                  "dialout $USER', which applies after you log in again.")
                .arg(device);
        return QStringLiteral("Permission denied for %1: it belongs to the group %2. Join it with "
                              "'sudo usermod -aG %2 $USER'; the new group applies after you log in again.")
            .arg(device, condition.group);
    case PortCondition::State::InUse: {
        QString text;
        if (!condition.holder)
            text = QStringLiteral("%1 is in use: another program has it open exclusively").arg(device);
        else if (condition.holder->program.isEmpty())
            text = QStringLiteral("%1 is in use by process %2").arg(device).arg(condition.holder->pid);
        else
            text = QStringLiteral("%1 is in use by process %2 (%3)")
                       .arg(device)
                       .arg(condition.holder->pid)
                       .arg(condition.holder->program);
        if (!lockFile.isEmpty())
            text += QStringLiteral(", as its lock file %1 says").arg(lockFile);
        return text + QStringLiteral(". Close that program, or choose another port.");
    }
    case PortCondition::State::StaleLock:
        return QStringLiteral("%1 is locked by %2, which process %3 left behind when it ended, and this "
                              "user may not remove it. Remove it with 'sudo rm %2'.")
            .arg(device, lockFile)
            .arg(condition.holder ? condition.holder->pid : 0);
    case PortCondition::State::Available:
    case PortCondition::State::Failed:
        break;
    }
    return QStringLiteral("%1: %2").arg(device, systemReason);
}

QStringList systemSerialPorts()
{
    QStringList ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.append(info.systemLocation());
    ports.sort();
    return ports;
}

bool isSameDevice(const QString &first, const QString &second)
{
    struct stat firstNode {};
    struct stat secondNode {};
    if (::stat(FileName::toBytes(first).constData(), &firstNode) == 0
        && ::stat(FileName::toBytes(second).constData(), &secondNode) == 0)
        return firstNode.st_dev == secondNode.st_dev && firstNode.st_ino == secondNode.st_ino;
    const auto absolute = [](const QString &path) {
        return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    };
    return absolute(first) == absolute(second);
}

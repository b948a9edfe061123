#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Why a serial device cannot be opened, in the user's terms and with the
// path the user gave: missing, in use (and by whom), or not permitted (and
// which group would permit it).

// A process that holds a serial device.
struct PortHolder
{
    qint64 pid = 0;
    QString program; // its name as ps shows it; empty when the system does not tell
};

// What the system tells about a device node.
struct PortCondition
{
    enum class State { Available, Missing, PermissionDenied, InUse, StaleLock, Failed };

    State state = State::Available;
    QString group;                    // PermissionDenied: the group that owns the node
    bool joinedSinceLogin = false;    // PermissionDenied: the account is in that group, this session not yet
    std::optional<PortHolder> holder; // InUse: the holding process, where the system tells
    QString lockFile;                 // InUse through a lock file, StaleLock: the lock file
};

// The lock-file folders of serial devices: /var/lock and /run/lock.
QStringList systemLockDirectories();

// The lock files (LCK..name) that programs take for the device: the name
// from the path given, as Qt takes it, and the node's own, as minicom and
// uucp take it.
QStringList lockFilePaths(const QString &device, const QStringList &lockDirectories);

// The process named in one of the device's lock files, and that file, while
// the process holds the device. A lock file whose process has ended, or whose
// process id now belongs to a process without the device open, holds nothing.
std::optional<std::pair<PortHolder, QString>>
lockFileHolder(const QString &device, const QStringList &lockDirectories = systemLockDirectories());

// Removes the device's lock files that hold nothing (see above), where this
// user may. Qt removes those of ended processes itself, but takes a reused
// process id of a program of its own name for the holder.
void removeLeftBehindLockFiles(const QString &device);

// The device's condition as far as the system tells without opening it.
PortCondition currentCondition(const QString &device);

// The condition of a device that just failed to open: the above, and whether
// the kernel keeps it exclusive to another program.
PortCondition failedOpenCondition(const QString &device);

// The condition of a device that opened while another open of it, under any
// name, holds its advisory lock: in use, by the process that has it open.
PortCondition lockHeldCondition(const QString &device);

// The message for a device that did not open. ports are the serial ports the
// system has (for a missing one); systemReason is the port's own error text,
// for a failure the system does not explain.
QString portConditionText(const QString &device, const PortCondition &condition,
                          const QStringList &ports, const QString &systemReason);

// Whether two paths reach one device: the same node through links (or as
// hard links), or, for paths that lead nowhere, the same path.
bool isSameDevice(const QString &first, const QString &second);

// The device paths of the system's serial ports.
QStringList systemSerialPorts();

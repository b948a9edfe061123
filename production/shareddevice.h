#pragma once

#include <QStringList>

#include <optional>

// Two of a job's ports that reach one device, by their places in the list.
struct SharedDevice
{
    qsizetype first;
    qsizetype second;
};

// The first two ports that reach one device (a link and its node, or one path
// twice); none when each port is a device of its own. Two boards on one
// device would talk over each other on one line.
std::optional<SharedDevice> firstSharedDevice(const QStringList &ports);

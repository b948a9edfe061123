/*
 * Gathers what the system knows of serial ports into entries and turns those into text. Listing
 * all ports and looking up a single path both build their entries through entryOf, which joins
 * Qt's port information, the by-id link and the condition of the node. portListing then renders
 * them with the help of usbIdText and accessText. Nothing is cached: an entry is a snapshot, and
 * its condition can be out of date by the time it is printed.
 */
#include "transport/serialportlist.h"

#include "base/filename.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>

namespace {

SerialPortEntry entryOf(const QSerialPortInfo &info, const QString &device, const QString &byIdDirectory)
{
    SerialPortEntry entry;
    entry.device = device;
    entry.byId = byIdName(device, byIdDirectory);
    // The IDs stay unset rather than 0 when Qt has none, which is how usbIdText tells an unknown
    // ID from a real one.
    if (info.hasVendorIdentifier())
        entry.vendorId = info.vendorIdentifier();
    if (info.hasProductIdentifier())
        entry.productId = info.productIdentifier();
    entry.serialNumber = info.serialNumber();
    entry.description = info.description();
    // The manufacturer is added only if the description lacks it: "USB Serial" from "Maker"
    // becomes "USB Serial (Maker)", while "Maker Serial" stays as it is.
    if (!info.manufacturer().isEmpty() && !entry.description.contains(info.manufacturer()))
        entry.description = entry.description.isEmpty()
            ? info.manufacturer()
            : QStringLiteral("%1 (%2)").arg(entry.description, info.manufacturer());
    entry.condition = currentCondition(device);
    return entry;
}

QString hexId(quint16 id)
{
    // Pads to four lowercase hex digits, so 1027 gives "0403".
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0'));
}

} // namespace

QList<SerialPortEntry> systemPortEntries(const QString &byIdDirectory)
{
    QList<SerialPortEntry> entries;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        entries.append(entryOf(info, info.systemLocation(), byIdDirectory));
    // Paths compare as plain text, so /dev/ttyUSB10 comes before /dev/ttyUSB2.
    std::sort(entries.begin(), entries.end(),
              [](const SerialPortEntry &a, const SerialPortEntry &b) { return a.device < b.device; });
    return entries;
}

SerialPortEntry portEntry(const QString &device, const QString &byIdDirectory)
{
    // Qt's list is searched by the resolved node, so a link finds its port, yet the entry keeps
    // the path as given.
    const QString node = QFileInfo(device).canonicalFilePath();
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (!node.isEmpty() && info.systemLocation() == node)
            return entryOf(info, device, byIdDirectory);
    }
    // An empty QSerialPortInfo leaves the IDs unset and the texts empty; the link and the
    // condition are still looked up.
    return entryOf(QSerialPortInfo(), device, byIdDirectory);
}

QString byIdName(const QString &device, const QString &byIdDirectory)
{
    const QString node = QFileInfo(device).canonicalFilePath();
    if (node.isEmpty())
        return {};
    const QDir links(byIdDirectory);
    // QDir::System is needed because these links lead to device nodes, which QDir::Files alone
    // leaves out. Sorting by name makes the choice repeatable when several links reach one node.
    for (const QFileInfo &link : links.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot,
                                                     QDir::Name)) {
        if (link.isSymLink() && link.canonicalFilePath() == node)
            return link.absoluteFilePath();
    }
    return {};
}

QString accessText(const PortCondition &condition)
{
    switch (condition.state) {
    case PortCondition::State::Available:
        return QStringLiteral("yes");
    case PortCondition::State::Missing:
        return QStringLiteral("no, it does not exist");
    case PortCondition::State::PermissionDenied:
        if (condition.group.isEmpty())
            return QStringLiteral("no, permission denied");
        if (condition.joinedSinceLogin)
            return QStringLiteral("no, not before you log in again (group %1)").arg(condition.group);
        return QStringLiteral("no, only the group %1 may").arg(condition.group);
    case PortCondition::State::InUse:
        // The process number is filled in before the name, so a percent sign in a program's name
        // is not taken for a placeholder.
        if (condition.holder && !condition.holder->program.isEmpty())
            return QStringLiteral("no, in use by process %1 (%2)")
                .arg(condition.holder->pid)
                .arg(condition.holder->program);
        if (condition.holder)
            return QStringLiteral("no, in use by process %1").arg(condition.holder->pid);
        return QStringLiteral("no, in use");
    case PortCondition::State::StaleLock:
        return QStringLiteral("no, locked by %1").arg(FileName::shown(condition.lockFile));
    case PortCondition::State::Failed:
        break;
    }
    return QStringLiteral("unknown");
}

QString usbIdText(const SerialPortEntry &entry)
{
    if (!entry.vendorId || !entry.productId)
        return {};
    return hexId(*entry.vendorId) + QLatin1Char(':') + hexId(*entry.productId);
}

QString portListing(const QList<SerialPortEntry> &entries)
{
    QString text;
    for (const SerialPortEntry &entry : entries) {
        // Each block already ends in a line break, so one more puts an empty line between blocks.
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += FileName::shown(entry.device) + QLatin1Char('\n');
        const auto line = [&](const char *label, const QString &value) {
            if (!value.isEmpty())
                text += QStringLiteral("  %1 %2\n").arg(QString::fromLatin1(label).leftJustified(12), value);
        };
        line("by-id:", FileName::shown(entry.byId));
        line("USB ID:", usbIdText(entry));
        line("serial:", entry.serialNumber);
        line("description:", entry.description);
        line("may open:", accessText(entry.condition));
    }
    return text;
}

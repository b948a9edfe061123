#pragma once

#include "transport/portdiagnosis.h"

#include <QList>
#include <QString>

#include <optional>

// One serial port as 'kelvra-cli ports' shows it.
struct SerialPortEntry
{
    QString device;       // /dev/ttyUSB0
    QString byId;         // its stable name in /dev/serial/by-id; empty when it has none
    std::optional<quint16> vendorId;
    std::optional<quint16> productId;
    QString serialNumber; // the adapter's, where it tells
    QString description;  // "FT232R USB UART", with the manufacturer where known
    PortCondition condition;
};

inline const QString serialByIdDirectory = QStringLiteral("/dev/serial/by-id");

// The system's serial ports, in the order of their paths.
QList<SerialPortEntry> systemPortEntries(const QString &byIdDirectory = serialByIdDirectory);

// The one device given: a listed port with all the system knows of it, or
// any other path (a pty, a link, a missing device) with what its node tells.
SerialPortEntry portEntry(const QString &device, const QString &byIdDirectory = serialByIdDirectory);

// The link in byIdDirectory that leads to device; empty when none does.
QString byIdName(const QString &device, const QString &byIdDirectory);

// Whether this user may open the port now, in a few words: "yes", or "no"
// and the reason.
QString accessText(const PortCondition &condition);

// The adapter's USB vendor and product IDs as "vvvv:pppp"; empty when unknown.
QString usbIdText(const SerialPortEntry &entry);

// The entries as 'ports' prints them: a block per port, a line per fact known.
QString portListing(const QList<SerialPortEntry> &entries);

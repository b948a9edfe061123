#include "cli/clisession.h"
#include "cli/command.h"
#include "link/seriallink.h"
#include "platform/filename.h"
#include "platform/kelvraerror.h"
#include "platform/linesettings.h"
#include "platform/namedport.h"
#include "platform/networkaddress.h"
#include "platform/serialportlist.h"

#include <QStringList>

namespace {

const QString portOption = QStringLiteral("port");

QString factLine(const QString &label, const QString &value)
{
    return QStringLiteral("  %1 %2\n").arg(label.leftJustified(12), value);
}

// A network port: whether it connects and, where the client sets the line,
// which of the rates --baud offers the server takes. The boot loader's own
// rate is the one that must be taken; the line is left at it.
int checkNetworkPort(CliSession &session, const QString &url)
{
    const NetworkAddress address = NetworkAddress::parse(url);
    NamedPort port;
    port.setPortName(url);
    QString text = FileName::shown(url) + QLatin1Char('\n');
    const auto finish = [&](int status) {
        session.out() << text;
        return status;
    };
    try {
        port.open();
    } catch (const KelvraError &error) {
        text += factLine(QStringLiteral("connects:"), QStringLiteral("no"));
        session.feedback().status(error.message());
        return finish(CliExit::failed);
    }
    if (!address.setsLineSettings()) {
        text += factLine(QStringLiteral("connects:"), QStringLiteral("yes (raw; the server sets the line)"));
        return finish(CliExit::ok);
    }
    text += factLine(QStringLiteral("connects:"), QStringLiteral("yes (telnet COM port control)"));
    QStringList taken;
    QString refusal;
    for (const int rate : LineSettings::standardRates) {
        try {
            port.applyLineSettings(ispLineSettingsAt(rate));
            taken << QString::number(rate);
        } catch (const KelvraError &error) {
            if (!port.isOpen()) {
                session.feedback().status(error.message());
                return finish(CliExit::failed);
            }
            if (rate == ispBaudRate())
                refusal = error.message();
        }
    }
    text += factLine(QStringLiteral("takes:"), taken.isEmpty() ? QStringLiteral("no rate")
                                                               : taken.join(QStringLiteral(", ")) + QStringLiteral(" baud"));
    try {
        port.applyLineSettings(ispLineSettings);
    } catch (const KelvraError &) {
        // Refused already, and said so below.
    }
    if (!refusal.isEmpty()) {
        session.feedback().status(refusal);
        return finish(CliExit::failed);
    }
    return finish(CliExit::ok);
}

// The system's serial ports; with --port only that one, and whether it opens.
int runPorts(CliSession &session)
{
    if (session.parser().isSet(portOption)) {
        const QString device = session.devicePath(session.parser().value(portOption));
        if (NetworkAddress::isNetworkName(device))
            return checkNetworkPort(session, device);
        const SerialPortEntry entry = portEntry(device);
        session.out() << portListing({entry});
        if (entry.condition.state == PortCondition::State::Available)
            return CliExit::ok;
        session.feedback().status(portConditionText(device, entry.condition, systemSerialPorts(), {}));
        return CliExit::failed;
    }
    const QList<SerialPortEntry> entries = systemPortEntries();
    if (entries.isEmpty())
        session.feedback().status(QStringLiteral("No serial ports were found. Is the adapter plugged in?"));
    session.out() << portListing(entries);
    return CliExit::ok;
}

const CliCommandRegistration ports({
    QStringLiteral("ports"),
    QStringLiteral("ports [--port DEVICE]"),
    QStringLiteral("List the serial ports with their stable names, USB IDs and whether you may open "
                   "them; with --port, that one only (exit status 1 when it cannot be opened); for "
                   "a network port, whether it connects and which rates its server takes."),
    {},
    runPorts,
    CliShared::Port,
    0,
});

} // namespace

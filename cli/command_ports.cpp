/*
 * Lists the system's serial ports, or checks the one that --port names. runPorts sends a network
 * name to checkNetworkPort, which opens the port and tries rates on it, and looks up any other
 * name with portEntry, whose condition tells whether the port may be opened. NetworkPortCheck
 * gathers what the network check finds, and its text and JSON writers show only as much as was
 * found out. The JSON of both kinds of port goes through portsLine, so its outer form is the same.
 */
#include "base/filename.h"
#include "base/filename.h"
#include "base/kelvraerror.h"
#include "cli/clisession.h"
#include "cli/command.h"
#include "cli/jsonresults.h"
#include "protocol/seriallink.h"
#include "runtime/systemclock.h"
#include "transport/linesettings.h"
#include "transport/namedport.h"
#include "transport/networkaddress.h"
#include "transport/serialportlist.h"

#include <QStringList>

#include <optional>

namespace {

const QString portOption = QStringLiteral("port");

// Labels are padded to 12 characters so that the values line up: "takes:" gets six spaces, then
// the one before the value.
QString factLine(const QString &label, const QString &value)
{
    return QStringLiteral("  %1 %2\n").arg(label.leftJustified(12), value);
}

// What ports found out about a network port.
struct NetworkPortCheck
{
    QString url;
    bool connects = false;
    bool setsLine = false; // telnet COM port control: the client sets the line
    // The rates of --baud its server took, once every one was tried.
    std::optional<QStringList> taken;
};

QString networkPortText(const NetworkPortCheck &check)
{
    QString text = FileName::shown(check.url) + QLatin1Char('\n');
    // Line control and rates are known only after a connection, so without one the text ends here.
    if (!check.connects)
        return text + factLine(QStringLiteral("connects:"), QStringLiteral("no"));
    text += factLine(QStringLiteral("connects:"), check.setsLine
                                                      ? QStringLiteral("yes (telnet COM port control)")
                                                      : QStringLiteral("yes (raw; the server sets the line)"));
    if (check.taken)
        text += factLine(QStringLiteral("takes:"), check.taken->isEmpty()
                                                       ? QStringLiteral("no rate")
                                                       : check.taken->join(QStringLiteral(", ")) + QStringLiteral(" baud"));
    return text;
}

QByteArray networkPortJson(const NetworkPortCheck &check)
{
    JsonFields fields = {{"device", jsonText(FileName::shown(check.url))}, {"connects", jsonText(check.connects)}};
    if (check.connects)
        fields.append({"line_control", jsonText(check.setsLine)});
    // No value and an empty list differ: without a value the field is left out, while an empty
    // list is written as [], for a server that refused every rate.
    if (check.taken) {
        QList<QByteArray> rates;
        // checkNetworkPort made these texts with QString::number, so toInt cannot fail.
        for (const QString &rate : *check.taken)
            rates.append(jsonText(rate.toInt()));
        fields.append({"takes", jsonArray(rates)});
    }
    return orderedObject(fields);
}

QByteArray serialPortJson(const SerialPortEntry &entry)
{
    return orderedObject({{"device", jsonText(FileName::shown(entry.device))},
                          {"by_id", jsonTextOrNull(FileName::shown(entry.byId))},
                          {"usb_id", jsonTextOrNull(usbIdText(entry))},
                          {"serial", jsonTextOrNull(entry.serialNumber)},
                          {"description", jsonTextOrNull(entry.description)},
                          {"may_open", jsonText(entry.condition.state == PortCondition::State::Available)},
                          {"access", jsonText(accessText(entry.condition))}});
}

QByteArray portsLine(const QList<QByteArray> &ports)
{
    return jsonLine("ports", {{"ports", jsonArray(ports)}});
}

void printEntries(CliSession &session, const QList<SerialPortEntry> &entries)
{
    if (!wantsJson(session)) {
        session.out() << portListing(entries);
        return;
    }
    QList<QByteArray> ports;
    for (const SerialPortEntry &entry : entries)
        ports.append(serialPortJson(entry));
    session.out() << portsLine(ports);
}

// A network port: whether it connects and, where the client sets the line,
// which of the rates --baud offers the server takes. The boot loader's own
// rate is the one that must be taken; the line is left at it.
int checkNetworkPort(CliSession &session, const QString &url)
{
    const NetworkAddress address = NetworkAddress::parse(url);
    NamedPort port(systemClock());
    port.setPortName(url);
    NetworkPortCheck check{url};
    // Captures check by reference, so it prints whatever has been filled in by the time it is
    // called. Every return below goes through it, so a failed check prints its result too, once.
    const auto finish = [&](int status) {
        if (wantsJson(session))
            session.out() << portsLine({networkPortJson(check)});
        else
            session.out() << networkPortText(check);
        return status;
    };
    try {
        port.open();
    } catch (const KelvraError &error) {
        session.feedback().status(error.message());
        return finish(CliExit::failed);
    }
    check.connects = true;
    check.setsLine = address.setsLineSettings();
    // A raw server keeps its own line settings, so there are no rates to try and taken stays
    // without a value.
    if (!check.setsLine)
        return finish(CliExit::ok);
    QStringList taken;
    QString refusal;
    for (const int rate : LineSettings::standardRates) {
        try {
            port.applyLineSettings(ispLineSettingsAt(rate));
            taken << QString::number(rate);
        } catch (const KelvraError &error) {
            // A refused rate leaves the port open, and the loop goes on to the next. A closed port
            // means that the connection is gone: the check ends with taken still unset, since the
            // rates so far would pass for the full list.
            if (!port.isOpen()) {
                session.feedback().status(error.message());
                return finish(CliExit::failed);
            }
            // Other rates may be refused without failing the check; only the refusal of the boot
            // loader's rate is kept, and it decides the exit status below.
            if (rate == ispBaudRate())
                refusal = error.message();
        }
    }
    check.taken = taken;
    // The loop leaves the line at the last rate the server took, so the boot loader's settings
    // have to be applied again.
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
        // Printed whether or not the port may be opened; the condition decides only the exit
        // status and the message.
        printEntries(session, {entry});
        if (entry.condition.state == PortCondition::State::Available)
            return CliExit::ok;
        session.feedback().status(portConditionText(device, entry.condition, systemSerialPorts(), {}));
        return CliExit::failed;
    }
    const QList<SerialPortEntry> entries = systemPortEntries();
    // Finding no port is not a failure: the empty list is still printed, so --json gives its line
    // in this case too, and the status is ok.
    if (entries.isEmpty())
        session.feedback().status(QStringLiteral("No serial ports were found. Is the adapter plugged in?"));
    printEntries(session, entries);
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

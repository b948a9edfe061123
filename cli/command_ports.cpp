#include "cli/clisession.h"
#include "cli/command.h"
#include "platform/serialportlist.h"

namespace {

const QString portOption = QStringLiteral("port");

// The system's serial ports; with --port only that one, and whether it opens.
int runPorts(CliSession &session)
{
    if (session.parser().isSet(portOption)) {
        const QString device = session.devicePath(session.parser().value(portOption));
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
                   "them; with --port, that one only (exit status 1 when it cannot be opened)."),
    {},
    runPorts,
    CliShared::Port,
    0,
});

} // namespace

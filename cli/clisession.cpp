/*
 * Resolves the command line's options into checked values and opens the one link that a command's
 * operations share. Options with defaults are looked up through defaultedOption(), and the part
 * found that way sets the limits for the address range and the oscillator. device() gathers these
 * values, opens the board on its first call and hands out the same context afterwards. While the
 * board is open, a caught signal reaches it through m_link. A record, if kept, must be set before
 * device() runs, because the port and part are noted only as the link opens.
 */
#include "cli/clisession.h"

#include "base/devicetext.h"
#include "base/filename.h"
#include "base/hexformat.h"
#include "base/kelvraerror.h"
#include "base/rangecheck.h"
#include "cli/command.h"
#include "cli/commandline.h"
#include "cli/imageformat.h"
#include "production/baudoption.h"
#include "production/boardconnection.h"
#include "production/boardname.h"
#include "production/jobcheck.h"
#include "production/joberror.h"
#include "production/jobrecord.h"
#include "protocol/portmap.h"
#include "protocol/seriallink.h"
#include "runtime/interruption.h"
#include "sim/simstatefile.h"
#include "sim/simulator.h"
#include "transport/networkaddress.h"

#include <QRegularExpression>

namespace {

// In MHz, the limit oscillator() hands to CalcFosc when no part supplies its MaxFreq.
constexpr int maxFreqWithoutPart = 40;
// The simulated part has no crystal of its own; without --osc it runs as on
// the most common board.
const QString simulatedOscillator = QStringLiteral("11.0592");

} // namespace

void requireBlockErase(const ChipRecord &part)
{
    if (const QString refusal = blockEraseRefusal(part); !refusal.isEmpty())
        throw CliError(CliExit::usage, refusal);
}

// The order of the members matters: they are destroyed from last to first, so the board lets go of
// the simulator's port, and the state of its reference to the simulator, before the simulator
// itself goes.
struct CliSession::Connection
{
    std::unique_ptr<Simulator> simulator;
    std::optional<SimStateFile> simulatorState; // with --sim-state
    std::optional<JobBoard> board;
};

CliSession::CliSession(const QCommandLineParser &parser, QStringList arguments,
                       CliFeedback &feedback, SettingsStore &settings, QIODevice &results,
                       const Interruption &interruption)
    : m_parser(parser), m_arguments(std::move(arguments)), m_feedback(feedback),
      m_settings(settings), m_interruption(interruption), m_out(&results)
{
}

CliSession::~CliSession()
{
    // The handler uses m_link, which points into the connection about to be destroyed. If no link
    // was ever opened, disconnecting the empty handle does nothing.
    QObject::disconnect(m_stopOnSignal);
}

const PartsTable &CliSession::parts() const
{
    // The table is mutable so that const lookups can load it. A notice from the load is therefore
    // shown once per session, at the first lookup.
    if (!m_parts) {
        m_parts.emplace();
        if (const QString notice = m_parts->LoadParts(m_settings); !notice.isEmpty())
            m_feedback.status(notice);
    }
    return *m_parts;
}

std::optional<ChipRecord> CliSession::part() const
{
    const std::optional<QString> number = defaultedOption(QStringLiteral("part"));
    if (!number)
        return std::nullopt;
    // A slot of 0 means the number was not found, so it must not reach ReadChipArray.
    if (const int slot = parts().find(*number))
        return parts().ReadChipArray(slot);
    throw CliError(CliExit::usage,
                   QStringLiteral("Unknown part '%1'; 'kelvra-cli parts' lists them.").arg(*number));
}

ChipRecord CliSession::requirePart() const
{
    const std::optional<ChipRecord> selected = part();
    // Only a missing number ends here; an unknown one has already thrown in part().
    if (!selected)
        throw CliError(CliExit::usage, QStringLiteral("This command needs --part NUMBER."));
    return *selected;
}

int CliSession::chipEnd() const
{
    const std::optional<ChipRecord> selected = part();
    // Size counts bytes, so the last address is one less: a Size of 8192 gives 1FFFh.
    return selected ? selected->Size - 1 : 0xFFFF;
}

AddressRange CliSession::range(const AddressRange &fallback) const
{
    // Kept as text beside the number so that a fault message quotes the start as the user typed
    // it, or the fallback's start in hex.
    QString startText = Dec4Hex(fallback.start);
    AddressRange range = fallback;
    if (m_parser.isSet(QStringLiteral("start"))) {
        startText = addressOption(QStringLiteral("start"));
        range.start = startText.toInt(nullptr, 16);
    }
    if (m_parser.isSet(QStringLiteral("end")))
        range.end = addressOption(QStringLiteral("end")).toInt(nullptr, 16);
    // The range boxes' own rules, except that a refused value ends the
    // command instead of being replaced: a script must not program another range.
    const int end = chipEnd();
    // Checked only after both options are laid over the fallback, so that --start alone is still
    // tested against the fallback's end, and --end alone against its start.
    if (const RangeFault fault = checkRange(range, end); fault != RangeFault::None)
        throw CliError(CliExit::usage, rangeFaultText(fault, startText, end));
    return range;
}

std::optional<QString> CliSession::defaultedOption(const QString &option) const
{
    // An option that is given counts even when its value is empty, and so does a job file's entry;
    // an empty environment variable counts as not set.
    if (m_parser.isSet(option))
        return m_parser.value(option);
    if (const auto fromJob = m_jobDefaults.constFind(option); fromJob != m_jobDefaults.cend())
        return *fromJob;
    const QString fromEnvironment = qEnvironmentVariable(qPrintable(defaultVariable(option)));
    if (fromEnvironment.isEmpty())
        return std::nullopt;
    return fromEnvironment;
}

QString CliSession::addressOption(const QString &option) const
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,4}$"));
    const QString text = m_parser.value(option);
    if (!hex.match(text).hasMatch())
        throw CliError(CliExit::usage,
                       QStringLiteral("--%1 takes an address of one to four hex digits, not '%2'.")
                           .arg(option, text));
    return text;
}

QString CliSession::devicePath(const QString &port) const
{
    // An empty name would open the device folder itself.
    if (port.isEmpty())
        throw CliError(CliExit::usage,
                       QStringLiteral("--port needs a DEVICE: a path, Com1..Com4, tcp://HOST:PORT or "
                                      "rfc2217://HOST:PORT."));
    const int com = PortMap::comNumber(port);
    // comNumber gives 0 for anything but a Com name. The network test below looks at the mapped
    // device, so a Com port that the settings map to a network address is checked like one typed
    // directly.
    const QString device = com ? PortMap::devicePath(m_settings, com) : port;
    if (!NetworkAddress::isNetworkName(device))
        return device;
    std::optional<NetworkAddress> address;
    try {
        address = NetworkAddress::parse(device);
    } catch (const KelvraError &error) {
        throw CliError(CliExit::usage, error.message());
    }
    // optionNames(): the options given; "ports" has no --baud to ask about.
    if (!address->setsLineSettings() && m_parser.optionNames().contains(BaudOption::name)
        && m_parser.value(BaudOption::name) == BaudOption::automatic)
        throw CliError(CliExit::usage,
                       QStringLiteral("--baud auto cannot change the rate of %1: a raw port leaves the "
                                      "rate to its server. Give --baud with the rate the server uses, "
                                      "or reach the port by rfc2217://.")
                           .arg(FileName::shown(device)));
    return device;
}

bool CliSession::simulated() const
{
    return m_parser.isSet(QStringLiteral("sim")) || m_parser.isSet(QStringLiteral("sim-boards"));
}

Oscillator CliSession::oscillator() const
{
    const std::optional<QString> oscOption = defaultedOption(QStringLiteral("osc"));
    if (!oscOption && !simulated())
        throw CliError(CliExit::usage, QStringLiteral("This command needs --osc MHZ."));
    // The box reads the leading number of whatever is typed; a script's
    // "1e1" or "1,5" must not quietly mean 1 MHz.
    static const QRegularExpression plainDecimal(QStringLiteral(R"(^(\d+\.?\d*|\.\d+)$)"));
    // "12", "12." and ".5" pass, while "-12" and "12 MHz" are refused. The message names the
    // option or the environment variable; a value from a job file is reported under the variable's
    // name.
    if (oscOption && !plainDecimal.match(*oscOption).hasMatch())
        throw CliError(CliExit::usage,
                       QStringLiteral("%1 takes the frequency in MHz as a decimal number such as "
                                      "11.0592, not '%2'.")
                           .arg(m_parser.isSet(QStringLiteral("osc"))
                                    ? QStringLiteral("--osc")
                                    : defaultVariable(QStringLiteral("osc")),
                                *oscOption));
    const std::optional<ChipRecord> selected = part();
    // The default is only reached for a simulated part, and it goes through the same check against
    // the part's MaxFreq as a typed value.
    const OscillatorCheck osc = CalcFosc(oscOption.value_or(simulatedOscillator),
                                         selected ? selected->MaxFreq : maxFreqWithoutPart);
    if (!osc.accepted)
        throw CliError(CliExit::usage, osc.error);
    return Oscillator{osc.text, osc.fosc};
}

std::unique_ptr<FileWait> CliSession::waitForSave(const QString &file)
{
    return fileWaitForSave(*this, file);
}

DeviceContext &CliSession::device()
{
    // Tested before the open connection is returned, so that a signal between two operations also
    // keeps the second from starting on a link that is already open.
    if (m_interruption.signalNumber() != 0)
        throw CliInterrupted();
    if (m_connection)
        return m_connection->board->connection()->context;

    // Resolved before anything is opened, so a wrong oscillator or part ends the command without
    // touching a port.
    const Oscillator osc = oscillator();
    const std::optional<ChipRecord> selected = part();
    const QList<int> rates = BaudOption::ratesToTry(m_parser.value(BaudOption::name));

    // Held locally until the board has settled. If opening throws, m_connection stays empty and
    // the half-opened board is released here.
    auto connection = std::make_unique<Connection>();
    QString device;
    // Simulation wins over a port, so a port set in the environment does not get in the way of
    // --sim.
    if (simulated()) {
        SimulatorOptions options;
        // Without a part the flash is 65536 bytes, which agrees with the FFFFh that chipEnd()
        // gives.
        options.flashSize = selected ? selected->Size : 65536;
        // Its oscillator times every rate --baud offers, at every "U".
        connection->simulator = std::make_unique<Simulator>(options);
        if (m_parser.isSet(QStringLiteral("sim-state"))) {
            try {
                connection->simulatorState.emplace(m_parser.value(QStringLiteral("sim-state")),
                                                   *connection->simulator);
            } catch (const KelvraError &error) {
                throw CliError(CliExit::fileError, error.message());
            }
        }
        device = connection->simulator->portName();
    } else if (const std::optional<QString> port = defaultedOption(QStringLiteral("port"))) {
        device = devicePath(*port);
    } else {
        throw CliError(CliExit::usage, QStringLiteral("Give --port DEVICE or --sim."));
    }

    m_boardName = simulated() ? QStringLiteral("sim") : FileName::shown(boardNames({device}).first());
    // Filled in before the open, so that a board that fails to open still leaves its port and part
    // in the record.
    if (m_record) {
        m_record->boardReached = true;
        m_record->port = simulated() ? QStringLiteral("sim") : device;
        m_record->part = selected ? selected->Number : QString();
    }
    const auto signalled = [this] { return m_interruption.signalNumber() != 0; };
    connection->board.emplace(BoardOpening{device, rates, osc, m_record != nullptr && m_identify,
                                           {signalled, [this] { return m_feedback.lastStatus(); }},
                                           [this](BoardConnection &connected) { watch(connected); }},
                              m_record);
    // A board that does not settle goes with its connection: no stop is for it any more.
    const auto unwatch = [this] {
        // Both steps come before the exception leaves this function, because the local connection
        // that m_link points into is destroyed on the way out.
        QObject::disconnect(m_stopOnSignal);
        m_link = nullptr;
    };
    try {
        connection->board->open(m_feedback);
    } catch (const JobError &) {
        unwatch();
        throw;
    } catch (const BoardStopped &) {
        // A signal during the wait for a network port's server, or during the
        // rate's trial, ends the job at once: what failed was the signal's doing.
        unwatch();
        throw CliInterrupted();
    }
    // Only the pointer moves; the Connection stays where it is on the heap, so m_link and the
    // board's references remain valid.
    m_connection = std::move(connection);
    return m_connection->board->connection()->context;
}

void CliSession::watch(BoardConnection &connected)
{
    if (m_parser.isSet(QStringLiteral("verbose"))) {
        connected.link.setTrace([](const QString &direction, const QString &text) {
            QTextStream(stderr) << direction << ' ' << escapedDeviceText(text) << '\n' << Qt::flush;
        });
    }
    // Set before the signal is connected, since stopOperation() dereferences it without a test.
    m_link = &connected.link;
    // Through the context, the stop runs in this session's thread: a board's
    // link is only ever touched by the board's own thread.
    m_stopOnSignal = QObject::connect(&m_interruption, &Interruption::caught, &m_stopContext,
                                      [this] { stopOperation(); });
}

QString CliSession::keepSimulatedPart()
{
    // A command that never opened the link, or ran without --sim-state, has nothing to write and
    // reports success.
    if (!m_connection || !m_connection->simulatorState)
        return {};
    try {
        m_connection->simulatorState->save();
    } catch (const KelvraError &error) {
        return error.message();
    }
    return {};
}

QString CliSession::failureResult()
{
    m_feedback.reportFailure();
    // The silent port's note does not alter the last status, so the result stays the failure's own
    // text with the port added: "X" becomes "X (HOST:PORT stopped answering)".
    QString result = m_feedback.lastStatus();
    if (m_connection) {
        if (const QString silent = silentNetworkPort(*m_connection->board->connection()); !silent.isEmpty()) {
            m_feedback.note(silent + QLatin1Char('.'));
            result += QStringLiteral(" (%1)").arg(silent);
        }
    }
    return result;
}

void CliSession::noteImage(const QString &file, const QByteArray &sha256)
{
    // Commands call this whether or not a record is kept; without one the details are dropped.
    if (!m_record)
        return;
    m_record->file = file;
    m_record->sha256 = sha256;
}

void CliSession::noteRange(const AddressRange &range)
{
    if (m_record)
        m_record->range = range;
}

void CliSession::stopOperation()
{
    SerialLink &link = *m_link;
    // Only the first signal names the step. A later one would find a status that has moved on
    // since the stop was asked for.
    if (m_record && m_record->stepAtStop.isEmpty())
        m_record->stepAtStop = m_feedback.lastStatus();
    // Requested even while aborts are held; the note then tells the user why the operation carries
    // on for now.
    link.AbortRequest = true;
    if (!link.abortsHeldFor().isEmpty())
        m_feedback.note(link.abortsHeldFor());
}

#include "cli/clisession.h"

#include "cli/command.h"

#include "link/hexformat.h"
#include "link/portmap.h"
#include "link/seriallink.h"
#include "platform/kelvraerror.h"
#include "platform/serialport.h"
#include "sim/simulator.h"

#include <QRegularExpression>

namespace {

constexpr int maxFreqWithoutPart = 40;
// The simulated part has no crystal of its own; without --osc it runs as on
// the most common board.
const QString simulatedOscillator = QStringLiteral("11.0592");

QString printable(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1String("\\r"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

int parseAddress(const QString &option, const QString &text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,4}$"));
    if (!hex.match(text).hasMatch())
        throw CliError(CliExit::usage,
                       QStringLiteral("--%1 takes an address of one to four hex digits, not '%2'.")
                           .arg(option, text));
    return text.toInt(nullptr, 16);
}

} // namespace

struct CliSession::Connection
{
    std::unique_ptr<Simulator> simulator;
    SerialPort port;
    std::unique_ptr<SerialLink> link;
    std::unique_ptr<DeviceContext> context;
};

CliSession::CliSession(const QCommandLineParser &parser, QStringList arguments,
                       CliFeedback &feedback, SettingsStore &settings)
    : m_parser(parser), m_arguments(std::move(arguments)), m_feedback(feedback),
      m_settings(settings), m_out(stdout)
{
}

CliSession::~CliSession() = default;

std::optional<ChipRecord> CliSession::part() const
{
    if (!m_parser.isSet(QStringLiteral("part")))
        return std::nullopt;
    const QString number = m_parser.value(QStringLiteral("part"));
    for (const ChipRecord &record : builtInParts()) {
        if (record.Number.compare(number, Qt::CaseInsensitive) == 0)
            return record;
    }
    throw CliError(CliExit::usage,
                   QStringLiteral("Unknown part '%1'; 'kelvra-cli parts' lists them.").arg(number));
}

ChipRecord CliSession::requirePart() const
{
    const std::optional<ChipRecord> selected = part();
    if (!selected)
        throw CliError(CliExit::usage, QStringLiteral("This command needs --part NUMBER."));
    return *selected;
}

int CliSession::chipEnd() const
{
    const std::optional<ChipRecord> selected = part();
    return selected ? selected->Size - 1 : 0xFFFF;
}

AddressRange CliSession::range(const AddressRange &fallback) const
{
    AddressRange range = fallback;
    if (m_parser.isSet(QStringLiteral("start")))
        range.start = parseAddress(QStringLiteral("start"), m_parser.value(QStringLiteral("start")));
    if (m_parser.isSet(QStringLiteral("end")))
        range.end = parseAddress(QStringLiteral("end"), m_parser.value(QStringLiteral("end")));
    const int end = chipEnd();
    if (range.start > end)
        throw CliError(CliExit::usage,
                       QStringLiteral("Start Address is Out of Range of Chip. Must be between 0000 and ")
                           + Dec4Hex(end) + QStringLiteral("."));
    if (range.end < range.start || range.end > end)
        throw CliError(CliExit::usage,
                       QStringLiteral("End Address is Out of Range of Chip. It must be between ")
                           + Dec4Hex(range.start) + QStringLiteral(" and ") + Dec4Hex(end)
                           + QStringLiteral("."));
    return range;
}

DeviceContext &CliSession::device()
{
    if (m_connection)
        return *m_connection->context;

    const bool simulated = m_parser.isSet(QStringLiteral("sim"));
    if (!m_parser.isSet(QStringLiteral("osc")) && !simulated)
        throw CliError(CliExit::usage, QStringLiteral("This command needs --osc MHZ."));
    const std::optional<ChipRecord> selected = part();
    const QString oscText =
        m_parser.isSet(QStringLiteral("osc")) ? m_parser.value(QStringLiteral("osc")) : simulatedOscillator;
    const OscillatorCheck osc =
        CalcFosc(oscText, selected ? selected->MaxFreq : maxFreqWithoutPart);
    if (!osc.accepted)
        throw CliError(CliExit::usage, osc.error);

    auto connection = std::make_unique<Connection>();
    QString device;
    if (simulated) {
        SimulatorOptions options;
        options.flashSize = selected ? selected->Size : 65536;
        connection->simulator = std::make_unique<Simulator>(options);
        device = connection->simulator->portName();
    } else if (m_parser.isSet(QStringLiteral("port"))) {
        device = m_parser.value(QStringLiteral("port"));
        if (const int com = PortMap::comNumber(device))
            device = PortMap::devicePath(m_settings, com);
    } else {
        throw CliError(CliExit::usage, QStringLiteral("Give --port DEVICE or --sim."));
    }

    connection->port.setPortName(device);
    try {
        connection->port.open();
        connection->port.applyLineSettings(QStringLiteral("19200,n,8,1"));
    } catch (const KelvraError &error) {
        throw CliError(CliExit::failed,
                       QStringLiteral("Error Setting Comm Port:\n") + error.message());
    }
    connection->link = std::make_unique<SerialLink>(connection->port);
    if (m_parser.isSet(QStringLiteral("verbose"))) {
        connection->link->setTrace([](const QString &direction, const QString &text) {
            QTextStream(stderr) << direction << ' ' << printable(text) << '\n' << Qt::flush;
        });
    }
    connection->context = std::make_unique<DeviceContext>(
        DeviceContext{*connection->link, m_feedback, Oscillator{osc.text, osc.fosc}});
    m_connection = std::move(connection);
    return *m_connection->context;
}

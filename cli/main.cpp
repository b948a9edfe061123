// kelvra-cli: the same operations as the desktop programmer, for scripts and
// production lines. Status messages go to stderr, results to stdout.

#include "cli/clifeedback.h"
#include "cli/clisession.h"
#include "cli/command.h"
#include "link/portmap.h"
#include "platform/filename.h"
#include "platform/settingsstore.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

QList<QCommandLineOption> globalOptions()
{
    return {
        {QStringLiteral("port"), QStringLiteral("Serial device path, or Com1..Com4 (settings \"Ports\")."),
         QStringLiteral("DEVICE")},
        {QStringLiteral("sim"), QStringLiteral("Use a built-in simulated part of the size of --part.")},
        {QStringLiteral("osc"), QStringLiteral("Target oscillator frequency in MHz (1 to the part's MaxFreq)."),
         QStringLiteral("MHZ")},
        {QStringLiteral("part"), QStringLiteral("Part number, as 'parts' lists them."),
         QStringLiteral("NUMBER")},
        {QStringLiteral("start"), QStringLiteral("Start address of the range, hex."), QStringLiteral("HHHH")},
        {QStringLiteral("end"), QStringLiteral("End address of the range, hex."), QStringLiteral("HHHH")},
        {QStringLiteral("yes"), QStringLiteral("Answer Yes to every confirmation question.")},
        {{QStringLiteral("q"), QStringLiteral("quiet")},
         QStringLiteral("Print results only (and the last message of a failure).")},
        {{QStringLiteral("v"), QStringLiteral("verbose")},
         QStringLiteral("Print every record sent and every reply on stderr.")},
        {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")},
        {QStringLiteral("version"), QStringLiteral("Show the version.")},
    };
}

QString helpText(const QCommandLineParser &parser, const QList<CliCommand> &commands)
{
    QString text = QStringLiteral("Usage: kelvra-cli [options] COMMAND [arguments]\n\nCommands:\n");
    for (const CliCommand &command : commands)
        text += QStringLiteral("  %1\n      %2\n").arg(command.synopsis, command.summary);
    text += QStringLiteral("\nExit status: 0 success, 1 the operation failed, 2 bad usage, "
                           "3 a file could not be read or written.\n\n");
    // QCommandLineParser's own option list, without its "Usage:" line.
    const QString options = parser.helpText();
    text += options.mid(options.indexOf(QStringLiteral("Options:")));
    return text;
}

int fail(int exitCode, const QString &message)
{
    QTextStream(stderr) << message << '\n';
    return exitCode;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvra-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KELVRA_VERSION));

    const QList<CliCommand> commands = cliCommands();
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(globalOptions());
    for (const CliCommand &command : commands)
        parser.addOptions(command.options);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("What to do."));

    // The arguments as given: a file name need not be UTF-8.
    if (!parser.parse(FileName::arguments(argc, argv)))
        return fail(CliExit::usage, parser.errorText() + QStringLiteral("\nTry 'kelvra-cli --help'."));
    if (parser.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << helpText(parser, commands);
        return CliExit::ok;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        QTextStream(stdout) << "kelvra-cli " << KELVRA_VERSION << '\n';
        return CliExit::ok;
    }

    QStringList arguments = parser.positionalArguments();
    if (arguments.isEmpty())
        return fail(CliExit::usage, QStringLiteral("No command given. Try 'kelvra-cli --help'."));
    const QString name = arguments.takeFirst();
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const CliCommand &c) { return c.name == name; });
    if (command == commands.end())
        return fail(CliExit::usage,
                    QStringLiteral("Unknown command '%1'. Try 'kelvra-cli --help'.").arg(name));

    SettingsStore settings;
    PortMap::ensureDefaults(settings);
    CliFeedback feedback(parser.isSet(QStringLiteral("quiet")) ? CliFeedback::Verbosity::Quiet
                                                               : CliFeedback::Verbosity::Normal,
                         parser.isSet(QStringLiteral("yes")));
    CliSession session(parser, arguments, feedback, settings);
    try {
        const int status = command->run(session);
        session.out().flush();
        if (status == CliExit::failed)
            feedback.reportFailure();
        return status;
    } catch (const CliError &error) {
        session.out().flush();
        return fail(error.exitCode, error.message);
    }
}

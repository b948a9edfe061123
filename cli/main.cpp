// kelvra-cli: the same operations as the desktop programmer, for scripts and
// production lines. Status messages go to stderr, results to stdout.

#include "cli/clifeedback.h"
#include "cli/clisession.h"
#include "cli/command.h"
#include "cli/commandline.h"
#include "cli/interruption.h"
#include "link/portmap.h"
#include "platform/filename.h"
#include "platform/settingsstore.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

int fail(int exitCode, const QString &message)
{
    QTextStream(stderr) << message << '\n';
    return exitCode;
}

// Runs the command with its session; the port is closed again when it returns.
int runCommand(const CliCommand &command, const QCommandLineParser &parser,
               const QStringList &arguments, CliFeedback &feedback, SettingsStore &settings,
               const Interruption &interruption)
{
    CliSession session(parser, arguments, feedback, settings, interruption);
    try {
        const int status = command.run(session);
        session.out().flush();
        if (status == CliExit::failed)
            feedback.reportFailure();
        return status;
    } catch (const CliError &error) {
        session.out().flush();
        return fail(error.exitCode, error.message);
    } catch (const CliInterrupted &) {
        // Stopped between steps: nothing failed, and main says why it ended.
        session.out().flush();
        return CliExit::failed;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvra-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KELVRA_VERSION));
    // From here on SIGINT, SIGTERM and SIGHUP end the run through its own way out.
    const Interruption interruption;

    const QList<CliCommand> commands = cliCommands();
    // The arguments as given: a file name need not be UTF-8.
    const CliRequest request = readCommandLine(FileName::arguments(argc, argv), commands);
    if (request.action == CliRequest::Action::Refuse)
        return fail(CliExit::usage, request.text);
    if (request.action == CliRequest::Action::Print) {
        QTextStream(stdout) << request.text;
        return CliExit::ok;
    }
    const QCommandLineParser &parser = *request.parser;

    SettingsStore settings;
    PortMap::ensureDefaults(settings);
    const bool assumeYes = (request.command->shared & CliShared::Questions)
        && parser.isSet(QStringLiteral("yes"));
    const bool quiet = parser.isSet(QStringLiteral("quiet"));
    const bool verbose = (request.command->shared & CliShared::Link)
        && parser.isSet(QStringLiteral("verbose"));
    CliFeedback feedback(quiet     ? CliFeedback::Verbosity::Quiet
                         : verbose ? CliFeedback::Verbosity::Verbose
                                   : CliFeedback::Verbosity::Normal,
                         assumeYes, interruption);
    const int status =
        runCommand(*request.command, parser, request.arguments, feedback, settings, interruption);
    if (interruption.signalNumber() != 0) {
        feedback.note(QStringLiteral("Interrupted."));
        return interruption.exitStatus();
    }
    return status;
}

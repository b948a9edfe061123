// kelvra-cli: the same operations as the desktop programmer, for scripts and
// production lines. Status messages go to stderr, results to stdout.

#include "cli/clifeedback.h"
#include "cli/clisession.h"
#include "cli/command.h"
#include "cli/commandline.h"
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvra-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KELVRA_VERSION));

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
    CliFeedback feedback(parser.isSet(QStringLiteral("quiet")) ? CliFeedback::Verbosity::Quiet
                                                               : CliFeedback::Verbosity::Normal,
                         assumeYes);
    CliSession session(parser, request.arguments, feedback, settings);
    try {
        const int status = request.command->run(session);
        session.out().flush();
        if (status == CliExit::failed)
            feedback.reportFailure();
        return status;
    } catch (const CliError &error) {
        session.out().flush();
        return fail(error.exitCode, error.message);
    }
}

/*
 * Collects the commands that static registrations append during start-up and hands out a sorted
 * copy of them.
 */
#include "cli/command.h"

#include "cli/clisession.h"
#include "cli/loadedimage.h"

#include <algorithm>

namespace {

QList<CliCommand> &registry()
{
    // Function-local, so the list is built on first use, whichever file's static registration
    // happens to run first.
    static QList<CliCommand> commands;
    return commands;
}

} // namespace

CliCommandRegistration::CliCommandRegistration(CliCommand command)
{
    registry().append(std::move(command));
}

QList<CliCommand> cliCommands()
{
    QList<CliCommand> commands = registry();
    std::sort(commands.begin(), commands.end(),
              [](const CliCommand &a, const CliCommand &b) { return a.name < b.name; });
    return commands;
}

int runOnSession(CliSession &session, const BoardOperation &operation)
{
    const int status = operation.run(session);
    // The writer's reason is said even in quiet mode.
    return status == CliExit::fileError ? fileFailure(session) : status;
}

/*
 * Collects the commands that static registrations hand in and gives out a copy sorted by name.
 */
#include "cli/command.h"

#include <algorithm>

namespace {

QList<CliCommand> &registry()
{
    // Created on first use, because static registrations in different source files run in no fixed
    // order.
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

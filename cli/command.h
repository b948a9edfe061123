#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>

class CliSession;

// One command of kelvra-cli. Each command lives in its own cli/command_*.cpp
// and registers itself with a static CliCommandRegistration.
struct CliCommand
{
    QString name;                       // "program"
    QString synopsis;                   // "program FILE [--erase] [--no-verify]"
    QString summary;                    // one line for --help
    QList<QCommandLineOption> options;  // options only this command reads
    int (*run)(CliSession &session) = nullptr; // the exit status
};

// Exit statuses shared by every command.
namespace CliExit {
inline constexpr int ok = 0;
inline constexpr int failed = 1;   // the operation ran and failed
inline constexpr int usage = 2;    // bad arguments, or a question that needs --yes
inline constexpr int fileError = 3;
} // namespace CliExit

struct CliCommandRegistration
{
    explicit CliCommandRegistration(CliCommand command);
};

// Every registered command, sorted by name.
QList<CliCommand> cliCommands();

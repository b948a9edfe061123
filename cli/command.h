#pragma once

#include "production/jobexit.h"

#include <QCommandLineOption>
#include <QFlags>
#include <QList>
#include <QString>

#include <memory>

class BoardOperation;
class CliSession;

// The options several commands share, by what they serve. A command takes
// only those it reads; -q, --help and --version every command takes.
enum class CliShared {
    Part = 0x1,      // --part
    Port = 0x2,      // --port
    Link = 0x4,      // --sim, --osc and -v: the talk to a part
    Range = 0x8,     // --start and --end
    Questions = 0x10, // --yes
    Format = 0x20,    // --format: the image files' format
    Log = 0x40,       // --log: the production log of the jobs on a part
    Loop = 0x80,      // --repeat and --count: the hands-free loop of a station
    Job = 0x100,      // --job: the job file of a station
    Line = 0x200      // --line and --station: the line of stations on a PostgreSQL server
};
Q_DECLARE_FLAGS(CliSharedOptions, CliShared)
Q_DECLARE_OPERATORS_FOR_FLAGS(CliSharedOptions)

// What every command that works on a part takes.
inline constexpr CliSharedOptions cliDeviceOptions =
    CliSharedOptions(CliShared::Part) | CliShared::Port | CliShared::Link | CliShared::Log;

// Any number of arguments after the command's name.
inline constexpr int cliAnyArguments = -1;

// One command of kelvra-cli. Each command lives in its own cli/command_*.cpp
// and registers itself with a static CliCommandRegistration.
struct CliCommand
{
    QString name;                       // "program"
    QString synopsis;                   // "program FILE [--erase] [--no-verify]"
    QString summary;                    // one line for --help
    QList<QCommandLineOption> options;  // options only this command reads
    int (*run)(CliSession &session) = nullptr; // the exit status
    CliSharedOptions shared;            // the shared options it reads
    int maxArguments = 0;               // after its name, or cliAnyArguments
    bool needsPart = false;             // refused without --part, as its help says
    // For a command beyond the production job's own operations: its work on
    // each board, made once from the command line, which run() runs on the
    // session's board and the production runner on several.
    std::shared_ptr<const BoardOperation> (*boardOperation)(CliSession &session) = nullptr;
};

// Runs a command's board operation on the session's one board: the run() of
// a command that has one.
int runOnSession(CliSession &session, const BoardOperation &operation);

// Exit statuses shared by every command.
namespace CliExit = JobExit;

struct CliCommandRegistration
{
    explicit CliCommandRegistration(CliCommand command);
};

// Every registered command, sorted by name.
QList<CliCommand> cliCommands();

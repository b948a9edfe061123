#pragma once

#include "cli/command.h"
#include "production/jobfile.h"

#include <QCommandLineParser>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// What kelvra-cli's command line asks for: a command to run, a text to print
// (--help, --version) or a usage error.
struct CliRequest
{
    enum class Action { Run, Print, Refuse };

    Action action = Action::Refuse;
    QString text;                               // Print: for stdout; Refuse: for stderr
    int status = CliExit::usage;                // Refuse: the exit status
    const CliCommand *command = nullptr;        // Run
    std::unique_ptr<QCommandLineParser> parser; // Run: knows only the options the command takes
    QStringList arguments;                      // Run: the arguments after the command's name
    std::optional<JobFile> job;                 // Run: the job file of --job, read and checked
};

// Reads the program's arguments (the first one is the program itself), with
// joined short options taken apart as getopt does ("-qv", "-ob.hex"). An
// option the command does not take, an argument too many and --sim with
// --port are refused, each by name as typed; an unknown command or option
// gets the nearest known name as a suggestion. With --job FILE, readJob reads the job
// file (a refused one refuses the command line), whose operation is the command
// unless the line names one; only program and verify take it.
CliRequest readCommandLine(const QStringList &arguments, const QList<CliCommand> &commands,
                           const std::function<JobFileReading(const QString &)> &readJob);

// The environment variable that gives --port, --part or --osc its default:
// KELVRA_PORT, KELVRA_PART, KELVRA_OSC.
QString defaultVariable(const QString &option);

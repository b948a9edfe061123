#pragma once

#include "cli/command.h"

#include <QCommandLineParser>
#include <QStringList>

#include <memory>

// What kelvra-cli's command line asks for: a command to run, a text to print
// (--help, --version) or a usage error.
struct CliRequest
{
    enum class Action { Run, Print, Refuse };

    Action action = Action::Refuse;
    QString text;                               // Print: for stdout; Refuse: for stderr
    const CliCommand *command = nullptr;        // Run
    std::unique_ptr<QCommandLineParser> parser; // Run: knows only the options the command takes
    QStringList arguments;                      // Run: the arguments after the command's name
};

// Reads the program's arguments (the first one is the program itself). An
// option the command does not take, an argument too many and --sim with
// --port are refused, each by name.
CliRequest readCommandLine(const QStringList &arguments, const QList<CliCommand> &commands);

// The environment variable that gives --port, --part or --osc its default:
// KELVRA_PORT, KELVRA_PART, KELVRA_OSC.
QString defaultVariable(const QString &option);

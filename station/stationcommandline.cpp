/*
 * Turns the command line into a StationOptions value and produces the help text, both from one
 * definition of the options. Neither prints nor ends the program; that is left to the caller.
 */
#include "station/stationcommandline.h"

#include <QCommandLineParser>

namespace {

// The options are members so that isSet() can be asked with the same objects the parser was given.
// They are initialized before the constructor's body adds them.
struct Parser
{
    Parser()
    {
        parser.setApplicationDescription(QStringLiteral(
            "Kelvra Station: runs a job file's job on every port as the hands-free loop, one tile per "
            "board. Without JOB it asks for a job file."));
        parser.addOptions({help, version});
        parser.addPositionalArgument(QStringLiteral("JOB"), QStringLiteral("The job file."), QStringLiteral("[JOB]"));
    }

    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Shows these options and ends.")};
    QCommandLineOption version{QStringLiteral("version"), QStringLiteral("Shows the version and ends.")};
};

} // namespace

StationOptions parseStationCommandLine(const QStringList &arguments)
{
    Parser p;
    StationOptions options;
    // parse() reports an error through its result, where process() would print it and exit.
    if (!p.parser.parse(arguments)) {
        options.error = p.parser.errorText();
        return options;
    }
    const QStringList positional = p.parser.positionalArguments();
    // The first argument too many is the one named: for "a.ini b.ini" that is b.ini.
    if (positional.size() > 1) {
        options.error = QStringLiteral("Unexpected argument '%1'.").arg(positional.at(1));
        return options;
    }
    // value() gives an empty string when there is no argument, which means that no job file was
    // named.
    options.jobFile = positional.value(0);
    // Reached only without a usage error, so --help beside an unknown option yields the error and
    // not the help.
    options.help = p.parser.isSet(p.help);
    options.version = p.parser.isSet(p.version);
    return options;
}

QString stationHelp()
{
    Parser p;
    // Printed before the application object exists, which would know the name.
    return p.parser.helpText().replace(QLatin1String("<executable_name>"), QLatin1String("kelvra-station"));
}

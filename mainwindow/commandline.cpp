/*
 * Turns the argument list into KelvraOptions with Qt's parser and builds the help text from the
 * same option set. Nothing here prints or exits: a bad command line comes back as the error text,
 * for the caller to act on.
 */
#include "mainwindow/commandline.h"

#include <QCommandLineParser>

namespace {

// The option members get their values before the constructor body runs, so addOptions can register
// them there; isSet() and value() later take the same objects.
struct Parser
{
    Parser()
    {
        parser.setApplicationDescription(QStringLiteral(
            "Kelvra, the in-system programmer for the KX flash microcontrollers."));
        parser.addOptions({help, version, simulate, simPart, simPace});
    }

    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Shows these options and ends.")};
    QCommandLineOption version{QStringLiteral("version"),
                               QStringLiteral("Shows the version and ends.")};
    QCommandLineOption simulate{QStringLiteral("simulate"),
                                QStringLiteral("Com1 opens a simulated part for this run, so "
                                               "every command can be tried without hardware.")};
    // The value name makes this option take an argument; --sim-part with nothing after it fails in
    // parse().
    QCommandLineOption simPart{QStringLiteral("sim-part"),
                               QStringLiteral("The simulated part has the flash size of this "
                                              "part (default: 64 KB). Implies --simulate."),
                               QStringLiteral("NUMBER")};
    QCommandLineOption simPace{QStringLiteral("sim-pace"),
                               QStringLiteral("The simulated part answers at the speed of a "
                                              "19200 baud line. Implies --simulate.")};
};

} // namespace

KelvraOptions parseCommandLine(const QStringList &arguments)
{
    Parser p;
    KelvraOptions options;
    // parse() reports failure where process() would end the program. Both error returns leave the
    // other fields at their defaults, so --help beside an unknown option yields only the error.
    if (!p.parser.parse(arguments)) {
        options.error = p.parser.errorText();
        return options;
    }
    if (!p.parser.positionalArguments().isEmpty()) {
        options.error = QStringLiteral("Unexpected argument '%1'.")
                            .arg(p.parser.positionalArguments().first());
        return options;
    }
    options.help = p.parser.isSet(p.help);
    options.version = p.parser.isSet(p.version);
    options.simPart = p.parser.value(p.simPart);
    options.simPace = p.parser.isSet(p.simPace);
    // Either sim option switches simulation on: --sim-pace alone gives simPace and simulate true
    // with simPart empty.
    options.simulate = p.parser.isSet(p.simulate) || p.parser.isSet(p.simPart) || options.simPace;
    return options;
}

QString commandLineHelp()
{
    Parser p;
    // The help is printed before the application object exists, so the
    // parser cannot know the program's name from it.
    return p.parser.helpText().replace(QLatin1String("<executable_name>"), QLatin1String("kelvra"));
}

QStringList argumentList(int argc, char *argv[])
{
    QStringList arguments;
    // The program's own name at index 0 is kept, since parse() skips the first entry.
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

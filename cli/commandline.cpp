/*
 * Turns the typed arguments into a CliRequest: run a command, print a text, or refuse with a
 * message. readCommandLine parses twice, first with the options of every command to find the
 * command's name, then with the options of that command alone. Option lists, help texts and
 * refusals are built by the helpers above it from the same command table, so help and parsing
 * agree. A job file is read between the two parses, because its operation can supply the command's
 * name. A command's own function is not called here; the request carries a pointer to the command
 * and the finished parser.
 */
#include "cli/commandline.h"

#include "base/filename.h"
#include "base/optionwords.h"
#include "base/versiontext.h"
#include "production/baudoption.h"

#include <algorithm>

namespace {

// Handled by name in readCommandLine, ahead of the lookup among the given commands.
const QString helpCommand = QStringLiteral("help");
const QString simOption = QStringLiteral("sim");
const QString portOption = QStringLiteral("port");
const QString simBoardsOption = QStringLiteral("sim-boards");
const QString simStateOption = QStringLiteral("sim-state");
// Each board has a thread, a pty and its part's flash in memory.
constexpr int maxSimBoards = 64;
const QString formatOption = QStringLiteral("format");
const QString jsonOption = QStringLiteral("json");
const QString logOption = QStringLiteral("log");
const QString jobOption = QStringLiteral("job");
// The commands a job file's job can be: its operations.
const QStringList jobCommands = {QStringLiteral("program"), QStringLiteral("verify")};
// Compared with case, so --format HEX is refused.
const QStringList imageFormats = {QStringLiteral("hex"), QStringLiteral("bin")};

// The groups offered to the first parse and shown in the program help. Options of a group left out
// here would be refused as unknown even for a command that takes them.
constexpr CliSharedOptions everyShared =
    cliDeviceOptions | CliShared::Range | CliShared::Questions | CliShared::Format | CliShared::Loop
    | CliShared::Job | CliShared::Line;

// Builds the options for a set of groups; the help lists them in the order they are appended. Code
// that asks the parser about one of them must check the group's flag first, since a parser made
// without the group does not know the name.
QList<QCommandLineOption> sharedOptions(CliSharedOptions shared)
{
    QList<QCommandLineOption> options;
    // Port without Link means a single port; the two descriptions differ for that reason, and
    // boardsRefusal enforces the limit.
    if (shared & CliShared::Port)
        options.append({portOption,
                        (shared & CliShared::Link)
                            ? QStringLiteral("Serial device path, Com1..Com4 (settings \"Ports\"), or a "
                                             "port on another machine: tcp://HOST:PORT (raw) or "
                                             "rfc2217://HOST:PORT. More than once: the job runs on "
                                             "every port at once.")
                            : QStringLiteral("Serial device path, Com1..Com4 (settings \"Ports\"), or "
                                             "tcp://HOST:PORT or rfc2217://HOST:PORT."),
                        QStringLiteral("DEVICE")});
    if (shared & CliShared::Link) {
        options.append({simOption, QStringLiteral("Use a built-in simulated part of the size of --part.")});
        options.append({simStateOption,
                        QStringLiteral("With --sim: keep the simulated part in FILE from one run to the "
                                       "next. Its flash, security bits, status byte and boot vector are "
                                       "read from FILE when it exists, and written back when the run "
                                       "changed them."),
                        QStringLiteral("FILE")});
        options.append({simBoardsOption,
                        QStringLiteral("Run the job on N built-in simulated parts of the size of --part "
                                       "at once (boards sim1..simN)."),
                        QStringLiteral("N")});
        options.append({QStringLiteral("osc"),
                        QStringLiteral("Target oscillator frequency in MHz (1 to the part's MaxFreq)."),
                        QStringLiteral("MHZ")});
        // The last argument is a default value: value() gives 19200 when nothing was typed, while
        // isSet() still says false.
        options.append({BaudOption::name,
                        QStringLiteral("Line rate in baud: 1200, 2400, 4800, 9600, 19200 (the default), "
                                       "38400, 57600, 115200, or auto (57600, else 19200)."),
                        QStringLiteral("RATE"), QStringLiteral("19200")});
    }
    if (shared & CliShared::Part)
        options.append({QStringLiteral("part"), QStringLiteral("Part number, as 'parts' lists them."),
                        QStringLiteral("NUMBER")});
    if (shared & CliShared::Range) {
        options.append({QStringLiteral("start"), QStringLiteral("Start address of the range, hex."),
                        QStringLiteral("HHHH")});
        options.append({QStringLiteral("end"), QStringLiteral("End address of the range, hex."),
                        QStringLiteral("HHHH")});
    }
    if (shared & CliShared::Format)
        options.append({formatOption,
                        QStringLiteral("Image file format: hex (Intel HEX) or bin (raw bytes from "
                                       "--start). Default: bin for a .bin file, else hex."),
                        QStringLiteral("hex|bin")});
    if (shared & CliShared::Log)
        options.append({logOption,
                        QStringLiteral("Append one JSON line per job to FILE (- for standard output): the "
                                       "time, port, part and its identification, job, file and its SHA-256, "
                                       "range, result, exit status and duration. The part's identification "
                                       "is read first."),
                        QStringLiteral("FILE")});
    if (shared & CliShared::Loop) {
        options.append({QStringLiteral("repeat"),
                        QStringLiteral("The hands-free loop: on every port, wait for a part, run the job, "
                                       "print its result line, wait until the part is taken off; until "
                                       "Ctrl-C, then a tally.")});
        options.append({QStringLiteral("count"),
                        QStringLiteral("With --repeat: end once N boards have passed."), QStringLiteral("N")});
        options.append({QStringLiteral("labels"),
                        QStringLiteral("The boards' names as the operator knows them, one per board, between "
                                       "commas (\"Fixture 1,Fixture 2\"): each result line shows its board's "
                                       "label with its port."),
                        QStringLiteral("LIST")});
        options.append({QStringLiteral("lot"),
                        QStringLiteral("The lot the boards belong to, in every board's log line and record."),
                        QStringLiteral("LOT")});
        options.append({QStringLiteral("operator"),
                        QStringLiteral("Who runs the station, in every board's log line and record."),
                        QStringLiteral("NAME")});
    }
    if (shared & CliShared::Line) {
        options.append({QStringLiteral("line"),
                        QStringLiteral("The line of stations: its PostgreSQL server, as a libpq connection "
                                       "string or URI without a password (host=... dbname=..., "
                                       "service=NAME). Every board's record goes there."),
                        QStringLiteral("CONNINFO")});
        options.append({QStringLiteral("station"),
                        QStringLiteral("With --line: this station's name in every record. Default: the host "
                                       "name."),
                        QStringLiteral("NAME")});
    }
    if (shared & CliShared::Job)
        options.append({jobOption,
                        QStringLiteral("Run the job of a station's job file: its keys stand for the "
                                       "options of the same name, its operation for the command and "
                                       "its image for FILE, where the line gives none."),
                        QStringLiteral("FILE")});
    if (shared & CliShared::Questions)
        options.append({QStringLiteral("yes"), QStringLiteral("Answer Yes to every confirmation question.")});
    // Declared whatever the groups are, like json, help and version below, so readCommandLine can
    // test json, help and version for any command without looking at its flags.
    options.append({{QStringLiteral("q"), QStringLiteral("quiet")},
                    QStringLiteral("Print results only (and the last message of a failure).")});
    options.append({jsonOption,
                    QStringLiteral("Print the results on stdout as JSON, one object per line, each "
                                   "with its \"kind\" first; messages stay on stderr.")});
    if (shared & CliShared::Link)
        options.append({{QStringLiteral("v"), QStringLiteral("verbose")},
                        QStringLiteral("Print every record sent and every reply on stderr.")});
    // Ordinary options here, not Qt's built-in help and version options: readCommandLine tests
    // them and chooses the text.
    options.append({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")});
    options.append({QStringLiteral("version"), QStringLiteral("Show the version.")});
    return options;
}

std::unique_ptr<QCommandLineParser> makeParser(const QList<QCommandLineOption> &options)
{
    auto parser = std::make_unique<QCommandLineParser>();
    // In this mode -port means --port; the default mode would read it as the letters p, o, r and
    // t.
    parser->setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser->addOptions(options);
    // Arguments parse without this declaration too, but it makes Qt print the "Arguments:" heading
    // that optionList looks for.
    parser->addPositionalArgument(QStringLiteral("command"), QStringLiteral("What to do."));
    return parser;
}

// QCommandLineParser's own option list, without its "Usage:" line and the
// placeholder for the command's name.
QString optionList(const QList<QCommandLineOption> &options)
{
    // Qt's help text runs usage, options, arguments. The slice starts at "Options:" and stops at
    // the line break before "Arguments:", so it depends on both headings being there.
    const QString text = makeParser(options)->helpText();
    const qsizetype start = text.indexOf(QStringLiteral("Options:"));
    return text.mid(start, text.indexOf(QStringLiteral("\nArguments:")) - start);
}

// The environment defaults a command reads, as a help section. KELVRA_PORT
// stands in for the port of a part only: 'ports' lists every port without --port.
QString environmentHelp(CliSharedOptions shared)
{
    // Each option is paired with whether this command reads its default from the environment.
    const QList<std::pair<QString, bool>> defaults = {
        {portOption, (shared & CliShared::Port) && (shared & CliShared::Link)},
        {QStringLiteral("part"), bool(shared & CliShared::Part)},
        {QStringLiteral("osc"), bool(shared & CliShared::Link)},
        {QStringLiteral("line"), bool(shared & CliShared::Line)},
    };
    QString text;
    // The padding to 12 lines up the descriptions: KELVRA_PORT has 11 characters and gets one
    // space, KELVRA_OSC has 10 and gets two.
    for (const auto &[option, read] : defaults) {
        if (read)
            text += QStringLiteral("  %1 the default for --%2\n")
                        .arg(defaultVariable(option).leftJustified(12), option);
    }
    // The heading is added only when at least one variable applies, so a command without defaults
    // gets no empty section.
    return text.isEmpty() ? text : QStringLiteral("\nEnvironment (the options override it):\n") + text;
}

// Ends with a blank line because both help texts put the option list directly after it.
const QString exitStatusHelp = QStringLiteral(
    "Exit status: 0 success, 1 the operation failed, 2 bad usage, 3 a file could not be read or "
    "written, 128 + N ended by signal N (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP).\n\n");

QString programHelp(const QList<CliCommand> &commands, const QList<QCommandLineOption> &options)
{
    QString text = QStringLiteral("Usage: kelvra-cli [options] COMMAND [arguments]\n\nCommands:\n");
    for (const CliCommand &command : commands)
        text += QStringLiteral("  %1\n      %2\n").arg(command.synopsis, command.summary);
    text += QStringLiteral("  help [COMMAND]\n      Show the usage of one command and the options it "
                           "takes.\n\n");
    // Uses everyShared, so the program help names each environment default, whichever commands
    // read it.
    return text + exitStatusHelp + optionList(options) + environmentHelp(everyShared);
}

// The one list used for a command's parser, its help and its check for repeated options; all three
// must see the same options. The command's own options come first and therefore lead its help.
QList<QCommandLineOption> commandOptions(const CliCommand &command)
{
    return command.options + sharedOptions(command.shared);
}

// The options a command cannot do without, where it has any.
QString requiredHelp(const CliCommand &command)
{
    // The oscillator and part sentence concerns commands that open a link to a part; for others
    // the section vanishes.
    if (!(command.shared & CliShared::Link))
        return {};
    // With needsPart the text begins "Needs --part NUMBER and --osc MHZ", without it "Needs --osc
    // MHZ".
    return QStringLiteral("Needs %1--osc MHZ (with --sim, --osc defaults to 11.0592).\n\n")
        .arg(command.needsPart ? QStringLiteral("--part NUMBER and ") : QString());
}

QString commandHelp(const CliCommand &command)
{
    const QList<QCommandLineOption> options = commandOptions(command);
    // This form of arg() fills both places in one pass, so a percent sequence inside a synopsis or
    // summary stays as it is.
    return QStringLiteral("Usage: kelvra-cli %1 [options]\n\n%2\n\n")
               .arg(command.synopsis, command.summary)
        + requiredHelp(command) + exitStatusHelp + optionList(options) + environmentHelp(command.shared);
}

// A request whose whole effect is to show text, such as help or the version.
CliRequest print(const QString &text)
{
    CliRequest request;
    request.action = CliRequest::Action::Print;
    request.text = text;
    return request;
}

// Leaves action and status at the defaults of CliRequest, so those defaults are what the caller
// sees for a refusal. With helpOn "read" the text ends in "Try 'kelvra-cli help read'."; without
// it the hint is --help.
CliRequest refuse(const QString &text, const QString &helpOn = QString())
{
    CliRequest request;
    request.text = text + QStringLiteral("\nTry 'kelvra-cli %1'.")
                              .arg(helpOn.isEmpty() ? QStringLiteral("--help") : helpCommand + ' ' + helpOn);
    return request;
}

// The pointer refers to an element of the caller's list and ends up in the request, so that list
// must outlive the request and stay unmodified. An unknown name gives nullptr.
const CliCommand *findCommand(const QList<CliCommand> &commands, const QString &name)
{
    const auto found = std::find_if(commands.begin(), commands.end(),
                                    [&](const CliCommand &c) { return c.name == name; });
    return found == commands.end() ? nullptr : &*found;
}

// A value given twice would leave one of them quietly unused: "--format hex
// --format bin" wrote raw bytes into a .hex file. Only --port names many things.
QString repeatedOptionRefusal(const QCommandLineParser &parser, const QList<QCommandLineOption> &options)
{
    for (const QCommandLineOption &option : options) {
        const QStringList names = option.names();
        // Options without a value may be repeated, since -q -q says nothing new. values() counts
        // every spelling of an option, so "-o a --output b" counts as two; an untyped option with
        // one default counts as one and passes.
        if (option.valueName().isEmpty() || names.contains(portOption)
            || parser.values(names.first()).size() < 2)
            continue;
        // Names each spelling, because the user may have typed the option once in each form.
        QStringList shown;
        for (const QString &name : names)
            shown.append(dashedName(name));
        return QStringLiteral("%1 is given more than once; give it once.")
            .arg(shown.join(QStringLiteral(" or ")));
    }
    return {};
}

// The names a misspelt command is compared with; help is added by hand because it is handled apart
// from the command table.
QStringList commandNames(const QList<CliCommand> &commands)
{
    QStringList names;
    for (const CliCommand &command : commands)
        names.append(command.name);
    return names << helpCommand;
}

// The nearest of `candidates` is the likely meaning of a misspelt name.
QString unknownCommand(const QString &name, const QStringList &candidates)
{
    return QStringLiteral("Unknown command '%1'.").arg(name) + nearestSuggestion(name, candidates);
}

// "help" and "help COMMAND".
CliRequest helpRequest(const QStringList &arguments, const QList<CliCommand> &commands,
                       const QList<QCommandLineOption> &options)
{
    // The word "help" is itself the first element, so one argument asks for the program help, two
    // name a command, and the element at index 2 is the first one too many.
    if (arguments.size() > 2)
        return refuse(QStringLiteral("Unexpected argument '%1' for help.").arg(arguments.at(2)));
    if (arguments.size() == 1)
        return print(programHelp(commands, options));
    if (const CliCommand *command = findCommand(commands, arguments.at(1)))
        return print(commandHelp(*command));
    return refuse(unknownCommand(arguments.at(1), commandNames(commands)));
}

// What is wrong with the boards the command line asks for; empty when nothing is.
QString boardsRefusal(const CliCommand &command, const QCommandLineParser &parser)
{
    // Commands without a link leave here, so the tests below do not ask their parser about
    // simulation options it never declared. Further down, repeat is looked up in optionNames() and
    // not with isSet(), because a command with a link need not have the loop options.
    if (!(command.shared & CliShared::Link))
        return (command.shared & CliShared::Port) && parser.values(portOption).size() > 1
            ? QStringLiteral("%1 takes one --port.").arg(command.name)
            : QString();
    // The loop puts a new part on for every board.
    if (parser.isSet(simStateOption)
        && (!parser.isSet(simOption) || parser.optionNames().contains(QStringLiteral("repeat"))))
        return QStringLiteral("--sim-state keeps the part of --sim; give it with --sim, without --repeat.");
    if (!parser.isSet(simBoardsOption))
        return {};
    bool isNumber = false;
    // toInt() clears isNumber for empty text, for other characters and for numbers too big for an
    // int, so "x" is refused along with 0 and 65.
    const int boards = parser.value(simBoardsOption).toInt(&isNumber);
    if (!isNumber || boards < 1 || boards > maxSimBoards)
        return QStringLiteral("--sim-boards takes a number of boards from 1 to %1, not '%2'.")
            .arg(maxSimBoards)
            .arg(parser.value(simBoardsOption));
    // Three ways of choosing boards exist; the simulated boards cannot be mixed with a single
    // simulated part or a real port.
    if (parser.isSet(simOption) || parser.isSet(portOption))
        return QStringLiteral("--sim-boards excludes --sim and --port; give one of them.");
    return {};
}

} // namespace

// Builds the variable's name from the option's name without dashes: "osc" gives KELVRA_OSC.
QString defaultVariable(const QString &option)
{
    return QStringLiteral("KELVRA_") + option.toUpper();
}

// Checks run from the general to the particular: syntax, help, job file, command name, the
// command's options, then combinations of options. The first problem found ends the reading, so a
// Run request has passed every check here. readJob is called at most once, and not at all when
// help or the version is wanted.
CliRequest readCommandLine(const QStringList &typedArguments, const QList<CliCommand> &commands,
                           const std::function<JobFileReading(const QString &)> &readJob)
{
    // First with every option any command takes, to find the command's name
    // and to tell an option that exists nowhere from one this command lacks.
    QList<QCommandLineOption> allOptions = sharedOptions(everyShared);
    for (const CliCommand &command : commands) {
        // Commands may read options of the same name as others do (line's --start).
        for (const QCommandLineOption &option : command.options) {
            // Just the first name of each option is compared, and the one added first stays. This
            // decides only how the first parse reads the option; the second parse uses the
            // command's own declaration.
            if (!dashedNames(allOptions).contains(dashedNames({option}).first()))
                allOptions.append(option);
        }
    }
    // Both parses and the error texts use this list, not typedArguments, so they agree on how
    // short options were split.
    QStringList arguments = withShortOptionsApart(typedArguments, allOptions);
    // What a misspelt command may have meant: an option typed without dashes too.
    const QStringList knownNames = commandNames(commands) + dashedNames(allOptions);
    const auto any = makeParser(allOptions);
    // parse() reports errors by its return value; process() would print and end the program
    // itself.
    if (!any->parse(arguments))
        return refuse(parseErrorText(*any, arguments, dashedNames(allOptions)));

    QStringList positional = any->positionalArguments();
    // Found out before the job file is touched, so "--job FILE --help" works even when FILE cannot
    // be read.
    const bool asksForHelp = any->isSet(QStringLiteral("help")) || any->isSet(QStringLiteral("version"))
        || (!positional.isEmpty() && positional.first() == helpCommand);
    // A job file is read here, once: its operation stands for a command the line leaves out.
    std::optional<JobFile> job;
    if (any->isSet(jobOption) && !asksForHelp) {
        // Checked before the file is read: a typed command that cannot be a job is a usage error
        // whatever the file contains.
        if (!positional.isEmpty() && !jobCommands.contains(positional.first()))
            return refuse(QStringLiteral("%1 does not take --job; a job programs or verifies.")
                              .arg(positional.first()),
                          positional.first());
        JobFileReading reading = readJob(any->value(jobOption));
        // The reader's own status and text are passed on, so a job file that cannot be used keeps
        // its own exit status and gets no "Try" hint.
        if (!reading.job) {
            CliRequest request;
            request.status = reading.status;
            request.text = reading.error;
            return request;
        }
        // A typed command wins over the file's operation. Otherwise the operation joins both
        // lists, since positional comes from the first parse and arguments feeds the second.
        if (positional.isEmpty()) {
            positional.append(reading.job->operation);
            // Index 0 is the program's name, which parse() skips, so the command goes in at 1:
            // "kelvra-cli --job F" becomes "kelvra-cli program --job F".
            arguments.insert(1, reading.job->operation);
        }
        // Moved after the operation has been copied out above, because reading.job must not be
        // used once its content has gone.
        job = std::move(reading.job);
    }
    // Reached without a job file's operation, since that would have filled the list; what remains
    // is a bare --help, a bare --version or nothing at all.
    if (positional.isEmpty()) {
        if (any->isSet(QStringLiteral("help")))
            return print(programHelp(commands, allOptions));
        if (any->isSet(QStringLiteral("version")))
            return print(versionText(QStringLiteral("kelvra-cli")));
        return refuse(QStringLiteral("No command given."));
    }
    if (positional.first() == helpCommand)
        return helpRequest(positional, commands, allOptions);
    const CliCommand *command = findCommand(commands, positional.first());
    // The candidates include dashed option names, so a word such as "port" can be answered with
    // the option.
    if (!command)
        return refuse(unknownCommand(positional.first(), knownNames));

    // Knows only this command's options, so an option that passed the first parse can still be
    // refused here as one the command does not take.
    auto parser = makeParser(commandOptions(*command));
    if (!parser->parse(arguments)) {
        const QStringList unknown = parser->unknownOptionNames();
        // No unknown name means that the parse failed for another reason, and Qt's own text
        // describes it.
        if (unknown.isEmpty())
            return refuse(parser->errorText(), command->name);
        return refuse(QStringLiteral("%1 does not take %2.")
                          .arg(command->name, optionAsTyped(arguments, unknown.first())),
                      command->name);
    }
    // Comes before the checks on arguments and combinations, so help is shown even for a line that
    // would otherwise be refused.
    if (parser->isSet(QStringLiteral("help")))
        return print(commandHelp(*command));
    if (parser->isSet(QStringLiteral("version")))
        return print(versionText(QStringLiteral("kelvra-cli")));

    CliRequest request;
    // Drops the command's name, leaving its arguments.
    request.arguments = parser->positionalArguments().mid(1);
    // With a maximum of 1, "verify a b" leaves a and b, and the element at index 1, b, is the
    // first surplus one. cliAnyArguments switches the limit off.
    if (command->maxArguments != cliAnyArguments && request.arguments.size() > command->maxArguments)
        return refuse(QStringLiteral("Unexpected argument '%1' for %2.")
                          .arg(FileName::shown(request.arguments.at(command->maxArguments)),
                               command->name),
                      command->name);
    if (const QString repeated = repeatedOptionRefusal(*parser, commandOptions(*command));
        !repeated.isEmpty())
        return refuse(repeated, command->name);
    // The flag is tested first because verbose is declared only for commands with a link.
    if ((command->shared & CliShared::Link) && parser->isSet(QStringLiteral("quiet"))
        && parser->isSet(QStringLiteral("verbose")))
        return refuse(QStringLiteral("-q and -v exclude each other; give one of them."), command->name);
    // Again the flag guards the lookup, and a missing --format is accepted, leaving the choice to
    // the command.
    if ((command->shared & CliShared::Format) && parser->isSet(formatOption)
        && !imageFormats.contains(parser->value(formatOption)))
        return refuse(QStringLiteral("--format takes hex or bin, not '%1'.").arg(parser->value(formatOption)),
                      command->name);
    // Both would name the board to work on, and neither could be preferred without ignoring the
    // other.
    if ((command->shared & CliShared::Link) && parser->isSet(simOption) && parser->isSet(portOption))
        return refuse(QStringLiteral("--sim and --port exclude each other; give one of them."),
                      command->name);
    if (const QString refused = boardsRefusal(*command, *parser); !refused.isEmpty())
        return refuse(refused, command->name);
    // Every line of standard output is then one of the results.
    if (parser->isSet(jsonOption) && (command->shared & CliShared::Log)
        && parser->value(logOption) == FileName::standardStream)
        return refuse(QStringLiteral("--json and --log - both write to standard output; give --log FILE."),
                      command->name);
    // The only place that sets Run, reached when nothing was refused or printed.
    request.action = CliRequest::Action::Run;
    request.command = command;
    request.parser = std::move(parser);
    // Empty without --job. The job's other values are not merged here: the parser holds what was
    // typed, plus an operation inserted as the command.
    request.job = std::move(job);
    return request;
}

/*
 * Rewrites a command line with --job into one without it, so that the ordinary reader can take it
 * from there. jobCommandLine first refuses commands that take no job, then has the file read, then
 * puts the file's keys in as options and completes the command and FILE. The parser's result is
 * used only to learn what the line gives itself; the new line is built from the raw arguments. On
 * a refusal the arguments stay empty and status and error are set.
 */
#include "cli/jobcommandline.h"

#include "production/jobexit.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {

const QString programCommand = QStringLiteral("program");
// Built from programCommand, so it must stay below it: constants in one file are initialised in
// the order they stand.
const QStringList jobCommands = {programCommand, QStringLiteral("verify")};

// The arguments without --job and its value.
QStringList withoutJobOption(const QStringList &arguments)
{
    QStringList kept;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Strips one or two leading dashes, so "--job" and "-job" both become "job", while a plain
        // "job" stays equal to the argument and is kept as a positional one. After "--" nothing is
        // removed.
        const QString name = QString(argument).remove(QRegularExpression(QStringLiteral("^--?")));
        if (!optionsEnded && i > 0 && name != argument) {
            if (name == jobOptionName) {
                ++i; // its value
                continue;
            }
            // The "=" is part of the test so that a longer option name that merely begins with
            // "job" is kept.
            if (name.startsWith(jobOptionName + '='))
                continue;
        }
        optionsEnded = optionsEnded || argument == QLatin1String("--");
        kept << argument;
    }
    return kept;
}

// The job file's keys as options, leaving out those the line gives itself:
// an option is taken once.
QStringList jobOptions(const JobFile &job, const QString &command, const QCommandLineParser &line)
{
    QStringList options;
    const auto add = [&](const QString &name, const QString &value = QString()) {
        if (line.isSet(name))
            return;
        options << QStringLiteral("--") + name;
        // A null value marks a switch such as --erase. An empty but non-null one is still added,
        // or the option would take the next argument as its value.
        if (!value.isNull())
            options << value;
    };
    add(QStringLiteral("part"), job.part);
    add(QStringLiteral("osc"), job.osc);
    if (!job.baud.isEmpty())
        add(QStringLiteral("baud"), job.baud);
    const bool lineHasBoards = line.isSet(QStringLiteral("port")) || line.isSet(QStringLiteral("sim"))
        || line.isSet(QStringLiteral("sim-boards"));
    // Ports are replaced as a set: a file with two ports and a line with one --port give one
    // board, not three.
    if (!lineHasBoards) {
        for (const QString &port : job.ports)
            options << QStringLiteral("--port") << port;
    }
    if (!job.log.isEmpty())
        add(QStringLiteral("log"), job.log);
    if (const auto &onLine = job.line) {
        add(QStringLiteral("line"), onLine->database);
        if (!onLine->station.isEmpty())
            add(QStringLiteral("station"), onLine->station);
    }
    // What only program does, a verify of the same job leaves out.
    if (command != programCommand)
        return options;
    if (job.erase)
        add(QStringLiteral("erase"));
    if (job.skipBlank)
        add(QStringLiteral("skip-blank"));
    if (const auto &serial = job.serial) {
        if (serial->counter.isEmpty())
            add(QStringLiteral("serial-file"), serial->file);
        else
            add(QStringLiteral("serial-counter"), serial->counter);
        add(QStringLiteral("serial-at"), serial->at);
        if (!serial->bytes.isEmpty())
            add(QStringLiteral("serial-bytes"), serial->bytes);
        if (!serial->format.isEmpty())
            add(QStringLiteral("serial-format"), serial->format);
        if (serial->reuseFailed)
            add(QStringLiteral("serial-reuse-failed"));
    }
    return options;
}

} // namespace

JobCommandLine jobCommandLine(const QStringList &arguments, const QCommandLineParser &parsed,
                              const std::function<JobFileReading(const QString &)> &readJob)
{
    JobCommandLine result;
    const QStringList positional = parsed.positionalArguments();
    if (!positional.isEmpty() && !jobCommands.contains(positional.first())) {
        result.status = JobExit::usage;
        result.error = QStringLiteral("%1 does not take --job; a job programs or verifies.\n"
                                      "Try 'kelvra-cli help %1'.")
                           .arg(positional.first());
        return result;
    }
    const JobFileReading reading = readJob(parsed.value(jobOptionName));
    if (!reading.job) {
        result.status = reading.status;
        result.error = reading.error;
        return result;
    }
    const JobFile &job = *reading.job;
    const QString command = positional.isEmpty() ? job.operation : positional.first();

    const QStringList line = withoutJobOption(arguments);
    // The options go right after the program's name, because behind a "--" on the line they would
    // be read as positional arguments. With a file that gives only a part and oscillator,
    // "kelvra-cli --job j verify" becomes "kelvra-cli --part P --osc O verify", and the image is
    // appended below.
    result.arguments = line.mid(0, 1) + jobOptions(job, command, parsed) + line.mid(1);
    // The command and FILE are the first two arguments that are not options;
    // the line's own ones come first, the job's complete them.
    if (positional.isEmpty())
        result.arguments << command;
    if (positional.size() < 2)
        result.arguments << job.image;
    return result;
}

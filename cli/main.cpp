// kelvra-cli: the same operations as the desktop programmer, for scripts and
// production lines. Status messages go to stderr, results to stdout.

#include "base/filename.h"
#include "catalogue/partstable.h"
#include "cli/clifeedback.h"
#include "cli/clisession.h"
#include "cli/command.h"
#include "cli/commandline.h"
#include "cli/joblog.h"
#include "cli/jsonresults.h"
#include "cli/productionfront.h"
#include "cli/standardstreams.h"
#include "files/settingsstore.h"
#include "production/boardsteps.h"
#include "production/jobrecord.h"
#include "production/productionlog.h"
#include "protocol/portmap.h"
#include "runtime/interruption.h"
#include "runtime/qteventloop.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <memory>

namespace {

int fail(int exitCode, const QString &message)
{
    QTextStream(stderr) << message << '\n';
    return exitCode;
}

// Runs the command in the session, or through the production runner when the
// command line asks for several boards, a job file or a station's job. With a
// record, the session notes the job in it; the runner's boards note their own
// and log them.
int runSession(const CliRequest &request, CliSession &session, CliFeedback &feedback, JobRecord *record,
               bool &looped)
{
    try {
        if (request.job || asksForStation(*request.command, session))
            return runStation(*request.command, session, request.job ? &*request.job : nullptr, looped);
        const int status = request.command->run(session);
        session.out().flush();
        const QString result = status == CliExit::failed ? session.failureResult() : feedback.lastStatus();
        if (record)
            record->result = result;
        return status;
    } catch (const CliError &error) {
        session.out().flush();
        if (record)
            record->result = error.message;
        return fail(error.exitCode, error.message);
    } catch (const CliInterrupted &) {
        // Stopped between steps: nothing failed, and main says why it ended.
        session.out().flush();
        if (record)
            record->result = feedback.lastStatus();
        return CliExit::failed;
    }
}

// Results that did not reach stdout are lost, whatever the job did: it ends
// as a file error, and its record says why.
int checkResults(const StandardOutput &results, int status, JobRecord *record)
{
    if (results.failure().isEmpty())
        return status;
    const QString message = QStringLiteral("Cannot write standard output: %1").arg(results.failure());
    if (record && status < CliExit::fileError)
        record->result = message;
    return fail(std::max(status, CliExit::fileError), message);
}

// A part of --sim whose state file was not written is not the part the next
// run gets: the job ends as a file error, and its record says why.
int keepSimulatedPart(CliSession &session, int status, JobRecord *record)
{
    const QString failure = session.keepSimulatedPart();
    if (failure.isEmpty())
        return status;
    if (record && status < CliExit::fileError)
        record->result = failure;
    return fail(std::max(status, CliExit::fileError), failure);
}

// The job's status once a signal has had its say: the job it stopped ends as
// the signal ended it, and its record says what it cut short. The loop ends
// on a signal as it is meant to: its boards' results decide.
int afterSignal(int status, bool looped, const Interruption &interruption, CliFeedback &feedback,
                JobRecord &record)
{
    if (interruption.signalNumber() == 0)
        return status;
    feedback.note(QStringLiteral("Interrupted."));
    if (looped)
        return status;
    if (status != CliExit::ok)
        record.markStopped();
    return interruption.exitStatus();
}

// The command in a session of its own, its results on stdout checked; the
// port is closed again when it returns. A job that reached a board is
// logged (--log), then, with --json, told in its board line: the line's
// exit status is the program's own.
int runCommand(const CliRequest &request, CliFeedback &feedback, SettingsStore &settings,
               const Interruption &interruption, const ProductionLog *log)
{
    StandardOutput results;
    CliSession session(*request.parser, request.arguments, feedback, settings, results, interruption);
    const bool json = wantsJson(session);
    // On several boards, the main session reaches no board: each board logs its own job.
    JobRecord record(request.command->name);
    JobRecord *kept = log || json ? &record : nullptr;
    if (kept)
        session.keepRecord(record, log != nullptr);
    bool looped = false;
    bool resultsLost = false;
    const BoardJobSteps steps{
        [&] { return runSession(request, session, feedback, kept, looped); },
        // What the log says of the job includes the results and the part of
        // --sim kept, and a signal's end.
        [&](int status) {
            status = checkResults(results, keepSimulatedPart(session, status, kept), kept);
            resultsLost = !results.failure().isEmpty();
            return afterSignal(status, looped, interruption, feedback, record);
        }};
    QString lost;
    int status = runBoardSteps(record, steps, log, nullptr, lost);
    // A job that never reached a board has nothing to record.
    if (!record.boardReached)
        return status;
    status = sayLostRecord(record, status, lost);
    if (!json || resultsLost)
        return status;
    session.out() << boardLine(session.boardName(), record) << Qt::flush;
    return checkResults(results, status, nullptr);
}

// The log of --log FILE, not yet opened; none without the option.
std::unique_ptr<ProductionLog> requestedLog(const CliRequest &request)
{
    const QString option = QStringLiteral("log");
    if (!(request.command->shared & CliShared::Log) || !request.parser->isSet(option))
        return nullptr;
    return std::make_unique<ProductionLog>(request.parser->value(option));
}

} // namespace

int main(int argc, char *argv[])
{
    secureStandardStreams();
    useQtEventLoop();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvra-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KELVRA_VERSION));
    // From here on SIGINT, SIGTERM and SIGHUP end the run through its own way out.
    const Interruption interruption;

    const QList<CliCommand> commands = cliCommands();
    SettingsStore settings;
    // A job file names its part, which must be in the parts table.
    const auto readJob = [&settings](const QString &jobFile) {
        PartsTable parts;
        if (const QString notice = parts.LoadParts(settings); !notice.isEmpty())
            QTextStream(stderr) << notice << '\n';
        return readJobFile(jobFile, parts);
    };
    // The arguments as given: a file name need not be UTF-8.
    const CliRequest request = readCommandLine(FileName::arguments(argc, argv), commands, readJob);
    if (request.action == CliRequest::Action::Refuse)
        return fail(request.status, request.text);
    if (request.action == CliRequest::Action::Print) {
        StandardOutput results;
        QTextStream(&results) << request.text;
        // A reader that wanted none of the help or version (`| head -0`) missed nothing.
        return results.readerGone() ? CliExit::ok : checkResults(results, CliExit::ok, nullptr);
    }
    const QCommandLineParser &parser = *request.parser;

    PortMap::ensureDefaults(settings);
    const bool assumeYes = (request.command->shared & CliShared::Questions)
        && parser.isSet(QStringLiteral("yes"));
    const bool quiet = parser.isSet(QStringLiteral("quiet"));
    const bool verbose = (request.command->shared & CliShared::Link)
        && parser.isSet(QStringLiteral("verbose"));
    CliFeedback feedback(quiet     ? CliFeedback::Verbosity::Quiet
                         : verbose ? CliFeedback::Verbosity::Verbose
                                   : CliFeedback::Verbosity::Normal,
                         assumeYes, interruption);
    // Before the job starts, so that a log that cannot be written costs no job.
    const std::unique_ptr<ProductionLog> log = requestedLog(request);
    if (log && !log->open())
        return fail(CliExit::fileError, QStringLiteral("Cannot open the production log %1: %2")
                                            .arg(log->shownName(), log->errorString()));
    return runCommand(request, feedback, settings, interruption, log.get());
}

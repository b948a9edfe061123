/*
 * Runs one command on several boards at once and brings their statuses and results together.
 * runOnBoards first settles the boards and checks what concerns them jointly, then gives
 * runOnBoardThreads one job per board. Each job makes its own feedback and session and goes
 * through runBoardJob to runBoard, which turns the command's CliError or interruption into a
 * status and a result text. Results are held per board and written to the main session after the
 * threads' outcomes are in, so the lines of two boards do not mix.
 */
#include "cli/boardrun.h"

#include "production/boardthreads.h"
#include "production/boardname.h"
#include "cli/clifeedback.h"
#include "cli/clisession.h"
#include "cli/command.h"
#include "cli/joblog.h"
#include "cli/jsonresults.h"
#include "cli/productionfront.h"
#include "platform/interruption.h"
#include "production/jobrecord.h"
#include "production/productionlog.h"
#include "production/shareddevice.h"
#include "platform/filename.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>

#include <algorithm>

namespace {

const QString portOption = QStringLiteral("port");
const QString simBoardsOption = QStringLiteral("sim-boards");
const QString outputOption = QStringLiteral("output");

// The boards of the command line: its ports, then its simulated parts.
QList<CliBoard> commandLineBoards(const CliSession &mainSession)
{
    const QCommandLineParser &parser = mainSession.parser();
    // Without --sim-boards the count is 0 and the ports alone make up the list.
    const int simulated = parser.isSet(simBoardsOption) ? parser.value(simBoardsOption).toInt() : 0;
    return boardsOf(portDevices(mainSession, parser.values(portOption)), simulated);
}

bool takesOption(const CliCommand &command, const QString &name)
{
    // names() holds the short and long forms, so either finds the option. The parser should be
    // asked for a value only where the command has the option, as QCommandLineParser warns about
    // one it does not know.
    return std::any_of(command.options.begin(), command.options.end(),
                       [&](const QCommandLineOption &option) { return option.names().contains(name); });
}

// Every board reads the image file for itself, and writes its own: standard
// input, a pipe or a device could be read only once, or written by one.
void requireBoardFiles(const CliCommand &command, const CliSession &mainSession,
                       const QList<CliBoard> &boards)
{
    // Commands without the Format options are not held to the rules for image files.
    if (!(command.shared & CliShared::Format))
        return;
    const auto refuse = [](const QString &file) {
        throw CliError(CliExit::usage,
                       QStringLiteral("With several boards each board reads its image itself: give "
                                      "a regular file, not '%1'.")
                           .arg(FileName::shown(file)));
    };
    for (const QString &file : mainSession.arguments()) {
        // A directory, a pipe or a device is refused; a path that does not exist passes this
        // check.
        const QFileInfo info(file);
        if (file == QLatin1String("-") || (info.exists() && !info.isFile()))
            refuse(file);
    }
    if (takesOption(command, outputOption) && mainSession.parser().value(outputOption) == QLatin1String("-"))
        throw CliError(CliExit::usage,
                       QStringLiteral("With several boards each board writes a file of its own: give "
                                      "-o FILE, not -o -."));
    if (!takesOption(command, outputOption))
        return;
    // "a/tty" writes fw-a-tty.hex, as a port named "a-tty" would.
    QHash<QString, QString> writers;
    // writers maps each output file to the board that claimed it first, so the message can name
    // both boards. With ports "a/tty" and "a-tty" the second one is refused here, before any board
    // has started.
    for (const CliBoard &board : boards) {
        const QString file = boardFileName(mainSession.parser().value(outputOption), board.name);
        if (const auto other = writers.constFind(file); other != writers.cend())
            throw CliError(CliExit::usage,
                           QStringLiteral("The boards %1 and %2 would both write %3; give ports whose "
                                          "names differ.")
                               .arg(FileName::shown(*other), FileName::shown(board.name),
                                    FileName::shown(file)));
        writers.insert(file, board.name);
    }
}

// The board's exit status; the record gets the result text.
int runBoard(const CliCommand &command, CliSession &session, JobRecord &record)
{
    CliFeedback &feedback = session.feedback();
    try {
        const int status = command.run(session);
        // A command can fail without throwing; the session then supplies the result text, while
        // for other statuses the last status line does.
        record.result = status == CliExit::failed ? session.failureResult() : feedback.lastStatus();
        return status;
    } catch (const CliError &error) {
        // The status is kept to one line, so line breaks become spaces there; the record keeps the
        // message as it was thrown.
        feedback.status(QString(error.message).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        feedback.reportFailure();
        record.result = error.message;
        return error.exitCode;
    } catch (const CliInterrupted &) {
        // Stopped between steps; the last status says how far it got.
        record.result = feedback.lastStatus();
        return CliExit::failed;
    }
}

// One board's job, on the board's own thread: its status, after its log
// line and, with --json, its board line among its results.
int runBoardJob(const CliCommand &command, CliSession &session, const ProductionLog *log)
{
    const bool json = wantsJson(session);
    JobRecord record(command.name);
    // The record is filled for the log or the JSON line; with neither, boardReached is not asked
    // for by anyone but the early return below.
    if (log || json)
        session.keepRecord(record, log != nullptr);
    int status = runBoard(command, session, record);
    // As a single board's job: one that a signal stopped ends as the signal ended it.
    if (session.interruption().signalNumber() != 0 && status != CliExit::ok) {
        // Both conditions matter: a board that finished with ok before the signal took effect
        // keeps its ok and is not marked as stopped.
        status = session.interruption().exitStatus();
        record.markStopped();
    }
    // A board that was never reached, because its port did not open for instance, gets neither a
    // log line nor a JSON line, just its status.
    if (!record.boardReached)
        return status;
    // finishJob can change the status, so its return value is what counts from here on. It also
    // comes before boardLine, which reads the same record.
    status = finishJob(record, status, log);
    if (json)
        session.out() << boardLine(session.boardName(), record);
    return status;
}

// Each line of a board's results with the board's name in front.
QString withBoardName(const QString &results, const QString &board)
{
    QString text;
    // Empty lines are dropped, so "a\n\nb\n" of board sim1 becomes "sim1: a\nsim1: b\n".
    for (const QString &line : results.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        text += board + QStringLiteral(": ") + line + QLatin1Char('\n');
    return text;
}

} // namespace

bool asksForBoards(const CliCommand &command, const QCommandLineParser &parser)
{
    // A single --port remains an ordinary job, but --sim-boards comes here even with a count of 1.
    return (command.shared & CliShared::Link)
        && (parser.values(portOption).size() > 1 || parser.isSet(simBoardsOption));
}

int runOnBoards(const CliCommand &command, CliSession &mainSession,
                const CliFeedbackFactory &makeFeedback, const ProductionLog *log)
{
    const QList<CliBoard> boards = commandLineBoards(mainSession);
    // Called for its checks and not its value: a wrong option is reported once here, before the
    // threads start, and not by each board.
    mainSession.oscillator(); // checks --part as well
    requireBoardFiles(command, mainSession, boards);
    const PartsTable &parts = mainSession.parts();

    // Both lists get their full size now because the jobs keep references to their elements;
    // appending later could move them. Each job writes to its own element, so the threads need no
    // lock between them.
    QList<BoardResult> results(boards.size());
    QStringList boardOutput(boards.size());
    QList<std::function<int()>> jobs;
    for (qsizetype i = 0; i < boards.size(); ++i) {
        BoardResult &result = results[i];
        result.board = FileName::shown(boards.at(i).name);
        QString &output = boardOutput[i];
        // The board is captured by value and the rest by reference or pointer, so everything
        // referred to must outlive runOnBoardThreads. The feedback and the session are made inside
        // the job and so belong to the board's own thread.
        jobs.append([&command, &mainSession, &makeFeedback, &parts, log, &result, &output,
                     board = boards.at(i)] {
            const std::unique_ptr<CliFeedback> feedback = makeFeedback();
            feedback->setBoardName(FileName::shown(board.name));
            CliSession session(mainSession.parser(), mainSession.arguments(), *feedback, parts, board,
                               mainSession.interruption());
            const int status = runBoardJob(command, session, log);
            result.text = feedback->lastStatus();
            output = session.results();
            return status;
        });
    }
    const QList<BoardOutcome> outcomes = runOnBoardThreads(jobs);
    // JSON lines name their board themselves.
    const bool json = wantsJson(mainSession);
    // Goes by the order of the command line, not by which board finished first, so outcomes,
    // results and boardOutput must keep the same indexes.
    for (qsizetype i = 0; i < boards.size(); ++i) {
        results[i].status = outcomes.at(i).status;
        results[i].seconds = outcomes.at(i).seconds;
        mainSession.out() << (json ? boardOutput.at(i) : withBoardName(boardOutput.at(i), results.at(i).board));
    }
    if (json)
        mainSession.out() << summaryLine(command.name, results);
    else
        mainSession.out() << boardSummary(results);
    mainSession.out() << Qt::flush;
    // One failed board is enough to show in the exit status, however many others succeeded.
    return worstStatus(results);
}

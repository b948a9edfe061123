#include "cli/productionfront.h"

#include "base/devicetext.h"
#include "cli/clisession.h"
#include "cli/command.h"
#include "cli/commandlinejob.h"
#include "cli/jsonresults.h"
#include "cli/loadedimage.h"
#include "production/boardlabels.h"
#include "production/boardsummary.h"
#include "production/productionrunner.h"
#include "runtime/interruption.h"

#include <QEventLoop>
#include <QTextStream>

#include <vector>

namespace {

// Each line of a board's results with the board's name in front.
QString withBoardName(const QString &results, const QString &board)
{
    QString text;
    for (const QString &line : results.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        text += board + QStringLiteral(": ") + line + QLatin1Char('\n');
    return text;
}

QString clockTime(double seconds)
{
    // Adding a half rounds to the nearest second: 3725.6 becomes 3726, shown as 1:02:06. The hours
    // are not padded and may run past 24.
    const qint64 whole = qint64(seconds + 0.5);
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600)
        .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// One board's result, to be read at a glance.
QString resultLine(const QString &board, const BoardReport &report, bool passed)
{
    // The board's name is filled in last, so that a percent sign followed by a digit in it is not
    // taken for a placeholder. A failed board might read "FAIL #12 port1 serial 0042 (spent) 3.4
    // s: " and then the reason.
    QString line = QStringLiteral("%1 #%2 %3").arg(passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"))
                       .arg(report.number)
                       .arg(board);
    // The serial of a board that passed stands bare. After a failure, serialSpent decides which of
    // the two tags follows it.
    if (!report.serial.isEmpty())
        line += QStringLiteral(" serial %1%2").arg(report.serial,
                                                   passed ? QString()
                                                   : report.serialSpent ? QStringLiteral(" (spent)")
                                                                        : QStringLiteral(" (reused)"));
    line += QStringLiteral(" %1 s").arg(report.seconds, 0, 'f', 1);
    if (!passed)
        line += QStringLiteral(": ") + report.reason;
    return line + QLatin1Char('\n');
}

// The same result as a board line.
BoardJson boardJson(const QString &job, const QString &board, const BoardReport &report, bool passed)
{
    BoardJson json;
    json.board = board;
    json.job = job;
    json.exitStatus = report.status;
    json.result = passed ? report.lastStatus : report.reason;
    json.seconds = report.seconds;
    json.number = report.number;
    json.serial = report.serial;
    json.serialSpent = report.serialSpent;
    return json;
}

QString tallyText(const StationTallies &tallies)
{
    // The rate is shown without decimals, so 41.7 boards per hour reads 42.
    return QStringLiteral("%1 passed, %2 failed; serials %3 used, %4 spent; %5 elapsed, %6 boards per hour\n")
        .arg(tallies.passed)
        .arg(tallies.failed)
        .arg(tallies.serialsUsed)
        .arg(tallies.serialsSpent)
        .arg(clockTime(tallies.elapsedSeconds))
        .arg(tallies.boardsPerHour(), 0, 'f', 0);
}

} // namespace

int runStation(const CliCommand &command, CliSession &session, const JobFile *file, bool &looped)
{
    const std::optional<ProductionJob> job = commandLineJob(command, session, file);
    if (!job)
        return fileFailure(session);
    ProductionRunner runner(*job);
    const JobCheck check = runner.prepare();
    if (check.status != CliExit::ok)
        throw CliError(check.status, check.error);
    CliFeedback &feedback = session.feedback();
    for (const QString &notice : check.notices)
        feedback.note(notice);

    const bool quiet = session.parser().isSet(QStringLiteral("quiet"));
    const QStringList names = labelledBoardNames(*job);
    QTextStream err(stderr);
    const auto say = [&](int board, const QString &text) {
        // One write per line: the lines of several boards stay whole.
        err << names.at(board) + QStringLiteral(": ") + text + QLatin1Char('\n') << Qt::flush;
    };
    QList<BoardResult> results(names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        results[i].board = names.at(i);
    // Several boards once end with their summary alone, as they do without
    // serial numbers; the loop says each board's result as it ends, and so
    // does JSON, whose lines are each one board's.
    const bool json = wantsJson(session);
    const bool lineEach = json || job->repeat || names.size() == 1;
    // What an operation told of each board: JSON lines name their board
    // themselves; several boards' text goes with its board's name in front,
    // in the boards' order once they all ended.
    QStringList told(names.size());
    std::vector<QString> lastStep(std::size_t(names.size()));
    const auto reported = [&](int board, const BoardReport &report, bool passed) {
        // Without a result line of its own, a failure its steps did not say
        // is said on the board's line, even with -q.
        if (!lineEach && !passed && report.reason != lastStep[std::size_t(board)])
            say(board, report.reason);
        if (lineEach)
            session.out() << (json ? report.results.toUtf8()
                                         + boardLine(boardJson(command.name, names.at(board), report, passed))
                                   : report.results.toUtf8() + resultLine(names.at(board), report, passed).toUtf8())
                          << Qt::flush;
        else
            told[board] = withBoardName(report.results, names.at(board));
        results[board] = {names.at(board), report.status, report.lastStatus, report.seconds, report.serial};
    };
    QObject::connect(&runner, &ProductionRunner::boardWaiting, &runner, [&](int board, const QString &what) {
        if (!quiet)
            say(board, what);
    });
    // Boards once tell a transfer in a line at each further 10 %, as a job
    // without a terminal does; the loop's lines are its steps alone.
    const bool tellTenths = !quiet && !job->repeat && !job->traceLink;
    std::vector<int> tenthsTold(std::size_t(names.size()));
    QObject::connect(&runner, &ProductionRunner::boardWorking, &runner,
                     [&](int board, int, const QString &step, int percent) {
                         const std::size_t at = std::size_t(board);
                         if (step != lastStep[at]) {
                             if (!quiet)
                                 say(board, step);
                             tenthsTold[at] = 0;
                         } else if (tellTenths && percent / 10 > tenthsTold[at]) {
                             tenthsTold[at] = percent / 10;
                             say(board, QStringLiteral("%1 %2%").arg(step).arg(tenthsTold[at] * 10));
                         }
                         lastStep[at] = step;
                     });
    QObject::connect(&runner, &ProductionRunner::boardPassed, &runner,
                     [&](int board, const BoardReport &report) { reported(board, report, true); });
    QObject::connect(&runner, &ProductionRunner::boardFailed, &runner,
                     [&](int board, const BoardReport &report) { reported(board, report, false); });
    QObject::connect(&runner, &ProductionRunner::boardFinishing, &runner,
                     [&](int board, const QString &what) { say(board, what); });
    QObject::connect(&runner, &ProductionRunner::boardTraffic, &runner,
                     [&](int board, const QString &direction, const QString &text) {
                         say(board, direction + QLatin1Char(' ') + escapedDeviceText(text));
                     });
    // The line's server away and back is the station's, said once even with -q.
    QObject::connect(&runner, &ProductionRunner::lineNotice, &runner,
                     [&](const QString &text) { feedback.note(text); });
    QObject::connect(&session.interruption(), &Interruption::caught, &runner, [&] { runner.requestStop(); });
    // A signal that came while the job was made up (its image read, its line
    // reached) was announced before anyone here listened: it stops the job too.
    if (session.interruption().signalNumber() != 0)
        runner.requestStop();

    QEventLoop loop;
    QObject::connect(&runner, &ProductionRunner::finished, &loop, &QEventLoop::quit);
    runner.start();
    loop.exec();

    looped = job->repeat;
    if (job->repeat)
        session.out() << (json ? tallyLine(command.name, runner.tallies()) : tallyText(runner.tallies()).toUtf8());
    else if (names.size() > 1)
        session.out() << (json ? summaryLine(command.name, results)
                               : (told.join(QString()) + boardSummary(results)).toUtf8());
    session.out() << Qt::flush;
    return runner.exitStatus();
}

/*
 * Brings a newly opened board onto a working rate and, if asked, reads which part it is. After
 * each exchange a requested stop is checked before any failure is reported, so that the job ends
 * as stopped and not with an error that the stop caused.
 */
#include "production/boardsettle.h"

#include "platform/kelvraerror.h"
#include "production/baudoption.h"
#include "production/boardconnection.h"
#include "production/joberror.h"
#include "production/jobexit.h"

std::optional<PartIdentification> settleBoard(BoardConnection &connection, const QList<int> &rates,
                                              bool identify, const BoardSettleWatch &watch)
{
    Feedback &feedback = connection.context.feedback;
    const std::function<bool()> &stopRequested = watch.stopRequested;
    // The trial is the first talk to the part: a "U" that a stop left
    // unanswered is no fault of the rate.
    try {
        BaudOption::settle(connection.link, connection.port, feedback, rates);
    } catch (const JobError &) {
        if (stopRequested())
            throw BoardStopped();
        throw;
    } catch (const KelvraError &error) {
        if (stopRequested())
            throw BoardStopped();
        // Becomes a JobError so that it carries an exit status.
        throw JobError(JobExit::failed, error.message());
    }
    // Settling may succeed although a stop was asked meanwhile; the identification must not start
    // then.
    if (stopRequested())
        throw BoardStopped();
    if (!identify)
        return std::nullopt;
    const IdentificationRead read = readIdentification(connection.context);
    if (read.result == OperationResult::Succeeded)
        return read.identification;
    // The read reports failure by its result and not by throwing, so the stop is checked here once
    // more.
    if (stopRequested())
        throw BoardStopped();
    throw JobError(JobExit::failed,
                   QStringLiteral("The part could not be identified (%1); the job did not start.").arg(watch.lastStatus()));
}

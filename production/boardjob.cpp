/*
 * Runs the job on one board in two stages handed to runBoardSteps(). The first, work, takes the
 * serial number, builds the board's image, opens or reuses the connection and runs the operation,
 * turning the errors it catches into a status and a reason. The second, settle, runs after it on
 * success and failure alike: it words a stop, lets go of the connection, decides whether a failed
 * board's number is used up and fills in the result. The two share the locals declared before
 * them, and the record is written out only after both.
 */
#include "production/boardjob.h"

#include "base/kelvraerror.h"
#include "operations/blankcheck.h"
#include "operations/markedblocks.h"
#include "operations/verifyflash.h"
#include "production/boardconnection.h"
#include "production/boardfeedback.h"
#include "production/boardimage.h"
#include "production/boardsteps.h"
#include "production/erasefailure.h"
#include "production/jobboardwork.h"
#include "production/joberror.h"
#include "production/jobexit.h"
#include "production/jobrecord.h"
#include "production/programsteps.h"
#include "production/serialledger.h"

#include <algorithm>
#include <optional>

BoardReport runBoardJob(const ProductionJob &job, const BoardJobSetup &setup)
{
    BoardFeedback &feedback = *setup.feedback;
    BoardReport result;
    JobRecord record(job.operationName());
    record.serialNumbers = job.serial.enabled();
    record.port = setup.loggedPort;
    record.part = job.part.Number;
    record.lot = job.lot;
    record.operatorName = job.operatorName;
    if (job.image)
        record.file = job.imageFile;

    std::optional<quint64> serial;
    // Outside work, so that the connection opened through it is still there when settle clears its
    // abort and detaches it.
    std::optional<JobBoard> opened;
    BoardConnection *connection = setup.connection;
    // Set as the program steps are reported, and read by settle to judge whether the serial's
    // bytes may have left for the board.
    bool programStarted = false;
    bool programDone = false;
    bool erasing = false;
    bool settled = false; // the boot loader answered: its rate set, the part identified
    AddressRange range = job.range;
    QString reason;
    // Up to its exit status; reason says why it failed.
    const auto work = [&] {
        int status = JobExit::failed;
        try {
            if (setup.ledger) {
                // Durable in the counter before any byte goes to the board. A
                // counter that has run out, or cannot be written, has no number
                // for any later board either: none starts after this one.
                try {
                    serial = setup.ledger->take();
                } catch (const JobError &error) {
                    // The run hears of it first; the rethrow then ends this board in the JobError
                    // handler below, with that error's exit code and message.
                    if (setup.noMoreNumbers)
                        setup.noMoreNumbers(error.message);
                    throw;
                }
                result.serial = QString::number(*serial);
                record.serial = result.serial;
            }
            const BoardImage image = boardImage(job, serial);
            range = image.range;
            if (job.image) {
                record.sha256 = image.sha256;
                record.range = range;
            } else if (job.operation == JobOperation::Blank) {
                record.range = range;
            }
            // The last check before the board is reached. A stop here leaves boardReached false,
            // so the board gets no log line, but a number already taken is still settled.
            if (*setup.stopping)
                throw BoardStopped();
            // The part is identified only when a log or a line record is there to name it.
            const bool identify = setup.log || setup.lineRecords;
            const BoardSettleWatch watch{[&setup] { return bool(*setup.stopping); },
                                         [&feedback] { return feedback.lastStatus(); }};
            if (connection) {
                // Set before settling, so that a board that fails to settle still counts as
                // reached and is logged. A port opened by this job sets it in the attach callback
                // for the same reason.
                record.boardReached = true;
                record.identification = settleBoard(*connection, job.baudRates, identify, watch);
                settled = true;
            } else {
                opened.emplace(BoardOpening{setup.device, job.baudRates, job.osc, identify, watch,
                                            [&](BoardConnection &connected) {
                                                record.boardReached = true;
                                                setup.attach(&connected);
                                            }},
                               &record);
                // If open() throws, connection stays null and settle has no abort to clear, yet it
                // still calls attach(nullptr).
                connection = &opened->open(feedback);
                settled = true;
            }
            // Asking for the context is also the check for a stop: a stop asked before the next
            // call throws BoardStopped instead of handing the context out. It copies the
            // connection pointer, so it must be made after that is set.
            const std::function<DeviceContext &()> context = [&setup, connection]() -> DeviceContext & {
                if (*setup.stopping)
                    throw BoardStopped();
                return connection->context;
            };
            bool passed = false;
            int failedStatus = JobExit::failed; // a supplied operation's own, if worse
            switch (job.operation) {
            case JobOperation::Program: {
                const ProgramSteps steps{job.erase, job.skipBlank, !job.noVerify};
                passed = runProgramSteps(context, image.bytes, range, steps, [&](ProgramStep step) {
                    // Reaching the verify step means that programming is over. A failure there
                    // counts the serial's bytes as sent, wherever they lie in the image.
                    erasing = step == ProgramStep::Erase;
                    programStarted = step != ProgramStep::Erase;
                    programDone = step == ProgramStep::Verify;
                });
                break;
            }
            case JobOperation::Verify:
                passed = verifyFlash(context(), image.bytes, range) == OperationResult::Succeeded;
                break;
            case JobOperation::Blank:
                passed = blankCheck(context(), range) == BlankCheckResult::Blank;
                break;
            case JobOperation::Erase: {
                erasing = true;
                MarkedBlocks blocks(job.eraseBlocks);
                passed = runEraseSequence(context(), blocks) == OperationResult::Succeeded;
                break;
            }
            case JobOperation::Supplied: {
                JobBoardWork work(context, feedback, setup, record);
                const int ran = job.boardOperation->run(work);
                result.results = work.results();
                passed = ran == JobExit::ok;
                // The larger status wins: an operation that returns 3 for a file it could not
                // write is not reduced to a plain failure.
                failedStatus = std::max(ran, failedStatus);
                break;
            }
            }
            status = passed ? JobExit::ok : failedStatus;
            if (!passed) {
                // The erase wording is worked out over the link, so it needs an open port and no
                // stop under way; otherwise the last status text is the reason.
                reason = erasing && !*setup.stopping && connection->port.isOpen()
                    ? eraseFailure(connection->link, feedback.lastStatus())
                    : feedback.lastStatus();
                if (const QString silent = silentNetworkPort(*connection); !silent.isEmpty())
                    reason += QStringLiteral(" (%1)").arg(silent);
            }
        } catch (const JobError &error) {
            status = error.exitCode;
            // Line breaks become spaces, which keeps the reason on one line.
            reason = QString(error.message).replace(QLatin1Char('\n'), QLatin1Char(' '));
        } catch (const BoardStopped &) {
            status = JobExit::failed;
            // Provisional: settle replaces it with the step that the stop cut short.
            reason = feedback.lastStatus();
        } catch (const KelvraError &error) {
            status = JobExit::failed;
            reason = error.message();
        }
        return status;
    };
    // What the job came to, in its result and its record.
    const auto settle = [&](int status) {
        // A stop that comes once the job has passed does not turn it into a failure.
        if (status != JobExit::ok && *setup.stopping)
            reason = stoppedResult(feedback.stepAtStop());
        // A stop that cut the last step short left its abort for nobody.
        if (connection)
            connection->link.AbortRequest = false;
        // The connection this job opened goes with it, whether or not it settled.
        if (!setup.connection)
            setup.attach(nullptr);

        // Only a failed board's number is open to question; a passed board keeps the one it took.
        if (serial && status != JobExit::ok) {
            // A record holding the serial's bytes may have gone out: the one in
            // flight when the program step failed, or any before it.
            const qint64 reached = range.start + feedback.transferDone() + 16;
            // With a range from 0 and 256 bytes done, reached is 272: a serial at 260 may have
            // been sent and one at 300 was not. Before programming starts nothing counts as sent,
            // so a failed erase does not use the number up by this test.
            const bool bytesSent = programDone || (programStarted && job.serial.at < reached);
            // Settled before the record is written, since the record carries the outcome.
            result.serialSpent = setup.ledger->settleFailed(*serial, bytesSent, reason);
            record.serialSpent = result.serialSpent;
        }
        result.status = status;
        result.boardTouched = record.boardReached;
        // A stop is left out here, because a board that was interrupted while settling has not
        // failed to answer.
        result.noAnswer = record.boardReached && !settled && status != JobExit::ok && !*setup.stopping;
        result.reason = status == JobExit::ok ? QString() : reason;
        result.lastStatus = status == JobExit::ok ? feedback.lastStatus() : reason;
        record.result = result.lastStatus;
        return status;
    };
    // A board the job never reached has no result: nothing happened to it.
    QString lost;
    // Overwrites the status that settle stored: a log or line record that could not be written can
    // raise it, even for a board that passed.
    result.status = runBoardSteps(record, {work, settle}, setup.log, setup.lineRecords, lost);
    result.seconds = record.durationMs / 1000.0;
    // The lost record is added after the board's own reason, so neither hides the other. A passed
    // board then has a reason as well.
    if (!lost.isEmpty())
        result.reason = result.reason.isEmpty() ? lost : result.reason + QStringLiteral("; ") + lost;
    return result;
}

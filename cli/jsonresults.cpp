/*
 * Builds the lines that --json prints. The board, summary and tally functions gather their fields
 * in output order and hand them to jsonLine(), which puts the kind in front and ends the line. A
 * finished JobRecord is first copied into a BoardJson, so both boardLine() overloads write one
 * form. Nothing here touches a stream: the callers send the returned bytes to stdout.
 */
#include "cli/jsonresults.h"

#include "cli/clisession.h"
#include "production/boardsummary.h"
#include "production/jobexit.h"
#include "production/jobrecord.h"
#include "production/productionrunner.h"

#include <cmath>

namespace {

// Times to the millisecond, as the clocks measure them.
QByteArray secondsText(double seconds)
{
    // Rounds in whole milliseconds, then goes back to seconds: 1.23456 becomes 1235, then 1.235.
    return jsonText(std::round(seconds * 1000) / 1000);
}

} // namespace

bool wantsJson(const CliSession &session)
{
    return session.parser().isSet(QStringLiteral("json"));
}

QByteArray jsonLine(const char *kind, const JsonFields &fields)
{
    return orderedObject(JsonFields{{"kind", jsonText(QString::fromLatin1(kind))}} + fields) + '\n';
}

QByteArray boardLine(const BoardJson &board)
{
    JsonFields fields = {{"board", jsonText(board.board)}, {"job", jsonText(board.job)}};
    // A key that does not apply is left out, not written as 0 or as an empty text, so a reader
    // must allow for its absence.
    if (board.number > 0)
        fields.append({"number", jsonText(board.number)});
    const bool passed = board.exitStatus == JobExit::ok;
    if (!board.serial.isEmpty()) {
        fields.append({"serial", jsonText(board.serial)});
        // Written only for a failed board with a serial number; a passed one has used its number,
        // so the question does not arise.
        if (!passed)
            fields.append({"serial_spent", jsonText(board.serialSpent)});
    }
    fields += JsonFields{{"passed", jsonText(passed)},
                         {"result", jsonText(board.result)},
                         {"exit_status", jsonText(board.exitStatus)},
                         {"seconds", secondsText(board.seconds)}};
    return jsonLine("board", fields);
}

QByteArray boardLine(const QString &board, const JobRecord &record)
{
    // The number and the serial keep their defaults here, so this line has none of their keys.
    BoardJson json;
    json.board = board;
    json.job = record.job;
    json.exitStatus = record.exitStatus;
    json.result = record.result;
    // The floating divisor keeps the fraction: 2345 ms gives 2.345.
    json.seconds = record.durationMs / 1000.0;
    return boardLine(json);
}

QByteArray summaryLine(const QString &job, const QList<BoardResult> &results)
{
    QList<QByteArray> rows;
    int passed = 0;
    for (const BoardResult &result : results) {
        JsonFields row = {{"board", jsonText(result.board)}};
        if (!result.serial.isEmpty())
            row.append({"serial", jsonText(result.serial)});
        row += JsonFields{{"result", jsonText(result.text)},
                          {"exit_status", jsonText(result.status)},
                          {"seconds", secondsText(result.seconds)}};
        rows.append(orderedObject(row));
        if (result.status == JobExit::ok)
            ++passed;
    }
    // Whatever did not end with JobExit::ok counts as failed: five results with three passed give
    // 2.
    return jsonLine("summary", {{"job", jsonText(job)},
                                {"passed", jsonText(passed)},
                                {"failed", jsonText(int(results.size()) - passed)},
                                {"exit_status", jsonText(worstStatus(results))},
                                {"boards", jsonArray(rows)}});
}

QByteArray tallyLine(const QString &job, const StationTallies &tallies)
{
    return jsonLine("tally", {{"job", jsonText(job)},
                              {"passed", jsonText(tallies.passed)},
                              {"failed", jsonText(tallies.failed)},
                              {"serials_used", jsonText(tallies.serialsUsed)},
                              {"serials_spent", jsonText(tallies.serialsSpent)},
                              {"elapsed_seconds", secondsText(tallies.elapsedSeconds)},
                              {"boards_per_hour", jsonText(qRound(tallies.boardsPerHour()))}});
}

/*
 * Reads the part's identifications as a BoardOperation, so that one run() serves the session's own
 * board as well as the boards of a production run. infoOperation makes the object from the command
 * line, and runInfo passes it to runOnSession.
 */
#include "cli/clisession.h"
#include "cli/command.h"
#include "cli/jsonresults.h"
#include "operations/partinfo.h"

namespace {

class InfoOperation final : public BoardOperation
{
public:
    explicit InfoOperation(bool json) : m_json(json) {}

    QString name() const override { return QStringLiteral("info"); }

    int run(BoardWork &board) const override
    {
        const IdentificationRead read = readIdentification(board.device());
        // Leaves before anything goes to out(), so a failed read prints no partial result.
        if (read.result != OperationResult::Succeeded)
            return CliExit::failed;
        const PartIdentification &ids = read.identification;
        if (m_json)
            board.out() << jsonLine("info", {{"board", jsonText(board.boardName())},
                                             {"manufacturer_id", jsonText(ids.manufacturer)},
                                             {"device_id1", jsonText(ids.deviceId1)},
                                             {"device_id2", jsonText(ids.deviceId2)}});
        else
            board.out() << read.text;
        return CliExit::ok;
    }

private:
    // Set once from the command line; run() only reads it, so several boards can share one
    // operation.
    const bool m_json;
};

std::shared_ptr<const BoardOperation> infoOperation(CliSession &session)
{
    return std::make_shared<InfoOperation>(wantsJson(session));
}

int runInfo(CliSession &session)
{
    // The temporary shared pointer lives until the full expression ends, so the operation outlasts
    // the call.
    return runOnSession(session, *infoOperation(session));
}

const CliCommandRegistration info({
    QStringLiteral("info"),
    QStringLiteral("info"),
    QStringLiteral("Read the part's manufacturer and device identifications."),
    {},
    runInfo,
    cliDeviceOptions,
    0,
    false,
    infoOperation,
});

} // namespace

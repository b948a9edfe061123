#include "cli/clisession.h"
#include "cli/command.h"
#include "cli/jsonresults.h"
#include "operations/partinfo.h"

namespace {

int runInfo(CliSession &session)
{
    const IdentificationRead read = readIdentification(session.device());
    if (read.result != OperationResult::Succeeded)
        return CliExit::failed;
    const PartIdentification &ids = read.identification;
    if (wantsJson(session))
        session.out() << jsonLine("info", {{"board", jsonText(session.boardName())},
                                           {"manufacturer_id", jsonText(ids.manufacturer)},
                                           {"device_id1", jsonText(ids.deviceId1)},
                                           {"device_id2", jsonText(ids.deviceId2)}});
    else
        session.out() << read.text;
    return CliExit::ok;
}

const CliCommandRegistration info({
    QStringLiteral("info"),
    QStringLiteral("info"),
    QStringLiteral("Read the part's manufacturer and device identifications."),
    {},
    runInfo,
    cliDeviceOptions,
    0,
});

} // namespace

/*
 * Reads the part's identification over the link and prints its text as the result; a read that
 * does not succeed prints no result and gives the failed status.
 */
#include "cli/clisession.h"
#include "cli/command.h"
#include "device/partinfo.h"

namespace {

int runInfo(CliSession &session)
{
    const IdentificationRead read = readIdentification(session.device());
    if (read.result != OperationResult::Succeeded)
        return CliExit::failed;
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

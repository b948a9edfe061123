#include "cli/clisession.h"
#include "cli/command.h"
#include "cli/loadedimage.h"
#include "erase/markedblocks.h"
#include "link/programflash.h"
#include "link/transferrange.h"
#include "link/verifyflash.h"

namespace {

const QString eraseOption = QStringLiteral("erase");
const QString noVerifyOption = QStringLiteral("no-verify");

int runProgram(CliSession &session)
{
    const ChipRecord part = session.requirePart();
    const QString file = fileArgument(session, QStringLiteral("program"));
    const bool erase = session.parser().isSet(eraseOption);
    if (erase)
        requireBlockErase(part);
    DeviceContext &device = session.device();

    const std::optional<AddressRange> range = loadImageFile(session, file);
    if (!range)
        return fileFailure(session);
    // Said before any block is erased, so an empty file erases nothing.
    if (!acceptTransferRange(session.feedback(), *range, QStringLiteral("Program")))
        return CliExit::failed;
    if (erase) {
        MarkedBlocks blocks = MarkedBlocks::touchedBy(*range);
        if (runEraseSequence(device, blocks) != OperationResult::Succeeded)
            return CliExit::failed;
    }
    if (programFlash(device, session.buffer(), *range) != OperationResult::Succeeded)
        return CliExit::failed;
    if (session.parser().isSet(noVerifyOption))
        return CliExit::ok;
    return verifyFlash(device, session.buffer(), *range) == OperationResult::Succeeded
        ? CliExit::ok
        : CliExit::failed;
}

const CliCommandRegistration program({
    QStringLiteral("program"),
    QStringLiteral("program FILE [--erase] [--no-verify]"),
    QStringLiteral("Program the Intel HEX FILE (- for stdin) over its range (or --start/--end), "
                   "then verify it."),
    {
        {eraseOption, QStringLiteral("program: first erase the blocks the range touches.")},
        {noVerifyOption, QStringLiteral("program: leave out the verify.")},
    },
    runProgram,
});

} // namespace

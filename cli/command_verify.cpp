/*
 * Implements the verify command: it loads an image file into the session's buffer and compares the
 * part with it over the range the load returned.
 */
#include "cli/clisession.h"
#include "cli/command.h"
#include "cli/loadedimage.h"
#include "operations/verifyflash.h"

namespace {

int runVerify(CliSession &session)
{
    session.requirePart();
    const QString file = fileArgument(session, QStringLiteral("verify"));
    session.device(); // the port and the oscillator are checked before the file is read

    const std::optional<AddressRange> range = loadImageFile(session, file);
    // No range means that the file gave no usable image, so the part is not compared and the
    // file's failure sets the exit status.
    if (!range)
        return fileFailure(session);
    return verifyFlash(session.device(), session.buffer(), *range) == OperationResult::Succeeded
        ? CliExit::ok
        : CliExit::failed;
}

// The 1 allows the single positional FILE.
const CliCommandRegistration verify({
    QStringLiteral("verify"),
    QStringLiteral("verify FILE"),
    QStringLiteral("Compare the part with the image FILE (Intel HEX, or binary from --start; - for "
                   "stdin) over its range (or --start/--end)."),
    {},
    runVerify,
    cliDeviceOptions | CliShared::Range | CliShared::Format | CliShared::Loop | CliShared::Job | CliShared::Line,
    1,
    true, // needs --part
});

} // namespace

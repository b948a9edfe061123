/*
 * Checks a range of the part for erased bytes and turns the result into an exit status; the static
 * registration at the end makes it a command.
 */
#include "cli/clisession.h"
#include "cli/command.h"
#include "operations/blankcheck.h"

namespace {

int runBlank(CliSession &session)
{
    session.requirePart();
    const AddressRange range = session.range({0, session.chipEnd()});
    session.noteRange(range);
    // Any result other than Blank counts as failed.
    return blankCheck(session.device(), range) == BlankCheckResult::Blank ? CliExit::ok
                                                                          : CliExit::failed;
}

const CliCommandRegistration blank({
    QStringLiteral("blank"),
    QStringLiteral("blank"),
    QStringLiteral("Check that the part is erased from 0000 to its end (or --start/--end)."),
    {},
    runBlank,
    cliDeviceOptions | CliShared::Range | CliShared::Loop | CliShared::Line,
    0,
    true, // needs --part
});

} // namespace

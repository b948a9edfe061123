/*
 * Programs an image file into the part: the file is loaded into the session's buffer, its range is
 * checked, and runProgramSteps works from that buffer. The order matters, since a wrong option,
 * port, file or range has to end the command before the erase. The serial number options are
 * declared here, but runProgram itself does not read them.
 */
#include "cli/clisession.h"
#include "cli/command.h"
#include "cli/loadedimage.h"
#include "cli/productionfront.h"
#include "operations/transferrange.h"
#include "production/programsteps.h"

namespace {

// Kept above the registration, which copies these names while the file's static objects are being
// initialised in the order of their definitions.
const QString eraseOption = QStringLiteral("erase");
const QString noVerifyOption = QStringLiteral("no-verify");
const QString skipBlankOption = QStringLiteral("skip-blank");

int runProgram(CliSession &session)
{
    const ChipRecord part = session.requirePart();
    const QString file = fileArgument(session, QStringLiteral("program"));
    const bool erase = session.parser().isSet(eraseOption);
    // Asked only with --erase, so a part that cannot erase single blocks can still be programmed
    // without it.
    if (erase)
        requireBlockErase(part);
    session.device(); // the port and the oscillator are checked before the file is read

    // No value means that the file could not be loaded, and the status comes from fileFailure; a
    // range that was loaded but is turned down below ends as failed.
    const std::optional<AddressRange> range = loadImageFile(session, file);
    if (!range)
        return fileFailure(session);
    // Said before any block is erased, so an empty file erases nothing.
    if (!acceptTransferRange(session.feedback(), *range, QStringLiteral("Program")))
        return CliExit::failed;
    // The last member is the reverse of its option: with no options given the steps are {false,
    // false, true}, which means no erase, no record left out, and a verify.
    const ProgramSteps steps{erase, session.parser().isSet(skipBlankOption),
                             !session.parser().isSet(noVerifyOption)};
    // The lambda names its reference return type because a deduced one would drop the reference
    // and return a DeviceContext by value. Passing a function lets runProgramSteps ask the session
    // for the device when it needs it.
    return runProgramSteps([&]() -> DeviceContext & { return session.device(); }, session.buffer(),
                           *range, steps)
        ? CliExit::ok
        : CliExit::failed;
}

const CliCommandRegistration program({
    QStringLiteral("program"),
    QStringLiteral("program FILE [--erase] [--no-verify] [--skip-blank]"),
    QStringLiteral("Program the image FILE (Intel HEX, or binary from --start; - for stdin) over its "
                   "range (or --start/--end), then verify it."),
    {
        {eraseOption, QStringLiteral("program: first erase the blocks the range touches.")},
        {noVerifyOption, QStringLiteral("program: leave out the verify.")},
        {skipBlankOption,
         QStringLiteral("program: leave out the 16-byte records whose bytes are all FFh. Right only "
                        "on an erased part, as after --erase (the usual pairing: --erase --skip-blank); "
                        "the verify still checks every byte.")},
        {SerialOptions::file,
         QStringLiteral("program: give every board a serial number of its own, taken from the counter "
                        "FILE (the next number in decimal, optionally followed by the last)."),
         QStringLiteral("FILE")},
        {SerialOptions::counter,
         QStringLiteral("program: with --line, give every board a serial number of its own, taken from the "
                        "line's counter NAME (made by 'line counter'), in place of --serial-file."),
         QStringLiteral("NAME")},
        {SerialOptions::at, QStringLiteral("program: where the serial number goes, hex."),
         QStringLiteral("HHHH")},
        {SerialOptions::bytes,
         QStringLiteral("program: the serial number's bytes (digits for ascii); default 4."),
         QStringLiteral("N")},
        {SerialOptions::format,
         QStringLiteral("program: be (the default), le, ascii (decimal digits) or bcd (packed decimal)."),
         QStringLiteral("be|le|ascii|bcd")},
        {SerialOptions::reuseFailed,
         QStringLiteral("program: a failed board's serial number goes to the next board, when none of "
                        "its bytes had been sent; otherwise it is spent.")},
    },
    runProgram,
    cliDeviceOptions | CliShared::Range | CliShared::Format | CliShared::Loop | CliShared::Job | CliShared::Line,
    1,
    true, // needs --part
});

} // namespace

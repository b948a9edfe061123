#include "cli/clisession.h"
#include "cli/command.h"
#include "cli/imageformat.h"
#include "cli/jsonresults.h"
#include "cli/loadedimage.h"
#include "formats/hexwriter.h"
#include "operations/readflash.h"
#include "base/filename.h"
#include "files/outputfile.h"

namespace {

const QString outputOption = QStringLiteral("output");

int runRead(CliSession &session)
{
    session.requirePart();
    if (!session.parser().isSet(outputOption))
        throw CliError(CliExit::usage, QStringLiteral("read needs -o FILE."));
    if (wantsJson(session) && session.parser().value(outputOption) == FileName::standardStream)
        throw CliError(CliExit::usage, QStringLiteral("--json puts the results on standard output, "
                                                      "where -o - would write the image; give -o FILE."));
    const AddressRange range = session.range({0, session.chipEnd()});
    session.noteRange(range);
    session.device(); // the port and the oscillator are checked before the output is opened

    // Before the first command, so that an output that cannot be written
    // costs no read of the part.
    const QString outputName = session.fileForBoard(session.parser().value(outputOption));
    EventLoopFileWait wait = fileWaitForSave(session, outputName);
    OutputFile output(outputName, &wait);
    if (!openForSaving(output, session.feedback()))
        return fileFailure(session);
    if (readFlash(session.device(), session.buffer(), range) != OperationResult::Succeeded)
        return CliExit::failed;
    if (!saveImage(session, outputName, output, range))
        return fileFailure(session);
    session.noteImage(outputName, output.sha256());
    return CliExit::ok;
}

const CliCommandRegistration read({
    QStringLiteral("read"),
    QStringLiteral("read -o FILE"),
    QStringLiteral("Read the part (0000 to its end, or --start/--end) into FILE (- for stdout): "
                   "Intel HEX, or the range's bytes with --format bin or a .bin name."),
    {
        {{QStringLiteral("o"), outputOption}, QStringLiteral("read: the image file to write."),
         QStringLiteral("FILE")},
    },
    runRead,
    cliDeviceOptions | CliShared::Range | CliShared::Format,
    0,
    true, // needs --part
});

} // namespace

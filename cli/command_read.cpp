#include "cli/clisession.h"
#include "cli/command.h"
#include "cli/loadedimage.h"
#include "image/hexwriter.h"
#include "link/readflash.h"
#include "platform/outputfile.h"

namespace {

const QString outputOption = QStringLiteral("output");

int runRead(CliSession &session)
{
    session.requirePart();
    if (!session.parser().isSet(outputOption))
        throw CliError(CliExit::usage, QStringLiteral("read needs -o FILE."));
    if (!session.arguments().isEmpty())
        throw CliError(CliExit::usage,
                       QStringLiteral("read takes no arguments; give the file with -o."));
    const AddressRange range = session.range({0, session.chipEnd()});
    DeviceContext &device = session.device();

    // Before the first command, so that an output that cannot be written
    // costs no read of the part.
    OutputFile output(session.parser().value(outputOption));
    if (!openForSaving(output, session.feedback()))
        return fileFailure(session);
    if (readFlash(device, session.buffer(), range) != OperationResult::Succeeded)
        return CliExit::failed;
    if (!SaveFile(output, session.buffer(), range, session.feedback()))
        return fileFailure(session);
    return CliExit::ok;
}

const CliCommandRegistration read({
    QStringLiteral("read"),
    QStringLiteral("read -o FILE"),
    QStringLiteral("Read the part (0000 to its end, or --start/--end) into the Intel HEX FILE "
                   "(- for stdout)."),
    {
        {{QStringLiteral("o"), outputOption}, QStringLiteral("read: the Intel HEX file to write."),
         QStringLiteral("FILE")},
    },
    runRead,
});

} // namespace

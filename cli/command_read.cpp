#include "cli/clisession.h"
#include "cli/command.h"
#include "cli/imageformat.h"
#include "cli/loadedimage.h"
#include "link/readflash.h"

namespace {

const QString outputOption = QStringLiteral("output");

int runRead(CliSession &session)
{
    session.requirePart();
    if (!session.parser().isSet(outputOption))
        throw CliError(CliExit::usage, QStringLiteral("read needs -o FILE."));
    const AddressRange range = session.range({0, session.chipEnd()});
    DeviceContext &device = session.device();

    if (readFlash(device, session.buffer(), range) != OperationResult::Succeeded)
        return CliExit::failed;
    const QString file = session.parser().value(outputOption);
    if (!saveImage(session, file, range))
        return fileFailure(session);
    return CliExit::ok;
}

const CliCommandRegistration read({
    QStringLiteral("read"),
    QStringLiteral("read -o FILE"),
    QStringLiteral("Read the part (0000 to its end, or --start/--end) into FILE, Intel HEX or the "
                   "range's bytes (--format bin or a .bin name)."),
    {
        {{QStringLiteral("o"), outputOption}, QStringLiteral("read: the image file to write."),
         QStringLiteral("FILE")},
    },
    runRead,
    cliDeviceOptions | CliShared::Range | CliShared::Format,
    0,
});

} // namespace

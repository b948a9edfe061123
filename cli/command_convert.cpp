#include "cli/clisession.h"
#include "cli/command.h"
#include "image/hexfiletexts.h"
#include "image/hexreader.h"
#include "image/hexwriter.h"
#include "link/hexformat.h"

namespace {

// The reader's or the writer's reason is already on the status line.
int fileError(CliSession &session)
{
    session.feedback().reportFailure();
    return CliExit::fileError;
}

// Load IN as the Load command does, then save the range as the Save command does.
int runConvert(CliSession &session)
{
    const QStringList &files = session.arguments();
    if (files.size() != 2)
        throw CliError(CliExit::usage, QStringLiteral("convert needs an input and an output file."));

    DataBuffer &buffer = session.buffer();
    AddressRange loaded;
    if (!LoadFile(files.at(0), buffer, session.chipEnd(), session.feedback(), loaded))
        return fileError(session);
    session.feedback().status(HexFileTexts::loaded);
    session.out() << "Start=" << Dec4Hex(loaded.start) << " End=" << Dec4Hex(loaded.end) << '\n';

    const bool rangeGiven = session.parser().isSet(QStringLiteral("start"))
                            || session.parser().isSet(QStringLiteral("end"));
    const AddressRange range = rangeGiven ? session.range(loaded) : loaded;
    if (!SaveFile(files.at(1), buffer, range, session.feedback()))
        return fileError(session);
    session.feedback().status(HexFileTexts::saved);
    return CliExit::ok;
}

const CliCommandRegistration convert({
    QStringLiteral("convert"),
    QStringLiteral("convert IN OUT [--part NUMBER] [--start HHHH] [--end HHHH]"),
    QStringLiteral("Load the Intel HEX file IN into an erased buffer and save the loaded range "
                   "(or --start/--end) to OUT as 16-byte records."),
    {},
    runConvert,
});

} // namespace

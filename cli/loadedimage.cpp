/*
 * Takes a command's FILE argument, loads it and works out the range to work on. loadImageFile()
 * joins loadFileSpan() and rangeOverLoaded(); when it returns nothing, the caller can end with
 * fileFailure().
 */
#include "cli/loadedimage.h"

#include "cli/clisession.h"
#include "cli/command.h"
#include "cli/imageformat.h"
#include "formats/hexfiletexts.h"

QString fileArgument(const CliSession &session, const QString &command)
{
    if (session.arguments().size() != 1)
        throw CliError(CliExit::usage, QStringLiteral("%1 needs one FILE.").arg(command));
    return session.arguments().first();
}

std::optional<AddressRange> loadFileSpan(CliSession &session, const QString &file)
{
    AddressRange loaded;
    if (!loadImage(session, file, loaded))
        return std::nullopt;
    // Set only after a good load: a failed one has returned above, so its reason stays on the
    // status line for fileFailure().
    session.feedback().status(HexFileTexts::loaded);
    return loaded;
}

AddressRange rangeOverLoaded(const CliSession &session, const AddressRange &loaded)
{
    // One of the two options is enough; session.range() gets the loaded span for the other end.
    const bool rangeGiven = session.parser().isSet(QStringLiteral("start"))
        || session.parser().isSet(QStringLiteral("end"));
    return rangeGiven ? session.range(loaded) : loaded;
}

std::optional<AddressRange> loadImageFile(CliSession &session, const QString &file)
{
    const std::optional<AddressRange> loaded = loadFileSpan(session, file);
    if (!loaded)
        return std::nullopt;
    const AddressRange range = rangeOverLoaded(session, *loaded);
    session.noteRange(range);
    return range;
}

int fileFailure(CliSession &session)
{
    session.feedback().reportFailure();
    return CliExit::fileError;
}

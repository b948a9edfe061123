#include "cli/imageformat.h"

#include "cli/clisession.h"
#include "cli/command.h"
#include "image/binaryfile.h"
#include "image/hexwriter.h"
#include "platform/filename.h"

namespace {

const QString formatOption = QStringLiteral("format");

} // namespace

ImageFormat imageFormat(const CliSession &session, const QString &file)
{
    if (!session.parser().isSet(formatOption))
        return formatOfName(file);
    // The command line let only hex and bin through.
    return session.parser().value(formatOption) == QLatin1String("bin") ? ImageFormat::Binary
                                                                        : ImageFormat::Hex;
}

bool loadImage(CliSession &session, const QString &file, AddressRange &loaded)
{
    const int chipEnd = session.chipEnd();
    const ImageFormat format = imageFormat(session, file);
    const int binaryStart = format == ImageFormat::Binary ? session.range({0, chipEnd}).start : 0;
    ImageLoad load;
    if (!readImageFile(file, format, binaryStart, chipEnd, session.buffer(), session.feedback(), load))
        return false;
    loaded = load.span;
    session.noteImage(file, load.sha256);
    return true;
}

bool saveImage(CliSession &session, const QString &file, AddressRange range)
{
    if (imageFormat(session, file) == ImageFormat::Hex)
        return SaveFile(file, session.buffer(), range, session.feedback());
    return SaveBinaryFile(file, session.buffer(), range, session.feedback());
}

bool saveImage(CliSession &session, const QString &file, OutputFile &output, AddressRange range)
{
    if (imageFormat(session, file) == ImageFormat::Hex)
        return SaveFile(output, session.buffer(), range, session.feedback());
    return SaveBinaryFile(output, session.buffer(), range, session.feedback());
}

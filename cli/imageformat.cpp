#include "cli/imageformat.h"

#include "cli/clisession.h"
#include "cli/command.h"
#include "image/binaryfile.h"
#include "image/hexreader.h"
#include "image/hexwriter.h"

namespace {

const QString formatOption = QStringLiteral("format");

} // namespace

ImageFormat imageFormat(const CliSession &session, const QString &file)
{
    if (!session.parser().isSet(formatOption))
        return file.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive) ? ImageFormat::Binary
                                                                          : ImageFormat::Hex;
    // The command line let only hex and bin through.
    return session.parser().value(formatOption) == QLatin1String("bin") ? ImageFormat::Binary
                                                                        : ImageFormat::Hex;
}

bool loadImage(CliSession &session, const QString &file, AddressRange &loaded)
{
    const int chipEnd = session.chipEnd();
    if (imageFormat(session, file) == ImageFormat::Hex)
        return LoadFile(file, session.buffer(), chipEnd, session.feedback(), loaded);
    const int start = session.range({0, chipEnd}).start;
    return LoadBinaryFile(file, session.buffer(), start, chipEnd, session.feedback(), loaded);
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

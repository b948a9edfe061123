#include "cli/imageformat.h"

#include "cli/clisession.h"
#include "cli/command.h"
#include "image/binaryfile.h"
#include "image/hexreader.h"
#include "image/hexwriter.h"
#include "platform/filename.h"
#include "platform/inputfile.h"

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
    InputFile input(file);
    const bool done = imageFormat(session, file) == ImageFormat::Hex
        ? LoadFile(input, session.buffer(), chipEnd, session.feedback(), loaded)
        : LoadBinaryFile(input, session.buffer(), session.range({0, chipEnd}).start, chipEnd,
                         session.feedback(), loaded);
    // Only a whole load read the file to its end, and so has its hash.
    if (done)
        session.noteImage(file, input.sha256());
    return done;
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

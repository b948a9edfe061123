#include "formats/imagefile.h"

#include "files/inputfile.h"
#include "formats/binaryfile.h"
#include "formats/hexreader.h"

ImageFormat formatOfName(const QString &file)
{
    return file.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive) ? ImageFormat::Binary : ImageFormat::Hex;
}

bool readImageFile(const QString &file, ImageFormat format, int binaryStart, int chipEnd, DataBuffer &buffer,
                   Feedback &feedback, ImageLoad &load, FileWait *wait)
{
    InputFile input(file, wait);
    const bool done = format == ImageFormat::Hex
        ? LoadFile(input, buffer, chipEnd, feedback, load.span)
        : LoadBinaryFile(input, buffer, binaryStart, chipEnd, feedback, load.span);
    // Only a whole load read the file to its end, and so has its hash.
    if (done)
        load.sha256 = input.sha256();
    return done;
}

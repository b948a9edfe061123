#pragma once

#include "base/databuffer.h"

#include <QByteArray>
#include <QString>

class Feedback;
class FileWait;

// The image files a job reads and writes: Intel HEX, or raw binary.
enum class ImageFormat { Hex, Binary };

// The format a file's name gives when none is asked for: binary for a .bin
// name, Intel HEX for any other.
ImageFormat formatOfName(const QString &file);

// What a load of an image file gave: the span it filled and the SHA-256 of
// the file's bytes.
struct ImageLoad
{
    AddressRange span;
    QByteArray sha256;
};

// Loads FILE in the format into buffer, for a part whose last address is
// chipEnd; a binary file's first byte goes to binaryStart. False with the
// reason on the feedback's status line. With a FileWait, a FIFO or a slow
// writer waits through it (see InputFile).
bool readImageFile(const QString &file, ImageFormat format, int binaryStart, int chipEnd, DataBuffer &buffer,
                   Feedback &feedback, ImageLoad &load, FileWait *wait = nullptr);

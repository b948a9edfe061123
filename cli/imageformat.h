#pragma once

#include "image/databuffer.h"
#include "image/imagefile.h"

#include <QString>

class CliSession;
class OutputFile;

// --format when given, else the file's extension: .bin is binary, any other
// Intel HEX.
ImageFormat imageFormat(const CliSession &session, const QString &file);

// Loads FILE in its format into the session's buffer and gives the span it
// filled. A binary file's first byte goes to --start (default 0000). False
// with the reason on the status line. The session notes the file's name and
// the hash of the bytes it gave (see CliSession::noteImage).
bool loadImage(CliSession &session, const QString &file, AddressRange &loaded);

// Saves range of the session's buffer to FILE in its format.
bool saveImage(CliSession &session, const QString &file, AddressRange range);
// The same into an output that openForSaving opened, named file.
bool saveImage(CliSession &session, const QString &file, OutputFile &output, AddressRange range);

#pragma once

#include "base/databuffer.h"
#include "formats/imagefile.h"
#include "runtime/eventloopfilewait.h"

#include <QString>

#include <memory>

class CliSession;
class Feedback;
class OutputFile;

// --format when given, else the file's extension: .bin is binary, any other
// Intel HEX.
ImageFormat imageFormat(const CliSession &session, const QString &file);

// The wait of a load or a save of FILE (a FIFO whose other end is not there
// yet): it says once on stderr what it waits for, and the first signal gives
// it up, so that the command ends through its own way out.
EventLoopFileWait fileWaitForLoad(CliSession &session, const QString &file);
std::unique_ptr<EventLoopFileWait> fileWaitForSave(CliSession &session, const QString &file);

// Loads FILE in its format into the session's buffer and gives the span it
// filled. A binary file's first byte goes to --start (default 0000). False
// with the reason on the status line. The session notes the file's name and
// the hash of the bytes it gave (see CliSession::noteImage).
bool loadImage(CliSession &session, const QString &file, AddressRange &loaded);

// Saves range of the session's buffer to FILE in its format.
bool saveImage(CliSession &session, const QString &file, AddressRange range);
// Saves range of buffer in format into an output that openForSaving opened.
bool saveImage(const DataBuffer &buffer, ImageFormat format, OutputFile &output, AddressRange range,
               Feedback &feedback);

#pragma once

#include "base/databuffer.h"

#include <QString>

class Feedback;
class FileWait;
class InputFile;

// Handles one line of an Intel HEX file, without its line end: checks the
// start mark and the checksum and stores a data record's bytes. Returns false
// with the reason on the status line ("Invalid HEX Record", "CheckSum Error").
// Throws KelvraError for an address or data pair that is not hex, a data byte
// beyond FFFFh, or an extended address other than 0000.
// Types 02 to 05 (extended and start addresses) store nothing.
bool ToRam(const QString &HexR, DataBuffer &buffer, Feedback &feedback);

// Reads a whole file into the buffer, line by line, up to its physical end
// (also past the end-of-file record); lines end in CR LF, LF or CR. The end is
// where the file gives no more, so a pipe, a FIFO or a device reads as a file
// does; FileName::standardStream reads standard input. A line longer than a
// record of 255 data bytes fails as "Invalid HEX Record" as soon as it is
// that long, and an input without a single line fails too. On success
// loadedRange becomes the lowest first and highest last address of the
// records, the highest limited to ChipEnd with a notice. On failure the
// status line tells why, loadedRange is untouched and the bytes of the
// records before the failing line stay stored. With a FileWait, a FIFO or a
// slow writer waits through it (see InputFile).
bool LoadFile(const QString &File, DataBuffer &buffer, int ChipEnd, Feedback &feedback,
              AddressRange &loadedRange, FileWait *wait = nullptr);
// LoadFile from a file not yet opened, for a caller that wants its hash afterwards.
bool LoadFile(InputFile &file, DataBuffer &buffer, int ChipEnd, Feedback &feedback,
              AddressRange &loadedRange);

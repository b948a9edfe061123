#pragma once

#include "base/databuffer.h"

#include <QString>

class Feedback;
class FileWait;
class InputFile;
class OutputFile;

// Raw binary images: the bytes of a range and nothing else, as dumped by
// other tools or written by 'kelvra-cli read --format bin'.

// Reads the whole file (any kind, as LoadFile reads them) into the buffer,
// its first byte at start. On success loadedRange is start to
// start + size - 1. An empty file, and one that runs past ChipEnd, are
// refused whole with the reason on the status line: unlike an Intel HEX
// file, a binary file says nothing of where its bytes belong, so a cut-off
// image would be programmed as though it were whole.
bool LoadBinaryFile(const QString &File, DataBuffer &buffer, int start, int ChipEnd, Feedback &feedback,
                    AddressRange &loadedRange);
// LoadBinaryFile from a file not yet opened, for a caller that wants its hash afterwards.
bool LoadBinaryFile(InputFile &file, DataBuffer &buffer, int start, int ChipEnd, Feedback &feedback,
                    AddressRange &loadedRange);

// Writes the bytes of range, start to end, as SaveFile writes its records
// (see OutputFile). A range whose start is above its end is refused before
// the file is touched. With a FileWait, a FIFO or a slow reader waits through
// it (see OutputFile).
bool SaveBinaryFile(const QString &File, const DataBuffer &buffer, AddressRange range, Feedback &feedback,
                    FileWait *wait = nullptr);
// SaveBinaryFile into an output that openForSaving opened.
bool SaveBinaryFile(OutputFile &output, const DataBuffer &buffer, AddressRange range, Feedback &feedback);

#pragma once

#include "base/databuffer.h"

#include <QString>

class Feedback;
class FileWait;
class OutputFile;

// Writes range of the buffer as an Intel HEX file: data records of 16 bytes
// from range.start on (the last one holds the rest), upper-case, CR LF, then
// ":00000001FF". A regular file is replaced only when all of it was written,
// so a failed save leaves an existing file as it was; a device or a FIFO is
// written directly, FileName::standardStream is standard output (see
// OutputFile). Reports "Buffer Saved OK." and beeps, or "ERROR:" and the
// description. A range whose start is end + 1 writes only the end-of-file
// record; a start beyond that is refused. The range lies within 0000h to FFFFh.
// With a FileWait, a FIFO or a slow reader waits through it (see OutputFile).
bool SaveFile(const QString &File, const DataBuffer &buffer, AddressRange range, Feedback &feedback,
              FileWait *wait = nullptr);

// The first half of a save, for a caller that has the content still to
// make (a read of the part): opens output, or reports "ERROR:" and why.
bool openForSaving(OutputFile &output, Feedback &feedback);
// SaveFile into an output that openForSaving opened.
bool SaveFile(OutputFile &output, const DataBuffer &buffer, AddressRange range, Feedback &feedback);

// What a save of a range with nothing in it says: "ERROR:Start ... is above End ...".
QString unsavableRangeText(AddressRange range);
// The last half of any image save: writes content as the whole output and
// reports "Buffer Saved OK." and beeps, or "ERROR:" and why.
bool commitImage(OutputFile &output, const QByteArray &content, Feedback &feedback);

#pragma once

#include "image/databuffer.h"

#include <QString>

class Feedback;

// Writes range of the buffer as an Intel HEX file: data records of 16 bytes
// from range.start on (the last one holds the rest), upper-case, CR LF, then
// ":00000001FF". The file is replaced only when all of it was written, so a
// failed save leaves an existing file as it was. Reports "Buffer Saved OK."
// and beeps, or "ERROR:" and the description. A range whose start is end + 1
// writes only the end-of-file record; a start beyond that is refused.
// The range lies within 0000h to FFFFh.
bool SaveFile(const QString &File, const DataBuffer &buffer, AddressRange range, Feedback &feedback);

// Writes content as the whole of File, as SaveFile writes its records, with
// the same texts on the status line.
bool writeImageFile(const QString &File, const QByteArray &content, Feedback &feedback);

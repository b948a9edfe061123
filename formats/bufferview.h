#pragma once

#include "base/databuffer.h"

#include <QString>

// The text and the scroll arithmetic of the buffer view. The scroll bar works
// on signed 16-bit values: value v stands for address v + 32768, so that the
// minimum -32768 is address 0000h.
namespace BufferView {

enum class Mode { Hex, Ascii };

inline constexpr int LinesPerPage = 21;
inline constexpr int scrollOffset = 32768;

inline const QString showAsciiCaption = QStringLiteral("&Show ASCII"); // while Hex is shown
inline const QString showHexCaption = QStringLiteral("&Show HEX");     // while Ascii is shown

// Bytes per line: 8 in the hexadecimal view, 16 in the character view.
int lineStep(Mode mode);
// LinesPerPage lines of the mode.
int pageStep(Mode mode);
// The scroll maximum whose last page ends at ChipEnd with lines of the mode.
int scrollMaximum(int ChipEnd, Mode mode);
// The first address of the page for a scroll value: a multiple of the line step.
int viewTopForValue(int value, int lineStep);
// The address shown while the scroll box is dragged, such as "1F8h" or "0h".
QString dragAddressText(int viewTop);

// Frame caption after a part is selected: "Data Buffer (8K)".
QString frameCaption(int partSize);

} // namespace BufferView

// The lines from StartA to EndA (both line addresses included), 8 bytes a
// line: the address in four digits and a blank, then each byte as two hex
// digits and a blank, then CR LF. The text stops after the byte at ChipEnd.
QString ShowBufferHEX(const DataBuffer &buffer, int StartA, int EndA, int ChipEnd);
// The same with 16 bytes a line as characters: 20h to 7Fh as themselves, any
// other byte as ".", no blanks between them.
QString ShowBufferAscii(const DataBuffer &buffer, int StartA, int EndA, int ChipEnd);
// The page from ViewTop: 22 lines, so consecutive pages share one line.
QString ShowBuffer(const DataBuffer &buffer, int ViewTop, BufferView::Mode mode, int ChipEnd);

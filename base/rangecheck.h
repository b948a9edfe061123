#pragma once

#include "base/databuffer.h"

#include <QString>

#include <optional>

// The Start and End boxes' rules: each box holds an address as four upper-case
// hex digits, and leaving a box keeps 0 <= Start <= End <= ChipEnd.

// The value of a range box: one to eight hex digits in either case, blanks
// around them allowed. Empty or other text, or more digits, is no address.
std::optional<quint32> readRangeBox(const QString &text);

// Both boxes' text, as a range operation reads them; nothing when either box
// holds no address.
std::optional<AddressRange> readRange(const QString &startText, const QString &endText);

struct RangeBoxes
{
    QString start;
    QString end;

    bool operator==(const RangeBoxes &) const = default;
};

// Why a range was refused: the start beyond the part, or the end below the
// start or beyond the part.
enum class RangeFault { None, StartOutOfChip, EndOutOfRange };

// The refusal of a range given as numbers, as leaving Start and then End would
// refuse it.
RangeFault checkRange(const AddressRange &range, int ChipEnd);

// What the user is told of a refusal; startText is the Start as it stands.
QString rangeFaultText(RangeFault fault, const QString &startText, int ChipEnd);

// What leaving a box does: the new text of both boxes, and, when the value was
// refused, why, and the box that takes the focus back.
struct RangeCheck
{
    enum class Focus { Stay, Start, End };

    RangeBoxes boxes;
    RangeFault fault = RangeFault::None; // None when the value was accepted
    // The checked box while the message is open: the typed address in four
    // digits, or the text as typed when it holds no address.
    QString refusedText;
    Focus focusBack = Focus::Stay;
};

// Leaving the Start box: its value in four digits; beyond ChipEnd (or no
// address at all) it is refused and set to 0000; above End it is copied to End.
RangeCheck checkStart(const RangeBoxes &boxes, int ChipEnd);
// Leaving the End box: its value in four digits; below Start, beyond ChipEnd
// (or no address at all) it is refused and set to ChipEnd.
RangeCheck checkEnd(const RangeBoxes &boxes, int ChipEnd);
// The reset button: the whole part.
RangeBoxes resetRange(int ChipEnd);

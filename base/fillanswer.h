#pragma once

#include <QtGlobal>

struct FillAnswer
{
    enum class Outcome {
        Nothing,    // cancelled or empty: nothing changes
        Fill,       // fill the range with value
        Overflow,   // the number does not fit 16 bits: overflowText on the status line
        OutOfRange, // outside 0 to 255: the "Out of Range" box
    };

    Outcome outcome = Outcome::Nothing;
    quint8 value = 0;
};

// Reads the answer to the Fill question. A trailing d or D makes it decimal,
// anything else is hexadecimal; the leading digits count and the rest is
// ignored, so an answer that starts with no digit reads as 0. Up to four hex
// digits are a 16-bit two's-complement value (8000 to FFFF are negative).
// A null answer is a cancelled box.
FillAnswer readFillAnswer(const QString &answer);

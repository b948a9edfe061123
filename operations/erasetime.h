#pragma once

#include <QtGlobal>

// The longest time, in seconds, that erasing Bytes of flash may keep the boot
// loader busy at an oscillator of Clock MHz (clamped to 1..40). Computed in
// single precision from the table of per-byte coefficients.
float CalcEraseTime(qint16 Clock, qint32 Bytes);

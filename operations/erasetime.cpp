#include "operations/erasetime.h"

#include <array>

namespace {

// Erase-time coefficients over the oscillator frequency: F in MHz, A and B in
// seconds per byte. Row 0 only anchors the search; it is never interpolated from.
struct EraseTimeRow
{
    float F;
    float A;
    float B;
};

constexpr std::array<EraseTimeRow, 7> eraseTimeTable{{
    {0.0f, 0.0f, 0.0f},
    {1.0f, 0.02f, 0.001f},
    {4.0f, 0.0058f, 0.0001465f},
    {10.0f, 0.00277f, 0.00006104f},
    {20.0f, 0.00177f, 0.00003662f},
    {30.0f, 0.00144f, 0.00002441f},
    {40.0f, 0.00127f, 0.00001221f},
}};

// Every erase waits this long on top of the per-byte time.
constexpr float fixedEraseSeconds = 100.0f;

} // namespace

float CalcEraseTime(qint16 Clock, qint32 Bytes)
{
    Clock = qBound(qint16(1), Clock, qint16(40));
    const float clock = Clock;
    float K = 0.0f;
    std::size_t i = 1;
    for (; i < eraseTimeTable.size(); ++i) {
        const EraseTimeRow &lower = eraseTimeTable[i - 1];
        const EraseTimeRow &upper = eraseTimeTable[i];
        if (clock < upper.F) {
            K = lower.A - (lower.A - upper.A) / (upper.F - lower.F) * (clock - lower.F);
            break;
        }
        if (clock == upper.F) {
            K = upper.A;
            break;
        }
    }
    // B is not interpolated: it is the B of the row where the search stopped.
    const float bytes = float(Bytes);
    return bytes * K + fixedEraseSeconds + bytes * eraseTimeTable[i].B;
}

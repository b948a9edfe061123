#include "base/fillanswer.h"

#include "base/hexformat.h"

#include <limits>

namespace {

constexpr int hexDigitsOf16Bits = 4;
// More digits than this cannot fit 16 bits whatever they are, and would
// overflow the reading itself.
constexpr int longestReading = 12;

} // namespace

FillAnswer readFillAnswer(const QString &answer)
{
    // Blanks around the answer are a slip of the keyboard, not part of the number.
    const QString text = answer.trimmed();
    if (text.isEmpty())
        return {};

    const bool decimal = text.endsWith(QLatin1Char('d'), Qt::CaseInsensitive);
    const int base = decimal ? 10 : 16;
    int position = 0;
    const bool negative = decimal && text.startsWith(QLatin1Char('-'));
    if (negative)
        ++position;

    qint64 number = 0;
    int digits = 0;
    for (; position < text.size(); ++position) {
        const int digit = hexDigitValue(text.at(position));
        if (digit < 0 || digit >= base)
            break;
        number = number * base + digit;
        // Leading zeros do not make the number longer.
        if (number != 0 && ++digits > longestReading)
            return {FillAnswer::Outcome::Overflow};
    }
    if (negative)
        number = -number;
    if (!decimal && position <= hexDigitsOf16Bits)
        number = qint16(quint16(number));

    if (number < std::numeric_limits<qint16>::min() || number > std::numeric_limits<qint16>::max())
        return {FillAnswer::Outcome::Overflow};
    if (number < 0 || number > 255)
        return {FillAnswer::Outcome::OutOfRange};
    return {FillAnswer::Outcome::Fill, quint8(number)};
}

/*
 * Lays a serial number into a fixed number of bytes and answers which numbers such a field can
 * hold. The fit test and the largest number both rest on valueCount, so they agree at the
 * boundary. serialBytes makes no check itself and would silently drop the high part of a number
 * that is too large, so serialFits has to come first.
 */
#include "production/serialformat.h"

#include <QList>

#include <limits>

namespace {

const QList<std::pair<SerialFormat, QString>> formatNames = {
    {SerialFormat::BigEndian, QStringLiteral("be")},
    {SerialFormat::LittleEndian, QStringLiteral("le")},
    {SerialFormat::Ascii, QStringLiteral("ascii")},
    {SerialFormat::Bcd, QStringLiteral("bcd")},
};

// The count of values `bytes` bytes of the format hold, or none when that
// exceeds 64 bits (every 64-bit number then fits).
std::optional<quint64> valueCount(int bytes, SerialFormat format)
{
    // Stays 0 for the two binary formats; 3 bytes of bcd give 6 digits, hence 1000000 values.
    const int digits = format == SerialFormat::Ascii ? bytes : format == SerialFormat::Bcd ? 2 * bytes : 0;
    // Shifting a 64-bit one by 64 or more is undefined, so eight bytes and up count as unlimited.
    if (digits == 0)
        return bytes >= 8 ? std::nullopt : std::optional<quint64>(quint64(1) << (8 * bytes));
    // Ten to the 19th still fits in 64 bits, ten to the 20th would overflow the product below.
    if (digits > 19)
        return std::nullopt;
    quint64 count = 1;
    for (int i = 0; i < digits; ++i)
        count *= 10;
    return count;
}

} // namespace

std::optional<SerialFormat> serialFormatNamed(const QString &name)
{
    for (const auto &[format, formatName] : formatNames) {
        if (formatName == name)
            return format;
    }
    return std::nullopt;
}

QString serialFormatName(SerialFormat format)
{
    for (const auto &[each, name] : formatNames) {
        if (each == format)
            return name;
    }
    return {};
}

int maxSerialBytes(SerialFormat format)
{
    // Twenty decimal digits hold every 64-bit number.
    return format == SerialFormat::Ascii ? 20 : 8;
}

bool serialFits(quint64 number, int bytes, SerialFormat format)
{
    const std::optional<quint64> count = valueCount(bytes, format);
    return !count || number < *count;
}

QString serialMisfitText(const QString &number, int bytes, SerialFormat format)
{
    return QStringLiteral("The serial number %1 does not fit in %2 %3 of format %4.")
        .arg(number)
        .arg(bytes)
        .arg(format == SerialFormat::Ascii ? QStringLiteral("digits") : QStringLiteral("bytes"))
        .arg(serialFormatName(format));
}

quint64 largestSerial(int bytes, SerialFormat format)
{
    const std::optional<quint64> count = valueCount(bytes, format);
    return count ? *count - 1 : std::numeric_limits<quint64>::max();
}

QByteArray serialBytes(quint64 number, int bytes, SerialFormat format)
{
    QByteArray out(bytes, '\0');
    switch (format) {
    case SerialFormat::BigEndian:
    case SerialFormat::LittleEndian:
        for (int i = 0; i < bytes; ++i) {
            // Counted from the least significant byte: for 0x1234 in 2 bytes, the first pass takes
            // 0x34, stored last for be and first for le.
            const int shift = 8 * i;
            const char byte = shift < 64 ? char((number >> shift) & 0xFF) : '\0';
            out[format == SerialFormat::BigEndian ? bytes - 1 - i : i] = byte;
        }
        break;
    case SerialFormat::Ascii:
        // Filled from the right, so unused places become leading zeros: 42 in 4 bytes gives
        // "0042".
        for (int i = bytes - 1; i >= 0; --i, number /= 10)
            out[i] = char('0' + number % 10);
        break;
    case SerialFormat::Bcd:
        for (int i = bytes - 1; i >= 0; --i) {
            // Two digits are taken per byte from the right: 1234 in 2 bytes stores 0x34 last, then
            // 0x12 before it.
            const int low = int(number % 10);
            number /= 10;
            const int high = int(number % 10);
            number /= 10;
            out[i] = char(high << 4 | low);
        }
        break;
    }
    return out;
}

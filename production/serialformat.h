#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// How a serial number is laid into a board's image.
enum class SerialFormat {
    BigEndian,    // be: binary, the most significant byte first
    LittleEndian, // le: binary, the least significant byte first
    Ascii,        // ascii: decimal digits with leading zeros, the most significant first
    Bcd           // bcd: packed decimal, two digits a byte, the most significant first
};

// "be", "le", "ascii" or "bcd"; none for any other text.
std::optional<SerialFormat> serialFormatNamed(const QString &name);
QString serialFormatName(SerialFormat format);

// The most bytes a serial number takes in each format.
int maxSerialBytes(SerialFormat format);

// Whether the number fits into `bytes` bytes of the format.
bool serialFits(quint64 number, int bytes, SerialFormat format);
// "The serial number N does not fit in B bytes of format F." (digits for ascii)
QString serialMisfitText(const QString &number, int bytes, SerialFormat format);
// The largest number that fits into `bytes` bytes of the format.
quint64 largestSerial(int bytes, SerialFormat format);

// The number's bytes in the format; the number must fit.
QByteArray serialBytes(quint64 number, int bytes, SerialFormat format);

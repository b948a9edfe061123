#include "base/hexformat.h"

#include "base/kelvraerror.h"

#include <QList>

#include <algorithm>
#include <limits>

QString Dec2Hex(int NDec)
{
    return QString::number((NDec & 0xFF) | 0x100, 16).toUpper().right(2);
}

QString Dec4Hex(int NDec)
{
    return QString::number((NDec & 0xFFFF) | 0x10000, 16).toUpper().right(4);
}

void MkHex(QString &HexBuf, int Byt, qint16 &CS)
{
    if (Byt < 0 || Byt > 255)
        throw KelvraError(QStringLiteral("Overflow"));
    HexBuf += Dec2Hex(Byt);
    CS = qint16(CS + Byt);
}

void AddChkSum(QString &HXR, qint16 CHKS)
{
    HXR += Dec2Hex((256 - CHKS) & 0xFF);
}

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

int leadingHexValue(QStringView text)
{
    qint64 value = 0;
    for (const QChar c : text) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            break;
        value = std::min<qint64>(value * 16 + digit, std::numeric_limits<int>::max());
    }
    return int(value);
}

QString buildRecord(int recordType, int address, const QList<int> &dataBytes)
{
    QString record = QStringLiteral(":");
    qint16 sum = 0;
    MkHex(record, int(dataBytes.size()), sum);
    MkHex(record, (address >> 8) & 0xFF, sum);
    MkHex(record, address & 0xFF, sum);
    MkHex(record, recordType, sum);
    for (const int byte : dataBytes)
        MkHex(record, byte, sum);
    AddChkSum(record, sum);
    return record;
}

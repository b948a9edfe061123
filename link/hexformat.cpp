/*
 * Builds Intel HEX records as text: buildRecord sends each field through MkHex, which also sums
 * it, and AddChkSum ends the record.
 */
#include "link/hexformat.h"

#include "platform/kelvraerror.h"

#include <QList>

QString Dec2Hex(int NDec)
{
    // The bit set above the byte keeps leading zeros: 5 becomes 105h, whose last two digits are
    // "05".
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
    // A sum of 1, as in the end-of-file record ":00000001FF", gives 255, "FF".
    HXR += Dec2Hex((256 - CHKS) & 0xFF);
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

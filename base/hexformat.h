#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The hex helpers that build command records and Intel HEX lines.

// A byte as two upper-case hex digits with a leading zero.
QString Dec2Hex(int NDec);
// The low 16 bits of a value as four upper-case hex digits with leading zeros.
QString Dec4Hex(int NDec);
// Appends Dec2Hex(Byt) to HexBuf and adds Byt to the running sum CS.
// A value outside 0 to 255 throws KelvraError("Overflow").
void MkHex(QString &HexBuf, int Byt, qint16 &CS);
// Appends the checksum, (-CHKS) mod 256, as two upper-case hex digits.
void AddChkSum(QString &HXR, qint16 CHKS);

// The value of one hex digit of either case; -1 for any other character.
int hexDigitValue(QChar c);
// A text read as hexadecimal the way the part's answers and the boxes are
// read: its leading hex digits count, a text without any gives 0.
int leadingHexValue(QStringView text);

// Builds ":" + count + address + type + data + checksum, as HEXIO and the
// bulk transfers do; every command but program data goes to address 0000.
QString buildRecord(int recordType, int address, const QList<int> &dataBytes);

#pragma once

#include <QList>
#include <QString>

// One supported part.
struct ChipRecord
{
    QString Number;  // part number, the entry of the part box
    QString Name;    // short description, such as "8K Flash Micro"
    QString Family;  // family code, see hasBlockErase()
    qint32 Size = 0; // flash size in bytes: 8192, 16384, 32768 or 65536
    bool DIP = false;
    bool PLCC = false;
    bool QFP = false;
    qint16 MaxFreq = 0; // highest oscillator frequency, whole MHz

    // Only family "F1" has the block-erase command.
    bool hasBlockErase() const { return Family == QLatin1String("F1"); }

    bool operator==(const ChipRecord &) const = default;
};

// The seven parts Kelvra knows without a settings store, in slot order.
QList<ChipRecord> builtInParts();

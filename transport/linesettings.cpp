/*
 * Converts between the comma-separated text and LineSettings, and derives the time per character
 * from the fields. parse() lowers the parity letter, so characterSeconds() need compare with 'n'
 * only.
 */
#include "transport/linesettings.h"

#include <QStringList>

const QList<int> LineSettings::standardRates = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

std::optional<LineSettings> LineSettings::parse(const QString &text)
{
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() != 4)
        return std::nullopt;
    bool baudOk = false;
    LineSettings line;
    line.baud = fields[0].toInt(&baudOk);
    const QString parity = fields[1].toLower();
    // Text that is no number becomes 0 here, which the range checks below reject.
    line.dataBits = fields[2].toInt();
    line.stopBits = fields[3].toInt();
    if (!baudOk || line.baud <= 0 || !QStringList{"n", "e", "o"}.contains(parity)
        || line.dataBits < 5 || line.dataBits > 8 || (line.stopBits != 1 && line.stopBits != 2))
        return std::nullopt;
    line.parity = parity.at(0).toLatin1();
    return line;
}

QString LineSettings::text() const
{
    return QStringLiteral("%1,%2,%3,%4").arg(baud).arg(QLatin1Char(parity)).arg(dataBits).arg(stopBits);
}

double LineSettings::characterSeconds() const
{
    const int parityBits = parity == 'n' ? 0 : 1;
    // For "19200,n,8,1" this is 10 bits / 19200, about 0.52 ms.
    return double(1 + dataBits + parityBits + stopBits) / baud;
}

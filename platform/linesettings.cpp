#include "platform/linesettings.h"

#include <QStringList>

std::optional<LineSettings> LineSettings::parse(const QString &text)
{
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() != 4)
        return std::nullopt;
    bool baudOk = false;
    LineSettings line;
    line.baud = fields[0].toInt(&baudOk);
    const QString parity = fields[1].toLower();
    // Text that is no number becomes 0, which the range checks below refuse.
    line.dataBits = fields[2].toInt();
    line.stopBits = fields[3].toInt();
    if (!baudOk || line.baud <= 0 || !QStringList{"n", "e", "o"}.contains(parity)
        || line.dataBits < 5 || line.dataBits > 8 || (line.stopBits != 1 && line.stopBits != 2))
        return std::nullopt;
    line.parity = parity.at(0).toLatin1();
    return line;
}

double LineSettings::characterSeconds() const
{
    const int parityBits = parity == 'n' ? 0 : 1;
    // For "19200,n,8,1" this is 10 bits / 19200, about 0.52 ms. baud must have been set, as its
    // default is 0.
    return double(1 + dataBits + parityBits + stopBits) / baud;
}

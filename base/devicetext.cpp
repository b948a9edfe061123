#include "base/devicetext.h"

#include "base/hexformat.h"

namespace {

bool endsWithEscape(const QString &text, QChar letter)
{
    if (text.size() < 2 || text.back() != letter)
        return false;
    // "\\r" is a backslash followed by r: the backslash before the letter
    // starts an escape only when an even number of backslashes precede it.
    qsizetype backslashes = 0;
    for (qsizetype at = text.size() - 2; at >= 0 && text.at(at) == QLatin1Char('\\'); --at)
        ++backslashes;
    return backslashes % 2 == 1;
}

} // namespace

QString escapedDeviceText(QStringView received)
{
    QString text;
    text.reserve(received.size());
    for (const QChar c : received) {
        const char16_t code = c.unicode();
        if (code == u'\\')
            text += QLatin1String("\\\\");
        else if (code == u'\r')
            text += QLatin1String("\\r");
        else if (code == u'\n')
            text += QLatin1String("\\n");
        else if (code == u'\t')
            text += QLatin1String("\\t");
        else if (code >= 0x20 && code <= 0x7E)
            text += c;
        else if (code <= 0xFF)
            text += QLatin1String("\\x") + Dec2Hex(code);
        else // not a byte, so not from the port; shown all the same
            text += QLatin1String("\\u") + Dec4Hex(code);
    }
    return text;
}

QString withoutEscapedLineEnd(const QString &message)
{
    QString text = message;
    while (endsWithEscape(text, QLatin1Char('r')) || endsWithEscape(text, QLatin1Char('n')))
        text.chop(2);
    return text;
}

#include "platform/initexts.h"

#include <algorithm>

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Only blanks and tabs, as the INI reader of QSettings drops them; any other
// space character belongs to the text.
QString withoutBlankEnds(QStringView text)
{
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && isBlank(text.at(first)))
        ++first;
    while (end > first && isBlank(text.at(end - 1)))
        --end;
    return text.sliced(first, end - first).toString();
}

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// QSettings writes a character of a section or key name that is not a plain
// letter or digit as %XX or %UXXXX, and the "/" of a subkey as "\".
QString decodedName(QStringView name)
{
    QString decoded;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == QLatin1Char('\\')) {
            decoded += QLatin1Char('/');
            continue;
        }
        if (c == QLatin1Char('%')) {
            const bool wide = name.sliced(i + 1).startsWith(u'U');
            const qsizetype count = wide ? 4 : 2;
            const QStringView digits = name.sliced(i + (wide ? 2 : 1)).left(count);
            if (digits.size() == count && std::all_of(digits.begin(), digits.end(), isHexDigit)) {
                decoded += QChar(char16_t(digits.toUInt(nullptr, 16)));
                i += (wide ? 1 : 0) + count;
                continue;
            }
        }
        decoded += c;
    }
    return decoded;
}

} // namespace

QList<IniKeyLine> iniKeyLines(const QByteArray &content)
{
    QList<IniKeyLine> lines;
    QString section;
    // A line ends at CR, LF or both, as QSettings reads it.
    const QString text = QString::fromUtf8(content)
                             .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                             .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    int lineNumber = 0;
    for (const QStringView rawLine : QStringView(text).tokenize(u'\n')) {
        ++lineNumber;
        const QString line = withoutBlankEnds(rawLine);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            section = decodedName(QStringView(line).sliced(1, (close < 0 ? line.size() : close) - 1));
            if (section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
                section.clear();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = decodedName(withoutBlankEnds(QStringView(line).first(equals)));
        lines.append({section.isEmpty() ? key : section + QLatin1Char('/') + key,
                      withoutBlankEnds(QStringView(line).sliced(equals + 1)), lineNumber});
    }
    return lines;
}

QHash<QString, QString> iniTextsAsWritten(const QByteArray &content)
{
    QHash<QString, QString> texts;
    for (const IniKeyLine &line : iniKeyLines(content))
        texts.insert(line.name, line.text);
    return texts;
}

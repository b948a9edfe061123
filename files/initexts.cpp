#include "files/initexts.h"

#include <algorithm>

namespace {

// A quoted text, an escape, or "@@" for a text that begins with "@". Any
// other "@" form ("@Rect(1 2 3 4)") is no text, and reads as written.
bool isIniNotation(QStringView asWritten)
{
    return asWritten.startsWith(u'"') || asWritten.startsWith(u"@@") || asWritten.contains(u'\\');
}

// QSettings' INI reader drops only blanks and tabs around a value; any other
// space character belongs to it.
QStringView withoutBlankEnds(QStringView text)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return text;
}

// The text in QSettings' notation, which reads an "@" form inside quotes too.
QString quoted(QStringView text)
{
    QString escaped = text.startsWith(u'@') ? QLatin1Char('@') + text.toString() : text.toString();
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// The content with each plain value in double quotes, which QSettings reads
// back as that one text. Every other line stays as it is, so that QSettings
// finds the same sections, keys, continued values and faults in it.
QByteArray withPlainValuesQuoted(const QByteArray &content)
{
    QString lines;
    // A line ends at CR, LF or both, as QSettings reads it.
    const QString text = QString::fromUtf8(content).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    bool continued = false; // the line goes on the value of the one before, which ended in a backslash
    for (const QStringView line : QStringView(text).tokenize(u'\n')) {
        const QStringView trimmed = withoutBlankEnds(line);
        const qsizetype equals = line.indexOf(u'=');
        const bool keyLine = !continued && !trimmed.startsWith(u';') && !trimmed.startsWith(u'[') && equals > 0;
        const QStringView value = keyLine ? withoutBlankEnds(line.sliced(equals + 1)) : QStringView();
        if (keyLine && !isIniNotation(value))
            lines += line.first(equals + 1).toString() + quoted(value);
        else
            lines += line;
        lines += QLatin1Char('\n');
        continued = (keyLine || continued) && trimmed.endsWith(u'\\');
    }
    return lines.toUtf8();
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

IniTexts::IniTexts(const QByteArray &content)
{
    const QByteArray quotedContent = withPlainValuesQuoted(content);
    if (!m_quoted.open() || m_quoted.write(quotedContent) != quotedContent.size() || !m_quoted.flush())
        m_error = m_quoted.errorString();
    // Without its whole copy, a file that has nothing: the caller says why.
    m_settings = std::make_unique<QSettings>(m_error.isEmpty() ? m_quoted.fileName() : QString(),
                                             QSettings::IniFormat);
}

QString IniTexts::text(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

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
        const QString line = withoutBlankEnds(rawLine).toString();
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
                      withoutBlankEnds(QStringView(line).sliced(equals + 1)).toString(), lineNumber});
    }
    return lines;
}

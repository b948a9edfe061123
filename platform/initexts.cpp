#include "platform/initexts.h"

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

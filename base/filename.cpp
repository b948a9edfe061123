#include "base/filename.h"

#include <algorithm>

namespace {

constexpr char16_t escapedByteBase = 0xDC00;

bool isEscapedByte(QChar character)
{
    return character.unicode() >= 0xDC80 && character.unicode() <= 0xDCFF;
}

// The length of the valid UTF-8 sequence at data, or 0 when there is none:
// no overlong form, no surrogate, nothing above U+10FFFF.
qsizetype utf8SequenceLength(const unsigned char *data, qsizetype available)
{
    const unsigned char lead = data[0];
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (available < length || data[1] < low || data[1] > high)
        return 0;
    for (qsizetype n = 2; n < length; ++n) {
        if (data[n] < 0x80 || data[n] > 0xBF)
            return 0;
    }
    return length;
}

QString hexByte(int byte)
{
    return QLatin1String("\\x") + QString::number(byte, 16).rightJustified(2, u'0').toUpper();
}

} // namespace

namespace FileName {

QString fromBytes(const QByteArray &bytes)
{
    QString name;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype length = utf8SequenceLength(data + at, bytes.size() - at);
        if (length == 0) {
            name += QChar(char16_t(escapedByteBase + data[at]));
            ++at;
        } else {
            name += QString::fromUtf8(bytes.constData() + at, length);
            at += length;
        }
    }
    return name;
}

QByteArray toBytes(const QString &name)
{
    QByteArray bytes;
    qsizetype runStart = 0;
    for (qsizetype at = 0; at <= name.size(); ++at) {
        if (at < name.size() && !isEscapedByte(name.at(at)))
            continue;
        bytes += QStringView(name).mid(runStart, at - runStart).toUtf8();
        if (at < name.size())
            bytes += char(name.at(at).unicode() - escapedByteBase);
        runStart = at + 1;
    }
    return bytes;
}

QStringList arguments(int argc, const char *const *argv)
{
    QStringList list;
    for (int n = 0; n < argc; ++n)
        list.append(fromBytes(QByteArray(argv[n])));
    return list;
}

QString withBytesShown(const QString &name)
{
    QString text;
    for (const QChar character : name)
        text += isEscapedByte(character) ? hexByte(character.unicode() - escapedByteBase) : QString(character);
    return text;
}

bool isUtf8(const QString &name)
{
    return std::none_of(name.begin(), name.end(), isEscapedByte);
}

QString shown(const QString &name)
{
    QString text;
    for (const QChar character : name) {
        const char16_t code = character.unicode();
        if (code == '\r')
            text += QLatin1String("\\r");
        else if (code == '\n')
            text += QLatin1String("\\n");
        else if (code == '\t')
            text += QLatin1String("\\t");
        else if (code < 0x20 || code == 0x7F)
            text += hexByte(code);
        else if (code >= 0x80 && code <= 0x9F) // the C1 controls a terminal obeys too
            text += hexByte(0xC2) + hexByte(code);
        else if (isEscapedByte(character))
            text += hexByte(code - escapedByteBase);
        else
            text += character;
    }
    return text;
}

} // namespace FileName

#include "formats/bufferview.h"

#include "base/hexformat.h"

namespace {

QString hexByte(quint8 byte)
{
    return Dec2Hex(byte) + QLatin1Char(' ');
}

QString asciiByte(quint8 byte)
{
    return QChar(byte >= 0x20 && byte <= 0x7F ? char16_t(byte) : u'.');
}

// Both views: lines of step bytes from StartA, each byte shown by showByte.
template<typename ShowByte>
QString bufferLines(const DataBuffer &buffer, int StartA, int EndA, int ChipEnd, int step,
                    ShowByte showByte)
{
    QString text;
    for (int line = StartA; line <= EndA && line <= ChipEnd; line += step) {
        text += Dec4Hex(line) + QLatin1Char(' ');
        for (int address = line; address < line + step; ++address) {
            if (address > ChipEnd)
                return text;
            text += showByte(buffer[address]);
        }
        text += QLatin1String("\r\n");
    }
    return text;
}

} // namespace

namespace BufferView {

int lineStep(Mode mode)
{
    return mode == Mode::Hex ? 8 : 16;
}

int pageStep(Mode mode)
{
    return LinesPerPage * lineStep(mode);
}

int scrollMaximum(int ChipEnd, Mode mode)
{
    return ChipEnd - scrollOffset - pageStep(mode);
}

int viewTopForValue(int value, int lineStep)
{
    return (value + scrollOffset) & -lineStep; // the line step is a power of two
}

QString dragAddressText(int viewTop)
{
    return QString::number(viewTop, 16).toUpper() + QLatin1Char('h');
}

QString frameCaption(int partSize)
{
    return QStringLiteral("Data Buffer (%1K)").arg(partSize / 1024);
}

} // namespace BufferView

QString ShowBufferHEX(const DataBuffer &buffer, int StartA, int EndA, int ChipEnd)
{
    return bufferLines(buffer, StartA, EndA, ChipEnd, BufferView::lineStep(BufferView::Mode::Hex),
                       hexByte);
}

QString ShowBufferAscii(const DataBuffer &buffer, int StartA, int EndA, int ChipEnd)
{
    return bufferLines(buffer, StartA, EndA, ChipEnd,
                       BufferView::lineStep(BufferView::Mode::Ascii), asciiByte);
}

QString ShowBuffer(const DataBuffer &buffer, int ViewTop, BufferView::Mode mode, int ChipEnd)
{
    const int EndA = ViewTop + BufferView::pageStep(mode);
    return mode == BufferView::Mode::Hex ? ShowBufferHEX(buffer, ViewTop, EndA, ChipEnd)
                                         : ShowBufferAscii(buffer, ViewTop, EndA, ChipEnd);
}

/*
 * Reads the text of the two address boxes, judges it against the chip's end and works out what the
 * boxes show next. readRange and both box checks take addresses through boxAddress, so they agree
 * on what a text means. Nothing is kept between calls: checkStart and checkEnd take both texts and
 * return both.
 */
#include "base/rangecheck.h"

#include "base/hexformat.h"

#include <QRegularExpression>

namespace {

// A box shows the low 16 bits of what was typed: 12345 becomes 2345.
std::optional<int> boxAddress(const QString &text)
{
    const std::optional<quint32> value = readRangeBox(text);
    if (!value)
        return std::nullopt;
    // The cut comes before any comparison with ChipEnd: 12345 passes as 2345 when ChipEnd is 3FFF.
    return int(*value & 0xFFFF);
}

// What a refused box shows until its message has been answered.
QString refusedText(const QString &text, std::optional<int> address)
{
    return address ? Dec4Hex(*address) : text;
}

} // namespace

std::optional<quint32> readRangeBox(const QString &text)
{
    // Eight digits are the most a quint32 holds, so the conversion below cannot overflow.
    static const QRegularExpression address(QStringLiteral("^\\s*([0-9A-Fa-f]{1,8})\\s*$"));
    const QRegularExpressionMatch match = address.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toUInt(nullptr, 16);
}

std::optional<AddressRange> readRange(const QString &startText, const QString &endText)
{
    const std::optional<int> start = boxAddress(startText);
    const std::optional<int> end = boxAddress(endText);
    if (!start || !end)
        return std::nullopt;
    return AddressRange{*start, *end};
}

RangeFault checkRange(const AddressRange &range, int ChipEnd)
{
    // Start is judged first, so a range wrong at both ends is reported as a start fault.
    if (range.start > ChipEnd)
        return RangeFault::StartOutOfChip;
    // An end equal to the start passes, as a range of one byte.
    if (range.end < range.start || range.end > ChipEnd)
        return RangeFault::EndOutOfRange;
    return RangeFault::None;
}

QString rangeFaultText(RangeFault fault, const QString &startText, int ChipEnd)
{
    switch (fault) {
    case RangeFault::StartOutOfChip:
        return QStringLiteral("Start Address is Out of Range of Chip. Must be between 0000 and ")
            + Dec4Hex(ChipEnd) + QLatin1Char('.');
    case RangeFault::EndOutOfRange:
        return QStringLiteral("End Address is Out of Range of Chip. It must be between ") + startText
            + QStringLiteral(" and ") + Dec4Hex(ChipEnd) + QLatin1Char('.');
    case RangeFault::None:
        break;
    }
    return {};
}

RangeCheck checkStart(const RangeBoxes &boxes, int ChipEnd)
{
    const std::optional<int> start = boxAddress(boxes.start);
    if (!start || *start > ChipEnd) {
        return {{QStringLiteral("0000"), boxes.end},
                RangeFault::StartOutOfChip,
                refusedText(boxes.start, start),
                RangeCheck::Focus::Start};
    }
    const QString startText = Dec4Hex(*start);
    // The End box always holds a checked address; were it unreadable, the
    // copy gives it one.
    const std::optional<int> end = boxAddress(boxes.end);
    // Start 0300 with End 01FF gives 0300 in both boxes.
    return {{startText, !end || *start > *end ? startText : boxes.end}};
}

RangeCheck checkEnd(const RangeBoxes &boxes, int ChipEnd)
{
    const std::optional<int> end = boxAddress(boxes.end);
    // An unreadable Start counts as 0, which leaves ChipEnd as the only limit on End.
    const int start = boxAddress(boxes.start).value_or(0);
    if (!end || *end < start || *end > ChipEnd) {
        return {{boxes.start, Dec4Hex(ChipEnd)},
                RangeFault::EndOutOfRange,
                refusedText(boxes.end, end),
                RangeCheck::Focus::End};
    }
    return {{boxes.start, Dec4Hex(*end)}};
}

RangeBoxes resetRange(int ChipEnd)
{
    return {QStringLiteral("0000"), Dec4Hex(ChipEnd)};
}

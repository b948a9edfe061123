#include "image/hexreader.h"

#include "image/hexfiletexts.h"
#include "link/feedback.h"
#include "link/hexformat.h"
#include "platform/clock.h"
#include "platform/kelvraerror.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <optional>

namespace {

const QString invalidRecordText = QStringLiteral("Invalid HEX Record");
const QString checkSumErrorText = QStringLiteral("CheckSum Error");
const QString oversizeText = QStringLiteral(
    "The Loaded File exceeds the size of Part Selected. Extra Bytes will be discarded.");

constexpr int endOfFileType = 0x01;
constexpr int segmentAddressType = 0x02;
constexpr int startSegmentType = 0x03;
constexpr int linearAddressType = 0x04;
constexpr int startLinearType = 0x05;
constexpr int linesPerDot = 16;

// The pair at index as the checksum rule reads it: its leading hex digits,
// 0 when it is missing or starts with another character.
int leadingHexPair(QStringView record, qsizetype index)
{
    return leadingHexValue(record.mid(std::min(index, record.size()), 2));
}

// The count hex digits at index as a number; throws unless all are there and hex.
int strictHex(QStringView record, qsizetype index, qsizetype count, const char *field)
{
    const QStringView digits = record.mid(std::min(index, record.size()), count);
    int value = 0;
    for (const QChar character : digits) {
        const int digit = hexDigitValue(character);
        if (digit < 0)
            break;
        value = value * 16 + digit;
        --count;
    }
    if (count != 0)
        throw KelvraError(QStringLiteral("Invalid Hex Digits '%1' in %2")
                              .arg(digits.toString(), QLatin1String(field)));
    return value;
}

struct RecordFields
{
    int length;
    int address;
    int type;
};

// Types 02 and 04 move the data into a 64 KB window other than the first one
// unless their upper address is 0, and the buffer has no other window.
void requireFirstWindow(QStringView record, const RecordFields &fields)
{
    bool zero = true;
    for (int n = 0; n < fields.length; ++n) {
        if (strictHex(record, 9 + 2 * n, 2, "Data") != 0)
            zero = false;
    }
    if (zero)
        return;
    throw KelvraError(QStringLiteral("Extended %1 Address %2 not supported: only addresses 0000h "
                                     "to FFFFh can be loaded")
                          .arg(fields.type == linearAddressType ? QLatin1String("Linear")
                                                                : QLatin1String("Segment"),
                               record.mid(9, 2 * fields.length).toString().toUpper()));
}

// ToRam, giving back the record's fields when it was accepted.
std::optional<RecordFields> storeRecord(QStringView record, DataBuffer &buffer, Feedback &feedback)
{
    if (!record.startsWith(QLatin1Char(':'))) {
        feedback.status(invalidRecordText);
        return std::nullopt;
    }
    const RecordFields fields{leadingHexPair(record, 1), strictHex(record, 3, 4, "Address"),
                              leadingHexPair(record, 7)};

    // Length, two address bytes, type, the data and the checksum add up to 0.
    int sum = 0;
    for (int pair = 0; pair < fields.length + 5; ++pair)
        sum += leadingHexPair(record, 1 + 2 * pair);
    if (sum % 256 != 0) {
        feedback.status(checkSumErrorText);
        return std::nullopt;
    }

    switch (fields.type) {
    case endOfFileType:
    case startSegmentType:
    case startLinearType:
        return fields;
    case segmentAddressType:
    case linearAddressType:
        requireFirstWindow(record, fields);
        return fields;
    default:
        for (int n = 0; n < fields.length; ++n) {
            const int byte = strictHex(record, 9 + 2 * n, 2, "Data");
            const int address = fields.address + n;
            if (address >= DataBuffer::Size)
                throw KelvraError(QStringLiteral("Data beyond address FFFFh"));
            buffer[address] = quint8(byte);
        }
        return fields;
    }
}

QString cannotRead(const QString &File, const QString &description)
{
    return QStringLiteral("Cannot read %1: %2").arg(File, description);
}

// Extended and start address records hold no data address. Every other
// record counts, the end-of-file record at 0000 too, so a file that ends in
// one has a range from 0000.
bool countsForRange(const RecordFields &fields)
{
    return fields.type != segmentAddressType && fields.type != startSegmentType
           && fields.type != linearAddressType && fields.type != startLinearType;
}

// The lines of a file, split at CR LF, LF or a lone CR; the last line needs no
// line end.
class LineReader
{
public:
    explicit LineReader(QFile &file) : m_file(file) {}

    bool next(QString &line)
    {
        while (m_pending.isEmpty()) {
            if (m_file.atEnd())
                return false;
            QByteArray chunk = m_file.readLine();
            if (m_file.error() != QFileDevice::NoError)
                throw KelvraError(m_file.errorString());
            if (chunk.endsWith('\n'))
                chunk.chop(1);
            if (chunk.endsWith('\r'))
                chunk.chop(1);
            m_pending = chunk.split('\r');
        }
        line = QString::fromLatin1(m_pending.takeFirst());
        return true;
    }

private:
    QFile &m_file;
    QList<QByteArray> m_pending;
};

} // namespace

bool ToRam(const QString &HexR, DataBuffer &buffer, Feedback &feedback)
{
    return storeRecord(HexR, buffer, feedback).has_value();
}

bool LoadFile(const QString &File, DataBuffer &buffer, int ChipEnd, Feedback &feedback,
              AddressRange &loadedRange)
{
    QFile file(File);
    if (!file.open(QIODevice::ReadOnly)) {
        feedback.status(cannotRead(File, file.errorString()));
        return false;
    }

    int lineCount = 1;
    int dotsShown = -1;
    int highest = 0;
    int lowest = 0xFFFF;
    try {
        LineReader lines(file);
        QString line;
        while (lines.next(line)) {
            // The text only changes every 16 lines; showing it again would
            // only cost a repaint.
            if (lineCount / linesPerDot != dotsShown) {
                dotsShown = lineCount / linesPerDot;
                feedback.status(HexFileTexts::reading + QString(dotsShown, QLatin1Char('.')));
                feedback.progress(file.pos(), file.size());
            }
            letEventsRun();
            const int lineNumber = lineCount++;
            std::optional<RecordFields> fields;
            try {
                fields = storeRecord(line, buffer, feedback);
            } catch (const KelvraError &error) {
                feedback.status(QStringLiteral("Line %1: %2").arg(lineNumber).arg(error.message()));
                return false;
            }
            if (!fields)
                return false;
            if (countsForRange(*fields)) {
                highest = std::max(highest, std::max(fields->address + fields->length - 1, 0));
                lowest = std::min(lowest, fields->address);
            }
        }
    } catch (const KelvraError &error) {
        feedback.status(cannotRead(File, error.message()));
        return false;
    }

    if (highest > ChipEnd) {
        feedback.notice(generalNoticeTitle, oversizeText, Feedback::Icon::Exclamation);
        highest = ChipEnd;
    }
    loadedRange = {lowest, highest};
    return true;
}

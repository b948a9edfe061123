#include "formats/hexreader.h"

#include "base/feedback.h"
#include "base/hexformat.h"
#include "base/kelvraerror.h"
#include "formats/hexfiletexts.h"
#include "runtime/systemclock.h"

#include "files/inputfile.h"

#include <algorithm>
#include <array>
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
// ":", the length, the address, the type, 255 data bytes and the checksum.
constexpr qsizetype longestRecordLine = 1 + 2 * (1 + 2 + 1 + 255 + 1);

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
    // Short enough for the window's status line: the upper address says where
    // the data would go, and nothing beyond FFFFh can be loaded.
    throw KelvraError(QStringLiteral("Extended %1 Address %2 is beyond FFFFh")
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

QString cannotRead(const InputFile &file, const QString &description)
{
    return QStringLiteral("Cannot read %1: %2").arg(file.shownName(), description);
}

// Extended and start address records hold no data address. Every other
// record counts, the end-of-file record at 0000 too, so a file that ends in
// one has a range from 0000.
bool countsForRange(const RecordFields &fields)
{
    return fields.type != segmentAddressType && fields.type != startSegmentType
           && fields.type != linearAddressType && fields.type != startLinearType;
}

// The lines of a file, split at CR LF, LF or a lone CR; the last line needs
// no line end. Read in chunks up to the file's end, so that a pipe or a
// device gives all it has, and a line is kept only up to a bound, so that a
// file without line ends takes no more memory than a record.
class LineReader
{
public:
    enum class Result { Line, TooLong, End };

    LineReader(InputFile &file, qsizetype maxLength) : m_file(file), m_maxLength(maxLength) {}

    // The next line, without its line end; throws KelvraError when the file
    // cannot be read.
    Result next(QByteArray &line)
    {
        line.clear();
        for (;;) {
            if (m_at == m_chunkSize && !fillChunk())
                return line.isEmpty() ? Result::End : Result::Line;
            const char character = m_chunk[m_at++];
            const bool lineFeedOfCrLf = character == '\n' && m_afterCarriageReturn;
            m_afterCarriageReturn = character == '\r';
            if (lineFeedOfCrLf)
                continue;
            if (character == '\r' || character == '\n')
                return Result::Line;
            line += character;
            if (line.size() > m_maxLength)
                return Result::TooLong;
        }
    }

    // The bytes of the lines handed out so far.
    qint64 bytesDone() const { return m_bytesRead - (m_chunkSize - m_at); }

private:
    bool fillChunk()
    {
        if (m_ended)
            return false;
        m_chunkSize = m_file.read(m_chunk.data(), m_chunk.size());
        m_at = 0;
        if (m_chunkSize < 0) {
            m_chunkSize = 0;
            throw KelvraError(m_file.errorString());
        }
        // Once a terminal or a pipe has said end, asking again could wait for more.
        m_ended = m_chunkSize == 0;
        m_bytesRead += m_chunkSize;
        return !m_ended;
    }

    InputFile &m_file;
    const qsizetype m_maxLength;
    std::array<char, 64 * 1024> m_chunk{};
    qint64 m_chunkSize = 0;
    qint64 m_at = 0;
    qint64 m_bytesRead = 0;
    bool m_afterCarriageReturn = false;
    bool m_ended = false;
};

} // namespace

bool ToRam(const QString &HexR, DataBuffer &buffer, Feedback &feedback)
{
    return storeRecord(HexR, buffer, feedback).has_value();
}

bool LoadFile(const QString &File, DataBuffer &buffer, int ChipEnd, Feedback &feedback,
              AddressRange &loadedRange, FileWait *wait)
{
    InputFile file(File, wait);
    return LoadFile(file, buffer, ChipEnd, feedback, loadedRange);
}

bool LoadFile(InputFile &file, DataBuffer &buffer, int ChipEnd, Feedback &feedback,
              AddressRange &loadedRange)
{
    if (!file.open()) {
        feedback.status(cannotRead(file, file.errorString()));
        return false;
    }

    int lineCount = 1;
    int dotsShown = -1;
    int highest = 0;
    int lowest = 0xFFFF;
    try {
        LineReader lines(file, longestRecordLine);
        QByteArray line;
        LineReader::Result result;
        while ((result = lines.next(line)) != LineReader::Result::End) {
            // The text only changes every 16 lines; showing it again would
            // only cost a repaint.
            if (lineCount / linesPerDot != dotsShown) {
                dotsShown = lineCount / linesPerDot;
                feedback.status(HexFileTexts::reading + QString(dotsShown, QLatin1Char('.')));
                feedback.progress(lines.bytesDone(), file.knownSize());
            }
            letEventsRun();
            const int lineNumber = lineCount++;
            if (result == LineReader::Result::TooLong) {
                feedback.status(invalidRecordText);
                return false;
            }
            std::optional<RecordFields> fields;
            try {
                fields = storeRecord(QString::fromLatin1(line), buffer, feedback);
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
        feedback.status(cannotRead(file, error.message()));
        return false;
    }
    // Nothing at all, as from a pipe whose writer failed, is no file to load.
    if (lineCount == 1) {
        feedback.status(cannotRead(file, QStringLiteral("the file is empty")));
        return false;
    }

    if (highest > ChipEnd) {
        feedback.notice(generalNoticeTitle, oversizeText, Feedback::Icon::Exclamation);
        highest = ChipEnd;
    }
    loadedRange = {lowest, highest};
    return true;
}

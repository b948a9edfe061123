#include "sim/bootloader.h"

#include "base/hexformat.h"

#include <QList>

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr quint8 manufacturerId = 0x15;
constexpr quint8 deviceId1 = 0xC2;
constexpr int linesPerDisplay = 64;
constexpr int bytesPerLine = 16;
// What the host reads of an answer the part sends at a rate it mistimed.
constexpr char mistimedAnswer = char(0xF8);

struct FlashBlock
{
    int code;
    int start;
    int end;
};
// The part's own block map, kept apart from the host's erase table so that a
// fault in that table shows against the simulated part. The erase code of a
// block is the high byte of its start address.
constexpr std::array<FlashBlock, 5> flashBlocks = {{{0x00, 0x0000, 0x1FFF},
                                                    {0x20, 0x2000, 0x3FFF},
                                                    {0x40, 0x4000, 0x7FFF},
                                                    {0x80, 0x8000, 0xBFFF},
                                                    {0xC0, 0xC000, 0xFFFF}}};

std::optional<int> hexByte(const QByteArray &text, int at)
{
    if (at + 1 >= text.size())
        return std::nullopt;
    const int high = hexDigitValue(QLatin1Char(text.at(at)));
    const int low = hexDigitValue(QLatin1Char(text.at(at + 1)));
    if (high < 0 || low < 0)
        return std::nullopt;
    return high * 16 + low;
}

QByteArray hex(int value, int digits)
{
    return (digits == 2 ? Dec2Hex(value) : Dec4Hex(value)).toLatin1();
}

} // namespace

// A received record, read as the boot loader reads it.
struct BootLoader::Record
{
    bool valid = false; // all hex digits, and the checksum adds up
    int address = 0;
    int type = -1;
    QList<int> data;

    explicit Record(const QByteArray &text)
    {
        QList<int> bytes;
        for (int at = 1; at + 1 < text.size(); at += 2) {
            const auto byte = hexByte(text, at);
            if (!byte)
                return;
            bytes.append(*byte);
        }
        if (bytes.size() < 5 || bytes.size() != bytes.at(0) + 5)
            return;
        int sum = 0;
        for (const int byte : bytes)
            sum += byte;
        address = bytes.at(1) << 8 | bytes.at(2);
        type = bytes.at(3);
        data = bytes.mid(4, bytes.at(0));
        valid = (sum & 0xFF) == 0;
    }
    bool is(int recordType, int count) const { return type == recordType && data.size() == count; }
};

BootLoader::BootLoader(int flashSize, double eraseSeconds, int maxBaud, bool lockOnce)
    : flash(flashSize, char(0xFF)), m_eraseSeconds(eraseSeconds), m_maxBaud(maxBaud), m_lockOnce(lockOnce)
{
}

void BootLoader::setFaults(const SimFaults &faults)
{
    m_faults = faults;
    m_recordCount = 0;
    m_answeredU = false;
    m_silenced = false;
}

void BootLoader::takeOff()
{
    *this = BootLoader(int(flash.size()), m_eraseSeconds, m_maxBaud, m_lockOnce);
    m_offFixture = true;
}

void BootLoader::receive(char c, double time, int baud)
{
    if (m_offFixture)
        return;
    m_now = time;
    if (m_hangUpDue)
        return;
    if (m_state == State::InRecord) {
        takeRecordCharacter(c);
        return;
    }
    if (m_state == State::AwaitingCr) {
        // Display and blank-check records run on their carriage return.
        if (c == '\r') {
            m_state = State::Idle;
            act();
        } else if (c == ':') {
            startRecord();
        }
        return;
    }
    switch (c) {
    case ':':
        startRecord();
        break;
    case 'U': {
        received.append(QStringLiteral("U"));
        if (!measureRate(baud)) {
            send(QByteArray(1, mistimedAnswer));
            break;
        }
        const bool wrong = m_faults.badU || (m_faults.badUOnce && !m_answeredU);
        m_answeredU = true;
        send(wrong ? "?" : "U");
        break;
    }
    case 'X':
        received.append(QStringLiteral("X"));
        m_replies.dropDisplayLines();
        break;
    default:
        break; // noise and stray line ends between commands
    }
}

void BootLoader::startRecord()
{
    m_state = State::InRecord;
    m_record = ":";
    m_recordLength = 0;
    m_heldEcho.clear();
    if (m_faults.noise)
        send("#");
    echo(':');
}

void BootLoader::takeRecordCharacter(char c)
{
    if (c == ':') {
        startRecord(); // the host started over
        return;
    }
    m_record += c;
    echo(c);
    if (m_record.size() == 3) {
        // The byte count gives the record's length; without one it ends here.
        const auto count = hexByte(m_record, 1);
        m_recordLength = count ? 11 + 2 * *count : 3;
    }
    if (m_record.size() == m_recordLength)
        recordComplete();
}

void BootLoader::recordComplete()
{
    ++m_recordCount;
    received.append(QString::fromLatin1(m_record));
    if (m_record.mid(7, 2) == "04") {
        m_state = State::AwaitingCr;
        return;
    }
    m_state = State::Idle;
    act();
}

void BootLoader::act()
{
    const Record record(m_record);
    if (!m_heldEcho.isEmpty()) {
        const bool display = record.valid && record.is(0x04, 5) && record.data.at(4) == 0x00;
        if (!isMute())
            m_replies.send(m_now + (display ? m_faults.displayDelay : 0), m_heldEcho);
        m_heldEcho.clear();
    }
    answer(record);
    if (m_faults.hangUpAfter > 0 && m_recordCount >= m_faults.hangUpAfter)
        m_hangUpDue = true;
    if (m_faults.silentAfter > 0 && m_recordCount >= m_faults.silentAfter)
        m_silenced = true;
}

void BootLoader::answer(const Record &record)
{
    // A record whose echo was cut short or lost in noise never arrived whole.
    if (isMute() || isRecord(m_faults.muteAt) || isRecord(m_faults.halfEchoAt)
        || isRecord(m_faults.noiseAt))
        return;
    if (!record.valid || m_faults.failStatus || m_recordCount == m_faults.failAt) {
        refuse();
        return;
    }
    switch (record.type) {
    case 0x00:
        program(record);
        break;
    case 0x02:
        if (!record.is(0x02, 1)) {
            refuse();
            break;
        }
        fosc = record.data.at(0);
        sendStatus('.');
        break;
    case 0x03:
        command(record);
        break;
    case 0x04:
        displayOrBlank(record);
        break;
    case 0x05:
        read(record);
        break;
    default:
        refuse();
        break;
    }
}

void BootLoader::program(const Record &record)
{
    if (record.address + record.data.size() > flash.size()) {
        refuse(); // beyond the part's flash
        return;
    }
    // Programming can only clear bits; only an erase sets them again.
    for (int i = 0; i < record.data.size(); ++i)
        flash[record.address + i] = char(quint8(flash.at(record.address + i)) & record.data.at(i));
    sendStatus('.');
}

void BootLoader::command(const Record &record)
{
    const QList<int> &d = record.data;
    if (record.is(0x03, 2) && d.at(0) == 0x01) {
        eraseBlock(d.at(1));
        return;
    }
    if (record.is(0x03, 1) && d.at(0) == 0x04) {
        // An erase like a block's: it takes the erase time, and takes effect
        // as the boot loader answers.
        m_replies.sendWhenDone(m_now + m_eraseSeconds, statusReply('.'), [this] {
            status = 0xFF;
            vector = 0xFF;
        });
        sendLateLineFeed(m_now + m_eraseSeconds);
        return;
    }
    if (record.is(0x03, 2) && d.at(0) == 0x05 && d.at(1) <= 2) {
        security &= ~(0x02 << d.at(1));
    } else if (record.is(0x03, 3) && d.at(0) == 0x06 && d.at(1) == 0x00) {
        status &= d.at(2);
    } else if (record.is(0x03, 3) && d.at(0) == 0x06 && d.at(1) == 0x01) {
        vector &= d.at(2);
    } else {
        refuse();
        return;
    }
    sendStatus('.');
}

void BootLoader::eraseBlock(int code)
{
    const auto block = std::find_if(flashBlocks.cbegin(), flashBlocks.cend(),
                                    [code](const FlashBlock &b) { return b.code == code; });
    if (block == flashBlocks.cend() || block->start >= flash.size()
        || m_faults.eraseFail == int(block - flashBlocks.cbegin())) {
        refuse();
        return;
    }
    if (m_faults.eraseHang)
        return;
    // The block reads as erased once the boot loader answers.
    const int start = block->start;
    const int end = std::min<int>(block->end, flash.size() - 1);
    m_replies.sendWhenDone(m_now + m_eraseSeconds, statusReply('.'),
                           [this, start, end] { std::fill(flash.begin() + start, flash.begin() + end + 1, char(0xFF)); });
    sendLateLineFeed(m_now + m_eraseSeconds);
}

void BootLoader::read(const Record &record)
{
    const QList<int> &d = record.data;
    std::optional<int> value;
    if (record.is(0x05, 2) && d.at(0) == 0x00) {
        // Device ID2 tells the sizes apart: 08h for 8 KB up to 40h for 64 KB.
        const std::array<int, 3> ids = {manufacturerId, deviceId1, int(flash.size() / 1024)};
        if (d.at(1) < 3)
            value = ids.at(d.at(1));
    } else if (record.is(0x05, 2) && d.at(0) == 0x07) {
        const std::array<int, 3> protection = {security, status, vector};
        if (d.at(1) < 3)
            value = protection.at(d.at(1));
    }
    if (!value) {
        refuse();
        return;
    }
    send(hex(*value, 2));
    sendStatus('.');
}

void BootLoader::displayOrBlank(const Record &record)
{
    if (!record.is(0x04, 5) || record.data.at(4) > 0x01) {
        refuse();
        return;
    }
    const int start = record.data.at(0) << 8 | record.data.at(1);
    const int end = record.data.at(2) << 8 | record.data.at(3);
    if (record.data.at(4) == 0x00)
        display(start, end);
    else
        blankCheck(start, end);
}

void BootLoader::display(int start, int end)
{
    send("\r\n");
    // One line per 16 bytes from start, up to the end or to FFFFh, whichever
    // comes first: an end below the start (a block cut to 16 bits) never wraps
    // round to 0000h.
    const int last = end < start ? 0xFFFF : end;
    for (int line = 0, address = start; line < linesPerDisplay && address <= last && address <= 0xFFFF;
         ++line, address += bytesPerLine) {
        QByteArray text = hex(address, 4) + '=';
        for (int i = 0; i < bytesPerLine; ++i)
            text += hex(byteAt(address + i), 2);
        text += "\r\n";
        if (m_faults.lowercaseDisplay)
            text = text.toLower();
        if (m_faults.badDisplayLine && line == 0)
            text[4] = '?';
        m_replies.sendDisplayLine(m_now, text);
    }
}

void BootLoader::blankCheck(int start, int end)
{
    const int last = std::min<int>(end, flash.size() - 1);
    for (int address = start; address <= last; ++address) {
        if (byteAt(address) != 0xFF) {
            send(hex(address, 4) + "\r\n");
            return;
        }
    }
    sendStatus('.');
}

bool BootLoader::measureRate(int baud)
{
    // Beyond what the oscillator can time, the measurement comes out wrong.
    const int measured = baud > 0 && baud <= m_maxBaud ? baud : 0;
    if (!m_lockOnce)
        return measured != 0;
    if (!m_lockedBaud)
        m_lockedBaud = measured;
    return *m_lockedBaud != 0 && *m_lockedBaud == baud;
}

bool BootLoader::isRecord(int n) const
{
    // The count goes up when a record is complete: until then the one being
    // received is the next.
    const int current = m_state == State::InRecord ? m_recordCount + 1 : m_recordCount;
    return n > 0 && current == n;
}

void BootLoader::echo(char c)
{
    if (isRecord(m_faults.halfEchoAt) && m_recordLength > 0 && m_record.size() > m_recordLength / 2)
        return;
    if (isRecord(m_faults.noiseAt)) {
        // A line end and an escape sequence among them, as a miswired line gives.
        static const QByteArray noise = "\x1B[2J\x07\xFF#\r\n";
        c = noise.at((m_record.size() - 1) % noise.size());
    } else if (m_faults.lowercaseEcho && c >= 'A' && c <= 'F') {
        c = char(c - 'A' + 'a');
    }
    if (m_faults.displayDelay > 0)
        m_heldEcho += c; // let go when the record is complete
    else
        send(QByteArray(1, c));
}

QByteArray BootLoader::statusReply(char status) const
{
    if (m_faults.noLineEnd)
        return QByteArray(1, status);
    return QByteArray(1, status) + (m_faults.lateLineFeed > 0 ? "\r" : "\r\n");
}

void BootLoader::sendLateLineFeed(double statusTime)
{
    if (!m_faults.noLineEnd && m_faults.lateLineFeed > 0 && !isMute())
        m_replies.sendApart(statusTime + m_faults.lateLineFeed, "\n");
}

void BootLoader::sendStatus(char status)
{
    send(statusReply(status));
    sendLateLineFeed(m_now);
}

void BootLoader::send(const QByteArray &bytes)
{
    if (!isMute())
        m_replies.send(m_now, bytes);
}

quint8 BootLoader::byteAt(int address) const
{
    return address < flash.size() ? quint8(flash.at(address)) : 0xFF;
}

/*
 * Plays the serial port and the part behind it on a simulated clock, with no real waiting. Each
 * write is decoded as one record, kept, and answered at once by pieces taken from the script;
 * their characters are queued with the time at which they arrive. Only waitForEvents moves the
 * clock on, and the reading methods hand out what has arrived by the time that counts. Alongside,
 * the part notes which bytes it displayed and which it cannot vouch for, so that a test can
 * compare the host's claims with them.
 */
#include "tests/fuzz/scriptedpart.h"

#include "base/kelvraerror.h"

#include <algorithm>

namespace {

// This is about 0.52 ms, so a display line of 39 characters takes roughly 20 ms.
constexpr double characterTime = 10.0 / 19200; // a start bit, 8 data bits, a stop bit
constexpr int bytesPerLine = 16;
constexpr int linesPerDisplay = 64;

QByteArray hexDigits(int value, int width)
{
    // Pads but never cuts: 0Ah at width 2 gives "0A", while a value too large for the width comes
    // out longer, so callers keep theirs in range.
    return QByteArray::number(value, 16).toUpper().rightJustified(width, '0');
}

// Gives -1 for anything but hex digits and for text that ends too early. The size check is needed
// because mid() returns a shorter piece at the end, and "0" alone would still convert.
int hexValue(const QByteArray &text, qsizetype index, int width)
{
    bool ok = false;
    const int value = text.mid(index, width).toInt(&ok, 16);
    return ok && text.size() >= index + width ? value : -1;
}

} // namespace

quint8 ScriptedPart::takeByte()
{
    // A used-up script reads as zeros without end. Callers that must tell a real 0 from the end
    // ask scriptLeft() first.
    return scriptLeft() ? quint8(m_script.at(m_next++)) : 0;
}

void ScriptedPart::throwIfClosed() const
{
    if (!m_open)
        throw KelvraError(QStringLiteral("Port not open"));
}

void ScriptedPart::throwIfGone()
{
    throwIfClosed();
    // As SerialPort does: a hang-up is reported once, the port then counts as closed.
    if (m_now >= m_hangUpAt) {
        m_open = false;
        throw KelvraError(QStringLiteral("Serial port scripted was lost: hang-up"));
    }
}

void ScriptedPart::write(const QByteArray &text)
{
    // A hang-up surfaces here or in bytesWaiting, whichever the host calls first; later calls get
    // "Port not open".
    throwIfGone();
    const Record record = decode(text);
    records.append(record);
    answer(text, record);
}

double ScriptedPart::characterSeconds() const
{
    return characterTime;
}

int ScriptedPart::bytesWaiting()
{
    throwIfGone();
    return int(std::count_if(m_incoming.begin(), m_incoming.end(), [this](const Arrival &arrival) {
        return arrival.time <= countedUntil();
    }));
}

void ScriptedPart::discard()
{
    // Arrival times never decrease along the queue, so the loop can stop at the first character
    // still under way. Those stay and arrive later.
    while (!m_incoming.empty() && m_incoming.front().time <= countedUntil())
        m_incoming.pop_front();
}

void ScriptedPart::setReadNotification(bool enabled)
{
    // Only the change from on to off sets the time; switching off again later does not move it.
    if (m_notifying && !enabled)
        m_quietSince = m_now;
    m_notifying = enabled;
}

QByteArray ScriptedPart::read()
{
    // Checks only for a closed port, so characters that came before a hang-up can still be read
    // until another call reports it. A read length of 0 means no limit.
    throwIfClosed();
    QByteArray text;
    while (!m_incoming.empty() && m_incoming.front().time <= countedUntil()
           && (m_readLength == 0 || text.size() < m_readLength)) {
        text += m_incoming.front().character;
        m_incoming.pop_front();
    }
    return text;
}

void ScriptedPart::waitForEvents(double maxSeconds)
{
    // The wait ends at the deadline or when the next character arrives. It
    // always moves the clock on, as real time would: a wait for what is left
    // of a deadline may be too small to change a double's value.
    constexpr double shortestWait = 1e-6;
    double until = m_now + std::max(maxSeconds, shortestWait);
    // Only a hang-up still ahead may shorten the wait; one already reached would keep the clock
    // from moving on.
    if (m_hangUpAt > m_now)
        until = std::min(until, m_hangUpAt);
    // The comparison is strict, since a character that has already arrived would end the wait at
    // once and leave the clock standing.
    const auto next = std::find_if(m_incoming.begin(), m_incoming.end(),
                                   [this](const Arrival &arrival) { return arrival.time > m_now; });
    if (m_notifying && next != m_incoming.end())
        until = std::min(until, next->time);
    m_now = until;
}

void ScriptedPart::send(const QByteArray &bytes)
{
    for (const char character : bytes) {
        // Characters queue behind those already being sent: three sent on an idle line arrive one,
        // two and three character times from now.
        m_sendFrom = std::max(m_sendFrom, m_now) + characterTime;
        m_incoming.push_back({m_sendFrom, character});
    }
    // Counted on sending, in whatever piece the '.' occurs, even if the host never reads it.
    confirmations += int(bytes.count('.'));
}

// Reads length, address, type and data at fixed places: ":020010000AFFE5" gives address 0010h,
// type 00 and data 0A, FF. The checksum at the end is not looked at.
ScriptedPart::Record ScriptedPart::decode(const QByteArray &text)
{
    Record record;
    const int length = hexValue(text, 1, 2);
    if (!text.startsWith(':') || length < 0)
        return record;
    record.address = hexValue(text, 3, 4);
    record.type = hexValue(text, 7, 2);
    for (int n = 0; n < length; ++n)
        record.data.append(hexValue(text, 9 + 2 * n, 2));
    // Type -1 matches no command, so a garbled record stays in the list but counts as none of the
    // known types.
    if (record.address < 0 || record.data.contains(-1))
        record.type = -1;
    return record;
}

QByteArray ScriptedPart::displayLines(int address, int count, std::map<int, quint8> &shown)
{
    QByteArray text;
    for (int line = 0; line < count; ++line, address += bytesPerLine) {
        text += hexDigits(address & 0xFFFF, 4) + '=';
        for (int k = 0; k < bytesPerLine; ++k) {
            const quint8 byte = scriptLeft() ? takeByte() : 0xFF;
            // The printed address wraps after FFFFh but this key does not, so bytes past the top
            // are never taken for those at 0000h.
            shown[address + k] = byte;
            text += hexDigits(byte, 2);
        }
        text += "\r\n";
    }
    return text;
}

// Plays pieces until End, HangUp or the end of the script; with nothing left, the part stays
// silent.
void ScriptedPart::answer(const QByteArray &text, const Record &record)
{
    // A display answer is trusted only when nothing of an earlier answer is
    // still on the line and it has the part's exact shape: the echo, a line
    // end and the lines of the range. Anything else may shift the host's
    // reading by whole lines, and what it then places is not what was shown.
    const bool display = record.type == 0x04 && record.data.size() == 5 && record.data[4] == 0x00;
    const int first = display ? record.data[0] << 8 | record.data[1] : 0;
    const int last = display ? record.data[2] << 8 | record.data[3] : -1;
    // The range 0000h to 00FFh needs 255 / 16 + 1 = 16 lines, one of 0800h bytes is held to 64,
    // and a reversed range needs none.
    const int expectedLines = last >= first ? std::min((last - first) / bytesPerLine + 1,
                                                       linesPerDisplay)
                                            : 0;
    // Must be taken before the loop below queues this answer.
    const bool inStep = m_incoming.empty();

    QByteArray echo = text;
    if (echo.endsWith('\r'))
        echo.chop(1);
    QList<int> shape;
    std::map<int, quint8> shown;
    int linesSent = 0;
    bool ended = false;
    while (!ended && scriptLeft()) {
        const int piece = takeByte() % PieceKinds;
        switch (piece) {
        case End:
            ended = true;
            break;
        case Echo:
            send(echo);
            break;
        case CutEcho:
            // Cuts to fewer characters than the whole echo; the lower limit of 1 avoids a modulo
            // by zero for an empty one.
            send(echo.left(takeByte() % std::max<qsizetype>(echo.size(), 1)));
            break;
        case Ok:
            send(".");
            break;
        case Refuse:
            send("X");
            break;
        case LineEnd:
            send("\r\n");
            break;
        case Lines: {
            const int count = 1 + takeByte() % linesPerDisplay;
            // A further Lines piece goes on where the last one stopped: after two lines from 0000h
            // it starts at 0020h.
            send(displayLines(first + bytesPerLine * linesSent, count, shown));
            linesSent += count;
            break;
        }
        case Raw: {
            const int count = takeByte();
            QByteArray bytes;
            for (int n = 0; n < count && scriptLeft(); ++n)
                bytes += char(takeByte());
            send(bytes);
            break;
        }
        case Pause:
            // Delays what follows by up to 5.1 s without adding a character, which is why a pause
            // does not count in the shape.
            m_sendFrom = std::max(m_sendFrom, m_now) + takeByte() * 0.02;
            break;
        case HangUp:
            // The line drops once everything already sent has arrived, and an earlier hang-up is
            // never put off.
            m_hangUpAt = std::min(m_hangUpAt, std::max(m_sendFrom, m_now));
            ended = true;
            break;
        case HexByte:
            send(hexDigits(takeByte(), 2));
            break;
        }
        if (piece != Pause && piece != End)
            shape.append(piece);
    }
    if (!display)
        return;

    const bool wellFormed = shape.size() >= 3 && shape[0] == Echo && shape[1] == LineEnd
        && std::all_of(shape.begin() + 2, shape.end(), [](int piece) { return piece == Lines; });
    const bool trusted = inStep && wellFormed && linesSent == expectedLines
        && m_hangUpAt == std::numeric_limits<double>::infinity();
    // Each display request replaces what was known of its range. An address moves to one
    // collection and out of the other, so an old byte cannot vouch for a newer, doubtful answer.
    for (int address = first; address <= last; ++address) {
        const auto shownByte = shown.find(address);
        if (trusted && shownByte != shown.end()) {
            displayed[address] = shownByte->second;
            unknown.erase(address);
        } else {
            displayed.erase(address);
            unknown.insert(address);
        }
    }
}

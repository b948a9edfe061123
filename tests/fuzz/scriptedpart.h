#pragma once

#include "runtime/systemclock.h"
#include "transport/port.h"

#include <QByteArray>
#include <QList>

#include <deque>
#include <limits>
#include <map>
#include <set>

// A part on a virtual line: it answers every text the host writes with the
// next answer of a script (fuzzed bytes), its characters arriving one per
// character time at 19200 baud on its own clock, which the link waits on.
// A script that has run out leaves the part silent.
//
// An answer is a run of pieces, each chosen by one script byte (modulo the
// number of kinds) and ended by End:
//   End, Echo (the text as written, without a trailing CR), CutEcho n (its
//   first n characters), Ok ("."), Refuse ("X"), LineEnd (CR LF),
//   Lines n (n display lines of 16 script bytes each, in the part's format,
//   for the addresses that follow the display request's start), Raw n (n
//   script bytes as they stand), Pause n (n x 20 ms before the next piece),
//   HangUp (the adapter is gone from then on), HexByte (a script byte as two
//   hex digits).
//
// Besides answering, the part notes what the host asked of it, to judge a
// result that claims success.
class ScriptedPart final : public Port, public Clock
{
public:
    explicit ScriptedPart(QByteArray script) : m_script(std::move(script)) {}

    // The next script byte, 0 once the script has run out.
    quint8 takeByte();
    bool scriptLeft() const { return m_next < m_script.size(); }

    bool isOpen() const override { return m_open; }
    double characterSeconds() const override;
    void write(const QByteArray &text) override;
    int bytesWaiting() override;
    char firstWaiting() override { return m_incoming.front().character; }
    void discard() override;
    void setReadLength(int length) override { m_readLength = length; }
    QByteArray read() override;
    void setReadNotification(bool enabled) override;

    double seconds() const override { return m_now; }
    void waitForEvents(double maxSeconds) override;

    // One record the host sent, as the part decodes it.
    struct Record
    {
        int type = -1;
        int address = 0;
        QList<int> data;
    };
    QList<Record> records;
    // Every "." the part sent, a confirmation the host may count on.
    int confirmations = 0;
    // The bytes each address was shown with by a display answer that was
    // whole and in step; the addresses of one that was not are unknown.
    std::map<int, quint8> displayed;
    std::set<int> unknown;

private:
    enum Piece {
        End,
        Echo,
        CutEcho,
        Ok,
        Refuse,
        LineEnd,
        Lines,
        Raw,
        Pause,
        HangUp,
        HexByte,
        PieceKinds
    };
    struct Arrival
    {
        double time;
        char character;
    };

    // Characters that have arrived and are counted: while the wake-ups are off,
    // those that came meanwhile wait in the driver.
    double countedUntil() const { return m_notifying ? m_now : m_quietSince; }
    void throwIfClosed() const;
    void throwIfGone();
    void send(const QByteArray &bytes);
    static Record decode(const QByteArray &text);
    void answer(const QByteArray &text, const Record &record);
    // Display lines for `count` lines from `address` on, noted in `shown`.
    QByteArray displayLines(int address, int count, std::map<int, quint8> &shown);

    QByteArray m_script;
    qsizetype m_next = 0;
    bool m_open = true;
    double m_hangUpAt = std::numeric_limits<double>::infinity();
    double m_now = 0;
    double m_sendFrom = 0; // when the part's next character may start
    std::deque<Arrival> m_incoming;
    int m_readLength = 0;
    bool m_notifying = true;
    double m_quietSince = 0; // when the wake-ups were stopped
};

#pragma once

#include "sim/faults.h"
#include "sim/replyqueue.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

// The KX boot loader as a state machine: characters in, answers out. It knows
// nothing of ports or threads; the server feeds it what the host sends and
// sends what its reply queue holds.
class BootLoader
{
public:
    // The oscillator times a "U" at up to maxBaud; with lockOnce the rate
    // first measured is kept until the part is restarted.
    BootLoader(int flashSize, double eraseSeconds, int maxBaud, bool lockOnce);

    // Takes in one character that finished arriving at `time` (seconds),
    // sent at `baud` (0 for a rate without a name).
    void receive(char c, double time, int baud);
    ReplyQueue &replies() { return m_replies; }

    // Switches failure paths on and starts counting records again from 1.
    void setFaults(const SimFaults &faults);
    // True once the record after which the line hangs up has been answered.
    bool hangUpDue() const { return m_hangUpDue; }

    // The part is taken off the fixture: it hears nothing and says nothing,
    // and what it had still to say is lost. The part put on after it is a
    // new one, erased, without faults until they are set.
    void takeOff();
    void putOn() { m_offFixture = false; }
    bool isOffFixture() const { return m_offFixture; }

    // The part's state, as the host's commands leave it.
    QByteArray flash; // flashSize bytes, FFh when erased
    quint8 security = 0xFF;
    quint8 status = 0xFF;
    quint8 vector = 0xFF;
    int fosc = 0; // the oscillator frequency of the last timing record, 0 before one
    // Every record as received (without its carriage return), "U" and "X".
    QStringList received;

private:
    enum class State { Idle, InRecord, AwaitingCr };
    struct Record;

    void startRecord();
    void takeRecordCharacter(char c);
    void recordComplete();
    void act();
    void answer(const Record &record);
    void program(const Record &record);
    void command(const Record &record);
    void read(const Record &record);
    void displayOrBlank(const Record &record);
    void display(int start, int end);
    void blankCheck(int start, int end);
    void eraseBlock(int code);

    // Measures the rate from a "U" sent at `baud`; true when the part answers
    // at that same rate, so that the host can read the answer.
    bool measureRate(int baud);
    // Whether the part sends nothing at all any more.
    bool isMute() const { return m_faults.silent || m_silenced; }
    void echo(char c);
    // Whether the record being received (or just complete) is the Nth since
    // the faults were set.
    bool isRecord(int n) const;
    // The status character and, unless a fault drops it, its line end; a
    // late LF is left to sendLateLineFeed().
    QByteArray statusReply(char status) const;
    // The LF of a status sent at statusTime, when a fault holds it back.
    void sendLateLineFeed(double statusTime);
    void sendStatus(char status);
    void refuse() { sendStatus('X'); }
    void send(const QByteArray &bytes);
    quint8 byteAt(int address) const;

    double m_eraseSeconds;
    int m_maxBaud;
    bool m_lockOnce;
    std::optional<int> m_lockedBaud; // with lockOnce: the rate measured first, 0 when mistimed
    SimFaults m_faults;
    ReplyQueue m_replies;

    State m_state = State::Idle;
    double m_now = 0;
    QByteArray m_record;        // the record being received, from its ":"
    int m_recordLength = 0;     // its length in characters once the byte count is in
    QByteArray m_heldEcho;      // echo kept back while a display delay applies
    int m_recordCount = 0;      // complete records since the faults were set
    bool m_answeredU = false;   // the first "U" since the faults were set is past
    bool m_hangUpDue = false;
    bool m_silenced = false;    // the records a silence waits for have been answered
    bool m_offFixture = false;
};

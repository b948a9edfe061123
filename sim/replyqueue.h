#pragma once

#include <QByteArray>

#include <deque>
#include <functional>

// What the boot loader has still to send, in order. Each piece carries the
// moment it may go out, so a slow command (a block erase) holds back only the
// characters that follow it. Times are seconds on the server's clock.
class ReplyQueue
{
public:
    // Characters that may go out from `time` on.
    void send(double time, const QByteArray &bytes);
    // The same, kept apart from the characters before them, which would
    // otherwise take them in and send them at their own time.
    void sendApart(double time, const QByteArray &bytes);
    // Characters that may go out from `time` on and end a command: `done`
    // takes effect when the first of them goes out.
    void sendWhenDone(double time, const QByteArray &bytes, std::function<void()> done);
    // One display line; dropDisplayLines() takes back those not yet begun.
    void sendDisplayLine(double time, const QByteArray &line);
    void dropDisplayLines();

    bool isEmpty() const { return m_pieces.empty(); }
    // When the next character may go out (only while not empty).
    double nextTime() const { return m_pieces.front().time; }
    // Takes up to `count` characters that may go out at `now`.
    QByteArray take(double now, int count);

private:
    struct Piece
    {
        double time = 0;
        QByteArray bytes;
        bool displayLine = false;
        int taken = 0;
        std::function<void()> done;
    };
    std::deque<Piece> m_pieces;
};

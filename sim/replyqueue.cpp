/*
 * Pending output sits in a first-in, first-out list of timed pieces: the send methods append,
 * take() drains from the front. Only the front piece's time is checked, so a piece not yet due
 * also holds back those behind it.
 */
#include "sim/replyqueue.h"

#include <algorithm>

void ReplyQueue::send(double time, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    // Echoes arrive one character at a time; keep them in one piece.
    if (!m_pieces.empty()) {
        Piece &last = m_pieces.back();
        // Bytes due at 1.2 join a piece due at 1.0 and may leave with it. A piece with a `done` or
        // a display line takes nothing in.
        if (!last.displayLine && !last.done && last.time <= time) {
            last.bytes += bytes;
            return;
        }
    }
    m_pieces.push_back({time, bytes, false, 0, {}});
}

void ReplyQueue::sendApart(double time, const QByteArray &bytes)
{
    m_pieces.push_back({time, bytes, false, 0, {}});
}

void ReplyQueue::sendWhenDone(double time, const QByteArray &bytes, std::function<void()> done)
{
    m_pieces.push_back({time, bytes, false, 0, std::move(done)});
}

void ReplyQueue::sendDisplayLine(double time, const QByteArray &line)
{
    m_pieces.push_back({time, line, true, 0, {}});
}

void ReplyQueue::dropDisplayLines()
{
    // The line already going out is finished; the rest are never sent.
    std::erase_if(m_pieces, [](const Piece &piece) { return piece.displayLine && piece.taken == 0; });
}

QByteArray ReplyQueue::take(double now, int count)
{
    QByteArray out;
    while (!m_pieces.empty() && out.size() < count && m_pieces.front().time <= now) {
        Piece &piece = m_pieces.front();
        // Nothing is taken yet, so `done` runs once, however many calls drain the piece.
        if (piece.taken == 0 && piece.done)
            piece.done();
        const int n = std::min<int>(count - out.size(), piece.bytes.size() - piece.taken);
        out += piece.bytes.mid(piece.taken, n);
        piece.taken += n;
        if (piece.taken == piece.bytes.size())
            m_pieces.pop_front();
    }
    return out;
}

#pragma once

#include "production/productionjob.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// What the counter file holds: a text file whose first line is the next
// number to hand out, in decimal, and optionally after it the last number
// there is ("1000" or "1000 1999"). A second line "returned N ..." lists
// numbers given back by failed boards, each once and below the next number,
// handed out again before any new one.
struct SerialCounterState
{
    quint64 next = 0;
    std::optional<quint64> last;
    QList<quint64> returned; // ascending

    // The file's text for this state.
    QByteArray text() const;
    // The state a file's text gives; none with the reason when it is not a counter.
    static std::optional<SerialCounterState> parse(const QByteArray &text, QString &reason);
};

// The serial numbers of a station, taken from the counter file one at a time
// under an exclusive lock (flock) on the file, which every Kelvra process and
// every board's thread honours. Each change is made durable before the number
// is handed over: the new text goes to a temporary file beside it, which is
// synced and renamed over the counter, and then the folder is synced. So a
// kill or a power cut at any instant leaves the old or the new text, never a
// mix, and a number once handed over is never handed over again. A number
// taken by a process that dies before it uses the number is lost, not reused.
// Every failure throws JobError: the file cannot be read or written (3), it
// is past its last number, or the number does not fit the serial's bytes (2).
class SerialCounter
{
public:
    explicit SerialCounter(SerialSettings settings);

    // Before the first board: the number take() would give now, without
    // taking it, after the file's text was written again as it stands, so
    // that a counter that cannot be written is found before the start.
    quint64 check();
    // Takes the next number for a board.
    quint64 take();
    // Gives back a number that was taken and never reached a board.
    void giveBack(quint64 number);

    QString shownName() const;

private:
    // The next number of a state, checked against its last and the serial's bytes.
    quint64 nextOf(const SerialCounterState &state) const;

    SerialSettings m_settings;
};

#pragma once

#include <QString>
#include <QtGlobal>

// The serial numbers of a run: each board takes one before its first byte
// goes out; a board that passed keeps it; a board that failed spends it,
// unless the job reuses failed boards' numbers and none of the number's bytes
// had gone to the board, when it goes back for the next board. The numbers
// come from a counter file on this machine (SerialFileLedger) or from the
// line's server (LineLedger); every board's thread may call it.
class SerialLedger
{
public:
    explicit SerialLedger(bool reuseFailed) : m_reuseFailed(reuseFailed) {}
    virtual ~SerialLedger() = default;
    SerialLedger(const SerialLedger &) = delete;
    SerialLedger &operator=(const SerialLedger &) = delete;

    // Before the first board: the number take() would give now, without
    // taking it, once the counter was found usable; throws JobError.
    virtual quint64 check() = 0;
    // Durable in the counter before it is handed over; throws JobError.
    virtual quint64 take() = 0;
    // The number of a board that failed: whether it is spent. One that
    // cannot be given back is spent, and `reason` gains why.
    bool settleFailed(quint64 number, bool bytesSent, QString &reason);

protected:
    // Gives back a number that was taken and never reached a board; throws JobError.
    virtual void giveBack(quint64 number) = 0;

private:
    bool m_reuseFailed;
};

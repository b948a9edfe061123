#pragma once

#include "production/serialcounter.h"

#include <QString>

// The serial numbers of a run: each board takes one before its first byte
// goes out; a board that passed keeps it; a board that failed spends it,
// unless the job reuses failed boards' numbers and none of the number's bytes
// had gone to the board, when it goes back for the next board.
class SerialLedger
{
public:
    explicit SerialLedger(const SerialSettings &settings);

    // Before the first board, see SerialCounter::check().
    quint64 check() { return m_counter.check(); }
    // Durable in the counter before it is handed over; throws JobError.
    quint64 take() { return m_counter.take(); }
    // The number of a board that failed: whether it is spent. One that
    // cannot be given back is spent, and `reason` gains why.
    bool settleFailed(quint64 number, bool bytesSent, QString &reason);

private:
    SerialCounter m_counter;
    bool m_reuseFailed;
};

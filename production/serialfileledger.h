#pragma once

#include "production/serialcounter.h"
#include "production/serialledger.h"

// The serial numbers of a station from its counter file (see SerialCounter).
class SerialFileLedger : public SerialLedger
{
public:
    explicit SerialFileLedger(const SerialSettings &settings)
        : SerialLedger(settings.reuseFailed), m_counter(settings)
    {
    }

    quint64 check() override { return m_counter.check(); }
    quint64 take() override { return m_counter.take(); }

protected:
    void giveBack(quint64 number) override { m_counter.giveBack(number); }

private:
    SerialCounter m_counter;
};

#pragma once

#include "production/lineconnection.h"
#include "production/productionjob.h"
#include "production/serialledger.h"

#include <memory>

class LineOutage;

// The serial numbers of a station from a counter on the line's server,
// shared by every station of the line. A number is taken in a transaction of
// its own, committed (and so on the server's disk) before take() returns it:
// the counter's row is locked meanwhile, so no two stations, processes or
// boards get one number, and one handed out is never handed out again,
// whatever is killed or restarted. A returned number goes to the next board
// of any station. In the loop a server that is away is waited for (see
// LineOutage). Failures throw JobError: the server cannot be reached or
// does not answer (1), the counter is missing, past its last number, or its
// next number does not fit the serial's bytes (2).
class LineLedger : public SerialLedger
{
public:
    // `outage`: the loop's, or none.
    LineLedger(const SerialSettings &settings, std::shared_ptr<LineConnection> connection, QString station,
               LineOutage *outage = nullptr);

    quint64 check() override;
    quint64 take() override;

protected:
    void giveBack(quint64 number) override;

private:
    // The counter's function with the counter's name and the largest number
    // that fits first, then `more`; its number.
    quint64 call(const QString &function, const QList<LineValue> &more);
    QString shownName() const;

    SerialSettings m_settings;
    std::shared_ptr<LineConnection> m_connection;
    QString m_station;
    LineOutage *m_outage;
};

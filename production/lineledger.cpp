/*
 * Draws serial numbers from a named counter on the line's server, through SQL functions run over a
 * shared connection. Peeking and taking share one helper, which sends the counter's name and upper
 * limit and turns the server's error codes into job errors; giving back queries directly. Only
 * taking waits for a server that is away, and only when an outage object was given.
 */
#include "production/lineledger.h"

#include "production/jobexit.h"
#include "production/lineconnection.h"
#include "production/lineoutage.h"

#include <algorithm>
#include <limits>

namespace {

// The server's numbers are bigint.
constexpr quint64 largestOnServer = quint64(std::numeric_limits<qint64>::max());

} // namespace

// The outage is borrowed, not owned: it must outlive the ledger.
LineLedger::LineLedger(const SerialSettings &settings, std::shared_ptr<LineConnection> connection, QString station,
                       LineOutage *outage)
    : SerialLedger(settings.reuseFailed), m_settings(settings), m_connection(std::move(connection)),
      m_station(std::move(station)), m_outage(outage)
{
}

quint64 LineLedger::check()
{
    // Not retried: LineUnreachable reaches the caller at once.
    return call(QStringLiteral("SELECT kelvra.next_serial($1, $2)"), {});
}

quint64 LineLedger::take()
{
    // May run several times: retried() repeats it at once after the first LineUnreachable, then
    // after each rest until the loop ends.
    const auto attempt = [this] { return call(QStringLiteral("SELECT kelvra.take_serial($1, $2, $3)"), {m_station}); };
    return m_outage ? m_outage->retried(attempt) : attempt();
}

void LineLedger::giveBack(quint64 number)
{
    try {
        // Here $2 is the returned number, not the upper limit that call() puts there.
        m_connection->query(QStringLiteral("SELECT kelvra.give_back_serial($1, $2, $3)"),
                            {m_settings.counter, QString::number(number), m_station});
    } catch (const LineRefusal &refusal) {
        throw JobError(JobExit::failed, QStringLiteral("The line's server %1 took the serial number %2 back: %3")
                                            .arg(m_connection->serverName())
                                            .arg(number)
                                            .arg(refusal.reason));
    }
}

quint64 LineLedger::call(const QString &function, const QList<LineValue> &more)
{
    // The limit must fit a bigint: were the format's largest 18446744073709551615,
    // 9223372036854775807 would be sent.
    const quint64 largest = std::min(largestSerial(m_settings.bytes, m_settings.format), largestOnServer);
    try {
        // The counter and limit become $1 and $2, so `more` starts at $3. No row, a NULL or a
        // non-numeric text gives 0, not an error.
        return m_connection->query(function, QList<LineValue>{m_settings.counter, QString::number(largest)} + more).value(0).value(0).value_or(QString()).toULongLong();
    } catch (const LineRefusal &refusal) {
        if (refusal.sqlState == "KX001")
            throw JobError(JobExit::usage, QStringLiteral("The line has no serial counter '%1': make it with "
                                                          "kelvra-cli line counter %1 --start N.")
                                               .arg(m_settings.counter));
        // The refusal's detail fills %2, the last number.
        if (refusal.sqlState == "KX002")
            throw JobError(JobExit::usage, QStringLiteral("The serial counter %1 is past its last number, %2: "
                                                          "there is no number left to give a board.")
                                               .arg(shownName(), refusal.detail));
        if (refusal.sqlState == "KX003")
            throw JobError(JobExit::usage, serialMisfitText(refusal.detail, m_settings.bytes, m_settings.format));
        throw JobError(JobExit::failed, QStringLiteral("The line's server %1 refused a serial number: %2")
                                            .arg(m_connection->serverName(), refusal.reason));
    }
}

QString LineLedger::shownName() const
{
    return QStringLiteral("'%1' of the line").arg(m_settings.counter);
}

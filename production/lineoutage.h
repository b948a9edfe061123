#pragma once

#include <QString>

#include <functional>
#include <mutex>

// What a station's loop does while its line's server is away (cannot be
// reached, went away or stops answering): the boards under way finish and
// keep their records in the spool, and a board that needs a serial number
// waits for one, trying again every few seconds, so no new board starts
// until the server is back. That the server is away is said once, and that
// it is back once, after the spool was sent: the records kept meanwhile
// reach the server before any new number is taken. Safe from every board's
// thread.
class LineOutage
{
public:
    // `notice` says a change, `ending` is whether the loop is to end, and
    // `catchUp` sends the spool (`spoolName`), returning how many records it
    // sent; it throws LineUnreachable while the server is away.
    LineOutage(std::function<void(const QString &)> notice, std::function<bool()> ending,
               std::function<int()> catchUp, QString spoolName);

    // Runs `attempt` (a take) until it does not throw LineUnreachable, with
    // the spool sent first while the server was away; throws the last
    // LineUnreachable once the loop is to end.
    quint64 retried(const std::function<quint64()> &attempt);
    // The server failed for this reason: said once, until it is back.
    void away(const QString &reason);
    // The server took the spool, `sent` records: said once, if it was away.
    void back(int sent);

private:
    bool isAway() const;
    // Rests before the next try; false when the loop is to end meanwhile.
    bool rest() const;

    std::function<void(const QString &)> m_notice;
    std::function<bool()> m_ending;
    std::function<int()> m_catchUp;
    QString m_spoolName;
    mutable std::mutex m_mutex;
    std::mutex m_catchingUp; // one board's thread sends the spool, the others wait for it
    bool m_away = false;
};

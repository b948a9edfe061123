#include "production/lineoutage.h"

#include "production/lineconnection.h"

#include <QThread>

#include <chrono>

namespace {

// How often a server that is away is tried again.
constexpr std::chrono::milliseconds retryPeriod{2000};
// How soon a wait notices the loop's end.
constexpr std::chrono::milliseconds restStep{100};

} // namespace

LineOutage::LineOutage(std::function<void(const QString &)> notice, std::function<bool()> ending,
                       std::function<int()> catchUp, QString spoolName)
    : m_notice(std::move(notice)), m_ending(std::move(ending)), m_catchUp(std::move(catchUp)),
      m_spoolName(std::move(spoolName))
{
}

quint64 LineOutage::retried(const std::function<quint64()> &attempt)
{
    // A connection that a restart of the server ended is found dead only by
    // its next statement: one failure is tried again at once, on a new one.
    for (int failures = 0;; ++failures) {
        try {
            if (!isAway())
                return attempt();
            const std::lock_guard catchingUp(m_catchingUp);
            if (!isAway())
                return attempt();
            const int sent = m_catchUp();
            const quint64 taken = attempt();
            back(sent);
            return taken;
        } catch (const LineUnreachable &error) {
            if (failures == 0)
                continue;
            away(error.message);
            if (!rest())
                throw;
        }
    }
}

void LineOutage::away(const QString &reason)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_away)
            return;
        m_away = true;
    }
    QString said = reason;
    while (said.endsWith(QLatin1Char('.')))
        said.chop(1);
    m_notice(QStringLiteral("%1. The boards under way finish and keep their records in %2; no new board starts "
                            "until the line's server is back.")
                 .arg(said, m_spoolName));
}

void LineOutage::back(int sent)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_away)
            return;
        m_away = false;
    }
    m_notice(QStringLiteral("The line's server is back: %1 kept records sent to it; the boards go on.").arg(sent));
}

bool LineOutage::isAway() const
{
    const std::lock_guard lock(m_mutex);
    return m_away;
}

bool LineOutage::rest() const
{
    for (auto rested = std::chrono::milliseconds(0); rested < retryPeriod; rested += restStep) {
        if (m_ending())
            return false;
        QThread::msleep(restStep.count());
    }
    return !m_ending();
}

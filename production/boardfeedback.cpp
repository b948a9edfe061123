#include "production/boardfeedback.h"

#include "link/progresstexts.h"

void BoardFeedback::status(const QString &text)
{
    m_lastStatus = text;
    const QString step = withoutProgressDots(text);
    if (step == m_step)
        return;
    m_step = step;
    report();
}

void BoardFeedback::notice(const QString &title, const QString &text, Icon icon)
{
    Q_UNUSED(title)
    Q_UNUSED(icon)
    status(text);
}

void BoardFeedback::progress(qint64 done, qint64 total)
{
    m_done = done;
    if (total <= 0)
        return;
    const int percent = int(100 * done / total);
    if (percent == m_percent)
        return;
    m_percent = percent;
    report();
}

void BoardFeedback::report()
{
    if (m_onStep)
        m_onStep(m_step, m_percent);
}

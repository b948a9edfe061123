/*
 * Turns a job's status texts and byte counts into reports of a step and a percentage, and calls
 * the callback only when one of the two changes. Texts that differ only in block or progress dots
 * fold into one step, while the last full text is kept for the job's result.
 */
#include "production/boardfeedback.h"

#include "base/progresstexts.h"

namespace {

// A transfer's texts that only say how far it got, as the one step they belong to.
QString stepOf(const QString &text)
{
    if (text.startsWith(ProgressTexts::verifyingBlock))
        return ProgressTexts::verifying;
    if (text.startsWith(ProgressTexts::readingBlock))
        return ProgressTexts::reading;
    const QString base = withoutProgressDots(text);
    for (const QString &progress : {ProgressTexts::programming, ProgressTexts::reading, ProgressTexts::verifying}) {
        if (base == progress)
            return base;
    }
    return text;
}

} // namespace

void BoardFeedback::status(const QString &text)
{
    m_lastStatus = text;
    const QString step = stepOf(text);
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
    // Kept even when no percentage can be formed: runBoardJob() judges from it how far the bytes
    // got.
    m_done = done;
    if (total <= 0)
        return;
    // Rounds down: 999 of 1000 bytes is 99.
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

void BoardFeedback::noteStop()
{
    // Only the first stop counts; later calls keep its step.
    if (!m_stepAtStop)
        m_stepAtStop = m_step;
}

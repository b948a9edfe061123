/*
 * Cuts down the output of a transfer: status() holds back texts that only add dots to m_shown, and
 * progress() prints percentage lines only while that folding lasts.
 */
#include "cli/progressfold.h"

#include <algorithm>

namespace {

bool onlyDots(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char('.'); });
}

} // namespace

std::optional<QString> ProgressFold::status(const QString &text)
{
    if (!m_shown.isEmpty() && text.startsWith(m_shown)
        && onlyDots(QStringView(text).sliced(m_shown.size()))) {
        // An exact repeat is dropped too, but only an added dot starts the folding.
        m_folding = m_folding || text.size() > m_shown.size();
        return std::nullopt;
    }
    m_shown = text;
    m_folding = false;
    return text;
}

std::optional<QString> ProgressFold::progress(qint64 done, qint64 total)
{
    if (total <= 0)
        return std::nullopt;
    // A count that starts again, or another whole, is the next transfer.
    if (total != m_total || done < m_done) {
        m_total = total;
        m_tenthsShown = 0;
    }
    m_done = done;
    // Rounded down to whole tenths: 350 of 1000 bytes gives 3, printed as 30%.
    const int tenths = int(std::min(done, total) * 10 / total);
    if (!m_folding || tenths <= m_tenthsShown)
        return std::nullopt;
    m_tenthsShown = tenths;
    return QStringLiteral("%1 %2%").arg(withoutProgressDots(m_shown)).arg(tenths * 10);
}

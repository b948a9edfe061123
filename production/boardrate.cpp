/*
 * Counts the boards passed in a sliding hour and scales the count to an hourly figure.
 */
#include "production/boardrate.h"

#include <algorithm>

void BoardRate::passed(double seconds)
{
    m_passed.push_back(seconds);
}

std::optional<double> BoardRate::perHour(double seconds)
{
    if (seconds < settling)
        return std::nullopt;
    // Dropped for good, so times must not run backwards between calls.
    while (!m_passed.empty() && m_passed.front() <= seconds - window)
        m_passed.pop_front();
    // 30 boards in 1800 seconds give 60.
    return double(m_passed.size()) * window / std::min(seconds, window);
}

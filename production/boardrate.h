#pragma once

#include <deque>
#include <optional>

// Passed boards per hour as a station's counter shows it: over the last hour
// the station ran, or over all of its running time while that is shorter.
// Times are the station's running seconds (a stopped station's clock stands
// still). Until the station has run for a minute the figure would be a guess
// from a board or two, and there is none.
class BoardRate
{
public:
    static constexpr double window = 3600;
    static constexpr double settling = 60;

    void passed(double seconds);
    std::optional<double> perHour(double seconds);

private:
    std::deque<double> m_passed; // within the last hour, oldest first
};

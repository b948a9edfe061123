/*
 * Waits towards a fixed deadline, asking again for the remainder whenever a wait ends early; zero
 * or negative seconds return at once.
 */
#include "about/delay.h"

void Delay(double seconds, Clock &clock)
{
    const double until = clock.seconds() + seconds;
    for (double left = seconds; left > 0; left = until - clock.seconds())
        clock.waitForEvents(left);
}

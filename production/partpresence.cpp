/*
 * Probes for a part by sending one character and waiting for bytes to arrive, until a deadline or
 * a stop.
 */
#include "production/partpresence.h"

#include "protocol/seriallink.h"
#include "runtime/systemclock.h"

bool partAnswers(SerialLink &link, double seconds, const std::function<bool()> &stopped)
{
    Clock &clock = systemClock();
    // Bytes left from earlier would count as an answer.
    link.ClearBuffer();
    link.write(QStringLiteral("U"));
    const double deadline = clock.seconds() + seconds;
    bool answered = false;
    // Arrived bytes are checked before the stop and the deadline.
    while (!(answered = link.port().bytesWaiting() > 0) && !stopped()) {
        const double left = deadline - clock.seconds();
        if (left <= 0)
            break;
        clock.waitForEvents(left);
    }
    link.ClearBuffer();
    return answered;
}

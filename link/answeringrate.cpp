#include "link/answeringrate.h"

#include "link/initdevice.h"
#include "link/seriallink.h"

std::optional<int> findAnsweringRate(SerialLink &link, Feedback &feedback, const QList<int> &rates)
{
    for (const int baud : rates) {
        link.port().applyLineSettings(ispLineSettingsAt(baud));
        // An answer at the rate tried before is no answer at this one.
        link.ClearBuffer();
        if (lockBaudRate(link, feedback))
            return baud;
    }
    return std::nullopt;
}

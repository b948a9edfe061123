#include "protocol/answeringrate.h"

#include "protocol/initdevice.h"
#include "protocol/seriallink.h"
#include "transport/lineport.h"

std::optional<int> findAnsweringRate(SerialLink &link, LinePort &port, Feedback &feedback,
                                     const QList<int> &rates)
{
    for (const int baud : rates) {
        port.applyLineSettings(ispLineSettingsAt(baud));
        // An answer at the rate tried before is no answer at this one.
        link.ClearBuffer();
        if (lockBaudRate(link, feedback))
            return baud;
    }
    return std::nullopt;
}

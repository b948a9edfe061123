/*
 * Tests each port against those before it: for three ports the pairs run 0-1, 0-2, 1-2, and the
 * first match wins.
 */
#include "production/shareddevice.h"

#include "transport/portdiagnosis.h"

std::optional<SharedDevice> firstSharedDevice(const QStringList &ports)
{
    for (qsizetype second = 1; second < ports.size(); ++second) {
        for (qsizetype first = 0; first < second; ++first) {
            if (isSameDevice(ports.at(first), ports.at(second)))
                return SharedDevice{first, second};
        }
    }
    return std::nullopt;
}

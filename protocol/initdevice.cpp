#include "protocol/initdevice.h"

#include "base/devicetext.h"
#include "base/feedback.h"
#include "base/hexformat.h"
#include "base/kelvraerror.h"
#include "protocol/seriallink.h"

bool lockBaudRate(SerialLink &link, Feedback &feedback)
{
    constexpr int baudLockTries = 3;
    QString answer;
    for (int attempt = 0; attempt < baudLockTries; ++attempt) {
        link.write(QStringLiteral("U"));
        answer = link.ReadPort(1);
        if (answer.isEmpty()) {
            // A silent part is not asked again.
            feedback.status(QStringLiteral("Comm Timeout. No Response from Part."));
            return false;
        }
        if (answer == QLatin1String("U"))
            return true;
    }
    feedback.status(QStringLiteral("Invalid Response to 'U'.-->") + escapedDeviceText(answer));
    return false;
}

namespace {

bool sendTiming(SerialLink &link, Feedback &feedback, quint8 fosc)
{
    feedback.status(QStringLiteral("Sending Timing Parameters..."));
    letEventsRun();
    const QString record = buildRecord(0x02, 0, {fosc});
    link.write(record);
    const QString echo = link.ReadPort(int(record.size()));
    if (echo.isEmpty()) {
        feedback.status(QStringLiteral("Comm Timeout. No Echo from Part."));
        return false;
    }
    if (echo != record) {
        feedback.status(QStringLiteral("Invalid Echo(1)->") + escapedDeviceText(echo));
        return false;
    }
    if (link.ReadPort(1) != QLatin1String(".")) {
        feedback.status(QStringLiteral("Timing Command Failed."));
        return false;
    }
    feedback.status(QStringLiteral("Timing Parameters OK."));
    letEventsRun();
    link.ReadPort(0); // the line end; dropped, and its absence is no failure
    return true;
}

} // namespace

bool InitDevice(SerialLink &link, Feedback &feedback, const Oscillator &oscillator)
{
    try {
        if (oscillator.text.isEmpty()) {
            feedback.status(QStringLiteral("ERROR: Osc is Not Set!"));
            feedback.oscillatorNeeded();
            return false;
        }
        if (!link.port().isOpen()) {
            feedback.status(QStringLiteral("ERROR: Comm Port not Available!"));
            return false;
        }
        // The part may still be talking: the rest of a display block that an
        // earlier operation gave up, from a part that missed its "X". A "U"
        // sent into that is answered by the wrong characters.
        link.letLineGoQuiet();
        link.ClearBuffer();
        feedback.status(QStringLiteral("Initializing Device..."));
        return lockBaudRate(link, feedback) && sendTiming(link, feedback, oscillator.fosc);
    } catch (const KelvraError &error) {
        feedback.status(error.message());
        return false;
    }
}

#include "operations/protectionwrite.h"

#include "base/feedback.h"
#include "base/hexformat.h"
#include "base/kelvraerror.h"
#include "protocol/hexio.h"
#include "protocol/seriallink.h"
#include "runtime/systemclock.h"

#include <QList>

#include <algorithm>

namespace {

// Erasing and programming the protection can keep the boot loader busy.
constexpr int protectionTimeOut = 120;

// The erase and the two programming commands after it go together: stopped
// between them, the part would keep neither the old settings nor the new.
constexpr int stepsThatGoTogether = 3;

// One command of record type 03 with its two outcomes on the status line.
struct WriteStep
{
    int ff;
    int ss;
    int dd;
    QString failure;
    QString success;
};

const QString stepDone = QStringLiteral("OK");

// Sends one step and shows its outcome; returns the link's answer, stepDone
// when the part did it.
QString run(DeviceContext &context, const WriteStep &step)
{
    QString rr;
    const QString answer = HEXIO(context.link, 0x03, step.ff, step.ss, step.dd, rr);
    context.feedback.status(answer == stepDone ? step.success : step.failure);
    return answer;
}

// Whether the user asked to stop, seen before a command goes out: a command
// once sent is carried out by the part, whether its answer is awaited or not.
bool stopRequested(DeviceContext &context)
{
    letEventsRun(); // a request on its way is taken now
    return context.link.AbortRequest;
}

QList<WriteStep> writeSteps(const ProtectionSettings &settings, int statusByte, int vector)
{
    QList<WriteStep> steps = {
        {0x04, -1, -1, QStringLiteral("Status/Boot Vector Erase Failed."),
         QStringLiteral("Vector/Status Erased OK.")},
        {0x06, 0x00, statusByte, QStringLiteral("Status Byte Program Failed."),
         QStringLiteral("Status Programmed OK.")},
        {0x06, 0x01, vector, QStringLiteral("Boot Vector Program Failed."),
         QStringLiteral("Boot Vector Programmed OK.")},
    };
    // Security bits are only ever programmed; a clear box sends nothing.
    for (int bit = 1; bit <= 3; ++bit) {
        if (settings.bits[std::size_t(bit - 1)])
            steps.append({0x05, bit - 1, -1,
                          QStringLiteral("Security Bit %1 Programming Failed.").arg(bit),
                          QStringLiteral("Security Bit %1 Programmed OK.").arg(bit)});
    }
    return steps;
}

} // namespace

QString checkedByteText(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("00");
    const bool onlyHexDigits =
        std::all_of(text.begin(), text.end(), [](QChar c) { return hexDigitValue(c) >= 0; });
    const int value = leadingHexValue(text);
    if (!onlyHexDigits || value > 0xFF)
        return QStringLiteral("FF");
    return Dec2Hex(value);
}

OperationResult writeProtection(DeviceContext &context, const ProtectionSettings &settings,
                                QString *lostReason)
{
    return runDeviceOperation(context, ErrorText::Bare, [&] {
        // A value too large for its record would only be refused after the
        // erase, leaving the part without status byte and boot vector.
        const int statusByte = leadingHexValue(settings.statusByte);
        const int vector = leadingHexValue(settings.vector);
        if (statusByte > 0xFF || vector > 0xFF)
            throw KelvraError(QStringLiteral("Overflow"));

        const QString question = QStringLiteral("The Status Byte will be ERASED and Programmed to ")
            + settings.statusByte + QStringLiteral("h\r\nIs this Value Correct?");
        if (!context.feedback.confirm(QStringLiteral("Status Byte Change Confirmation"), question))
            return false;

        // A request to stop that came before the erase is taken while the
        // part still holds its old settings.
        if (stopRequested(context))
            return false;
        context.feedback.status(QStringLiteral("Erasing Status/Boot Vector. Please Wait..."));
        context.link.CommTimeOut = protectionTimeOut;
        const QList<WriteStep> steps = writeSteps(settings, statusByte, vector);
        {
            const AbortHold hold(context.link, protectionFinishingText);
            for (const WriteStep &step : steps.first(stepsThatGoTogether)) {
                const QString answer = run(context, step);
                if (answer == stepDone)
                    continue;
                // A port that was lost has closed itself; its reason is the answer.
                if (lostReason && !context.link.port().isOpen())
                    *lostReason = answer;
                return false;
            }
        }
        for (const WriteStep &step : steps.sliced(stepsThatGoTogether)) {
            if (stopRequested(context) || run(context, step) != stepDone)
                return false;
        }
        return true;
    });
}

#include "operations/blankcheck.h"

#include "base/devicetext.h"
#include "base/feedback.h"
#include "operations/displayblocks.h"
#include "protocol/seriallink.h"
#include "runtime/systemclock.h"

namespace {

// The part checks up to 64 KB before it answers.
constexpr int answerTimeOut = 10;

} // namespace

BlankCheckResult blankCheck(DeviceContext &context, const AddressRange &range)
{
    bool blank = false;
    const OperationResult result = runDeviceOperation(context, ErrorText::Prefixed, [&] {
        const QString record = rangeRecord(range.start, range.end, RangeFunction::BlankCheck);
        context.feedback.status(QStringLiteral("Sending Blank Request to Micro.   Please Wait..."));
        letEventsRun();
        context.link.write(record + QLatin1Char('\r'));
        if (!awaitAnyEcho(context.link, int(record.size()))) {
            context.feedback.status(QStringLiteral("Timeout Receiving Echo"));
            return false;
        }

        context.link.CommTimeOut = answerTimeOut;
        const QString answer = context.link.ReadPort(0);
        if (answer.isEmpty()) {
            context.feedback.status(
                QStringLiteral("Timeout: No Blank Check Answer from Part within %1 Seconds.")
                    .arg(answerTimeOut));
            return false;
        }
        blank = answer.startsWith(QLatin1Char('.'));
        context.feedback.status(blank ? QStringLiteral("The Selected Range is Blank.")
                                      : QStringLiteral("Part Not Erased at ")
                                          + escapedDeviceText(answer.left(4))
                                          + QStringLiteral("h"));
        return true;
    });
    if (result != OperationResult::Succeeded)
        return BlankCheckResult::Failed;
    return blank ? BlankCheckResult::Blank : BlankCheckResult::NotBlank;
}

#include "operations/deviceoperation.h"

#include "base/feedback.h"
#include "base/kelvraerror.h"
#include "protocol/initdevice.h"
#include "protocol/seriallink.h"

namespace {

// Runs the ending even when the work is left by an exception.
struct OperationEnding
{
    DeviceContext &context;
    ~OperationEnding() { endDeviceOperation(context); }
};

} // namespace

void endDeviceOperation(DeviceContext &context)
{
    context.link.CommTimeOut = 1;
    // An interruption ends the operation it came in; the next one starts afresh.
    context.link.AbortRequest = false;
    try {
        context.link.ClearBuffer();
    } catch (const KelvraError &) {
        // The port is already gone; the failure has been reported.
    }
    context.feedback.setCommandsEnabled(true);
}

OperationResult runDeviceOperation(DeviceContext &context, ErrorText errorText,
                                   const std::function<bool()> &work)
{
    context.feedback.setCommandsEnabled(false);
    OperationEnding ending{context};
    if (!InitDevice(context.link, context.feedback, context.oscillator))
        return OperationResult::InitFailed;
    context.feedback.status(QStringLiteral("Init OK"));
    try {
        return work() ? OperationResult::Succeeded : OperationResult::Failed;
    } catch (const KelvraError &error) {
        context.feedback.status(
            (errorText == ErrorText::Prefixed ? QStringLiteral("ERROR:") : QString())
            + error.message());
        return OperationResult::Failed;
    }
}

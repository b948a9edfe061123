#pragma once

#include "base/oscillator.h"

#include <functional>

class Feedback;
class SerialLink;

// What every device operation works with: the link, whoever reports, and the
// oscillator setting that InitDevice sends.
struct DeviceContext
{
    SerialLink &link;
    Feedback &feedback;
    Oscillator oscillator;
};

enum class OperationResult { InitFailed, Failed, Succeeded };

// How the operation's error handler writes a run-time failure.
enum class ErrorText {
    Prefixed, // "ERROR:" followed by the description
    Bare      // the description alone
};

// The frame of every device operation: DisableCmds, InitDevice, "Init OK",
// the work, and on every way out CommTimeOut back to 1, AbortRequest
// cleared, ClearBuffer and EnableCmds. A KelvraError thrown by the work is written to the status line.
// work returns true when it succeeded; it writes its own result messages.
OperationResult runDeviceOperation(DeviceContext &context, ErrorText errorText,
                                   const std::function<bool()> &work);

// The ending on its own, for a run that stops before it reaches the part:
// CommTimeOut back to 1, AbortRequest cleared, ClearBuffer (a lost port is
// ignored), EnableCmds.
void endDeviceOperation(DeviceContext &context);

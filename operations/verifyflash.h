#pragma once

#include "base/databuffer.h"
#include "operations/deviceoperation.h"

// "&Verify Part": reads range from the part as the read does and compares it
// with buffer, stopping at the first difference with "Failed at: ..." and an
// "X" to the part, which ends its display transfer. The buffer is not changed.
OperationResult verifyFlash(DeviceContext &context, const DataBuffer &buffer,
                            const AddressRange &range);

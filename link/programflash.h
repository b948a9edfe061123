#pragma once

#include "image/databuffer.h"
#include "link/deviceoperation.h"

// "&Program Part": writes buffer's bytes over range into the part's flash in
// records of up to 16 bytes, each confirmed before the next is sent. No record
// is retried; a failure leaves the records before it programmed. Beeps after
// a complete run and after a failed initialisation, not after a failure in
// the programming loop.
OperationResult programFlash(DeviceContext &context, const DataBuffer &buffer,
                             const AddressRange &range);

#pragma once

#include "base/databuffer.h"
#include "operations/deviceoperation.h"

// "&Read Part": reads range from the part into buffer at the same addresses,
// in 1 KB display blocks. A run that fails half-way keeps the bytes read so
// far; the buffer's other addresses are never touched. The caller redraws its
// view when the result is Succeeded.
OperationResult readFlash(DeviceContext &context, DataBuffer &buffer, const AddressRange &range);

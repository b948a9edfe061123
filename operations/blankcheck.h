#pragma once

#include "base/databuffer.h"
#include "operations/deviceoperation.h"

enum class BlankCheckResult { Blank, NotBlank, Failed };

// "&Blank Check": asks the part whether range is erased; the part checks it
// itself and answers "." or the address of the first byte that is not. The
// range goes out as it is (only the low 16 bits of each end), also with its
// start above its end: the part decides. The status line carries the verdict.
BlankCheckResult blankCheck(DeviceContext &context, const AddressRange &range);

#pragma once

#include "base/databuffer.h"
#include "operations/deviceoperation.h"

// Whether a record whose bytes are all FFh is sent. Programming only clears
// bits, so on an erased part such a record changes nothing and may be left
// out; on a part that is not erased, leaving it out leaves the old bytes.
enum class ErasedRecords { Send, Skip };

// Whether the record of count bytes at address is all FFh: one that
// ErasedRecords::Skip leaves out.
bool isErasedRecord(const DataBuffer &buffer, int address, int count);

// "&Program Part": writes buffer's bytes over range into the part's flash in
// records of up to 16 bytes, each confirmed before the next is sent. No record
// is retried; a failure leaves the records before it programmed. Beeps after
// a complete run and after a failed initialisation, not after a failure in
// the programming loop.
OperationResult programFlash(DeviceContext &context, const DataBuffer &buffer,
                             const AddressRange &range,
                             ErasedRecords erasedRecords = ErasedRecords::Send);

#pragma once

#include "base/databuffer.h"

class Feedback;

// A bulk transfer works on a range that lies within 0000h to FFFFh with its
// start at or below its end (a file of address records only leaves the boxes
// the other way round). Otherwise this puts "Nothing to <operation>: ..." on
// the status line and returns false, before anything is sent to the part.
bool acceptTransferRange(Feedback &feedback, const AddressRange &range, const QString &operation);

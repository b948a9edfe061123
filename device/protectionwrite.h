#pragma once

#include "device/partinfo.h"

// What txtStByte and txtVector keep when they lose the focus: exactly two
// upper-case hex digits; an empty box gives "00", a text that is no hex
// number or is above FFh gives "FF".
QString checkedByteText(const QString &text);

// What a request to stop waits for while the status byte and boot vector are
// erased and programmed again.
inline const QString protectionFinishingText =
    QStringLiteral("Finishing the status byte and boot vector; they must not be left erased.");

// Write: after the user confirms the status byte, erases the status byte and
// boot vector, programs both from the boxes, then programs each ticked
// security bit. Every command waits up to two minutes for the part.
// A No to the question sends nothing and counts as Failed. AbortRequest
// stops the write before the erase or before a security bit, but never
// between the erase and the programming of the boot vector.
OperationResult writeProtection(DeviceContext &context, const ProtectionSettings &settings);

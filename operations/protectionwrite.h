#pragma once

#include "operations/partinfo.h"

// What txtStByte and txtVector keep when they lose the focus: exactly two
// upper-case hex digits; an empty box gives "00", a text that is no hex
// number or is above FFh gives "FF".
QString checkedByteText(const QString &text);

// What a request to stop waits for while the status byte and boot vector are
// erased and programmed again.
inline const QString protectionFinishingText =
    QStringLiteral("Finishing the status byte and boot vector; they must not be left erased.");

// What follows the failure of a port lost between the erase and the
// programming of the boot vector: what the part may be left with, and the way
// back, where `writeAgain` says how to write them again ("run protect --write
// again").
inline QString protectionLostText(const QString &writeAgain)
{
    return QStringLiteral("The part may be left with its status byte and boot vector erased: keep it "
                          "powered, and once its port answers again %1 before the part is reset.")
        .arg(writeAgain);
}

// Write: after the user confirms the status byte, erases the status byte and
// boot vector, programs both from the boxes, then programs each ticked
// security bit. Every command waits up to two minutes for the part.
// A No to the question sends nothing and counts as Failed. AbortRequest
// stops the write before the erase or before a security bit, but never
// between the erase and the programming of the boot vector. A port lost
// there puts its failure in lostReason, when given.
OperationResult writeProtection(DeviceContext &context, const ProtectionSettings &settings,
                                QString *lostReason = nullptr);

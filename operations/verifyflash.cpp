/*
 * Compares the part's flash with the buffer through the same block transfer that reading uses, but
 * with a callback that checks each byte instead of storing it. The callback's false ends the
 * transfer and becomes the result of the operation.
 */
#include "operations/verifyflash.h"

#include "base/devicetext.h"
#include "base/feedback.h"
#include "base/hexformat.h"
#include "base/progresstexts.h"
#include "operations/displayblocks.h"
#include "operations/transferrange.h"

OperationResult verifyFlash(DeviceContext &context, const DataBuffer &buffer,
                            const AddressRange &range)
{
    if (!acceptTransferRange(context.feedback, range, QStringLiteral("Verify")))
        return OperationResult::Failed;
    const DisplayTexts texts{ProgressTexts::verifyingBlock, ProgressTexts::verifying,
                             QStringLiteral("Timeout Verifying Flash")};
    return runDeviceOperation(context, ErrorText::Prefixed, [&] {
        const bool equal = readDisplayBlocks(
            context, range, texts, [&](int address, const QString &digits) {
                if (buffer[address] == leadingHexValue(digits))
                    return true;
                // The part's digits are shown as received, the buffer's byte as hex: Failed at:
                // 0120h   Buffer=3Fh   FLASH=FFh.
                context.feedback.status(QStringLiteral("Failed at: ") + Dec4Hex(address)
                                        + QStringLiteral("h   Buffer=") + Dec2Hex(buffer[address])
                                        + QStringLiteral("h   FLASH=")
                                        + escapedDeviceText(digits) + QStringLiteral("h"));
                return false; // the transfer sends its "X"
            });
        // After a mismatch the status line already holds its message, so nothing may be written
        // over it here.
        if (!equal)
            return false;
        context.feedback.status(QStringLiteral("Flash Verified OK."));
        context.feedback.beep();
        return true;
    });
}

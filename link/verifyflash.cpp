/*
 * Compares the flash with the buffer while the blocks are still arriving: readDisplayBlocks hands
 * addresses and their digits to a callback, whose false ends the transfer. The range is checked
 * first, so a refused one never reaches runDeviceOperation.
 */
#include "link/verifyflash.h"

#include "link/devicetext.h"
#include "link/displayblocks.h"
#include "link/feedback.h"
#include "link/hexformat.h"
#include "link/progresstexts.h"
#include "link/transferrange.h"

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
                // The device side is shown as received, not as the parsed number: 35h in the
                // buffer against "75" at 0120h gives "Failed at: 0120h   Buffer=35h   FLASH=75h".
                context.feedback.status(QStringLiteral("Failed at: ") + Dec4Hex(address)
                                        + QStringLiteral("h   Buffer=") + Dec2Hex(buffer[address])
                                        + QStringLiteral("h   FLASH=")
                                        + escapedDeviceText(digits) + QStringLiteral("h"));
                return false; // the transfer sends its "X"
            });
        // A mismatch is already on the status line, so no success text may replace it.
        if (!equal)
            return false;
        context.feedback.status(QStringLiteral("Flash Verified OK."));
        context.feedback.beep();
        return true;
    });
}

/*
 * Fills the buffer from the part's flash: the range is checked first, then readDisplayBlocks hands
 * each address with its digits to a callback that converts and stores them. The success text and
 * the beep come only after the whole range.
 */
#include "operations/readflash.h"

#include "base/devicetext.h"
#include "base/feedback.h"
#include "base/hexformat.h"
#include "base/kelvraerror.h"
#include "base/progresstexts.h"
#include "operations/displayblocks.h"
#include "operations/transferrange.h"

namespace {

// Two hex digits of either case; anything else fails the run.
quint8 byteFromDigits(const QString &digits, int address)
{
    // Needs at least two characters in digits; 3F gives 3 * 16 + 15 = 63.
    const int high = hexDigitValue(digits.at(0));
    const int low = hexDigitValue(digits.at(1));
    if (high < 0 || low < 0)
        throw KelvraError(QStringLiteral("Invalid Hex Digits '%1' from Part at %2h")
                              .arg(escapedDeviceText(digits), Dec4Hex(address)));
    return quint8(high * 16 + low);
}

} // namespace

OperationResult readFlash(DeviceContext &context, DataBuffer &buffer, const AddressRange &range)
{
    if (!acceptTransferRange(context.feedback, range, QStringLiteral("Read")))
        return OperationResult::Failed;
    const DisplayTexts texts{ProgressTexts::readingBlock, ProgressTexts::reading,
                             QStringLiteral("Timeout Reading Flash")};
    return runDeviceOperation(context, ErrorText::Prefixed, [&] {
        const auto store = [&](int address, const QString &digits) {
            // The conversion throws before the assignment, so an address with bad digits keeps its
            // old byte.
            buffer[address] = byteFromDigits(digits, address);
            return true;
        };
        const bool complete = readDisplayBlocks(context, range, texts, store);
        if (!complete)
            return false;
        context.feedback.status(QStringLiteral("Flash Read OK."));
        context.feedback.beep();
        return true;
    });
}

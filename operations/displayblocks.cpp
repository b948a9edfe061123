#include "operations/displayblocks.h"

#include "base/devicetext.h"
#include "base/feedback.h"
#include "base/hexformat.h"
#include "base/kelvraerror.h"
#include "protocol/seriallink.h"
#include "runtime/systemclock.h"

#include <algorithm>

namespace {

constexpr int blockSize = 0x400;
constexpr int bytesPerLine = 16;
// "AAAA=" + 32 hex digits + the line end.
constexpr int lineLength = 39;
constexpr int firstDigit = 5;

// Sends the display record for first..last and waits for its echo, which is
// only tested for having arrived.
bool requestBlock(DeviceContext &context, int first, int last)
{
    const QString record = rangeRecord(first, last, RangeFunction::Display);
    letEventsRun();
    context.link.write(record + QLatin1Char('\r'));
    // The display answer begins with a line end after the echo.
    if (awaitAnyEcho(context.link, int(record.size()) + 2))
        return true;
    context.feedback.status(QStringLiteral("Timeout Receiving Echo."));
    return false;
}

// Ends a display transfer that did not run to its end (a bad or missing
// line, a lost echo, an interruption, a byte that stopped it). "X" makes the
// part drop the lines it has not begun; the line it is in, or a whole block
// from a part that missed the "X", is let go before the operation ends, so
// that none of it meets the next command.
void abandonTransfer(SerialLink &link)
{
    if (!link.port().isOpen())
        return; // a lost port has nothing more to say
    link.write(QStringLiteral("X"));
    link.letLineGoQuiet();
}

bool readBlocks(DeviceContext &context, const AddressRange &range, const DisplayTexts &texts,
                const DisplayByteHandler &handleByte)
{
    const qint64 total = qint64(range.end) - range.start + 1;
    context.feedback.progress(0, total);
    for (int block = range.start; block <= range.end; block += blockSize) {
        context.feedback.status(texts.blockStatus + QString::number(block, 16).toUpper()
                                + QStringLiteral("h   Please Wait..."));
        // A block that would run past FFFFh is asked for up to FFFFh only, and
        // the part answers it with the lines up to there.
        const int blockEnd = std::min(block + blockSize - 1, DataBuffer::highestAddress);
        if (!requestBlock(context, block, blockEnd))
            return false;

        int address = block;
        const int lines = (blockEnd - block + bytesPerLine) / bytesPerLine;
        for (int line = 1; line <= lines; ++line) {
            context.feedback.status(texts.lineStatus + QString(line / 16, QLatin1Char('.')));
            const QString text = context.link.ReadPort(lineLength);
            if (text.isEmpty()) {
                context.feedback.status(texts.lineTimeOut);
                return false;
            }
            if (text.at(firstDigit - 1) != QLatin1Char('=')) {
                context.feedback.status(QStringLiteral("Error Reading Flash.")
                                        + escapedDeviceText(text));
                return false;
            }
            // Bytes are placed by counting; the line's own address is not read.
            for (int k = 0; k < bytesPerLine; ++k, ++address) {
                if (address <= range.end
                    && !handleByte(address, text.mid(firstDigit + 2 * k, 2)))
                    return false;
            }
            context.feedback.progress(std::min(address, range.end + 1) - range.start, total);
        }
    }
    return true;
}

} // namespace

QString rangeRecord(int first, int last, RangeFunction function)
{
    return buildRecord(0x04, 0, {(first >> 8) & 0xFF, first & 0xFF, (last >> 8) & 0xFF,
                                 last & 0xFF, int(function)});
}

bool awaitAnyEcho(SerialLink &link, int length)
{
    constexpr int tries = 3;
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (!link.ReadPort(length).isEmpty())
            return true;
    }
    return false;
}

bool readDisplayBlocks(DeviceContext &context, const AddressRange &range,
                       const DisplayTexts &texts, const DisplayByteHandler &handleByte)
{
    bool complete = false;
    try {
        complete = readBlocks(context, range, texts, handleByte);
    } catch (const KelvraError &) {
        try {
            abandonTransfer(context.link);
        } catch (const KelvraError &) {
            // The failure that stopped the transfer is the one to report.
        }
        throw;
    }
    if (!complete)
        abandonTransfer(context.link);
    return complete;
}

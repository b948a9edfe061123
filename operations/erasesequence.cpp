#include "operations/erasesequence.h"

#include "base/feedback.h"
#include "operations/eraseblocks.h"
#include "operations/erasetime.h"
#include "protocol/hexio.h"
#include "protocol/seriallink.h"

#include <cmath>

namespace {

float blockEstimate(const DeviceContext &context, const EraseBlock &block)
{
    return CalcEraseTime(qint16(context.oscillator.fosc), block.size);
}

// The estimate is shown in whole seconds, taken to the nearest one, the same
// rounding that gives each block its time-out.
QString estimateText(double totalSeconds)
{
    return QStringLiteral("This Erase Operation may take up to %1 Seconds.")
        .arg(std::lround(totalSeconds));
}

bool eraseMarkedBlocks(DeviceContext &context, EraseBlockView &view)
{
    SerialLink &link = context.link;
    Feedback &feedback = context.feedback;
    for (const EraseBlock &block : eraseBlocks()) {
        if (!view.isMarked(block.number))
            continue;
        view.startBlinking(block.number);
        // A slow oscillator keeps the boot loader busy for minutes: wait as
        // long as this block may take before calling the part silent.
        link.CommTimeOut = int(std::lround(blockEstimate(context, block)));
        feedback.status(QStringLiteral("Erasing Block %1.").arg(block.number));
        QString rr;
        const QString answer = HEXIO(link, 0x03, 0x01, block.code, -1, rr);
        view.stopBlinking();
        if (answer != QLatin1String("OK")) {
            feedback.status(QStringLiteral("Block %1 Erase Failed.").arg(block.number));
            return false;
        }
        view.showErased(block.number);
        feedback.status(QStringLiteral("Block %1 Erased.").arg(block.number));
    }
    feedback.status(QStringLiteral("The Selected Blocks have been Erased."));
    return true;
}

} // namespace

OperationResult runEraseSequence(DeviceContext &context, EraseBlockView &view)
{
    double total = 0;
    for (const EraseBlock &block : eraseBlocks()) {
        if (view.isMarked(block.number))
            total += blockEstimate(context, block);
    }

    OperationResult result = OperationResult::Failed;
    if (total == 0) {
        context.feedback.notice(generalNoticeTitle, QStringLiteral("There are no Blocks to Erase!"),
                                Feedback::Icon::Information);
        endDeviceOperation(context);
    } else {
        result = runDeviceOperation(context, ErrorText::Bare, [&] {
            context.feedback.notice(generalNoticeTitle, estimateText(total),
                                    Feedback::Icon::Information);
            return eraseMarkedBlocks(context, view);
        });
    }
    view.closeWindow();
    return result;
}

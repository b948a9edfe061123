/*
 * Checks a range before a transfer and puts the reason for a refusal on the status line.
 */
#include "operations/transferrange.h"

#include "base/feedback.h"
#include "base/hexformat.h"

namespace {

QString addressText(int address)
{
    return Dec4Hex(address) + QLatin1Char('h');
}

} // namespace

bool acceptTransferRange(Feedback &feedback, const AddressRange &range, const QString &operation)
{
    QString problem;
    // The limits are tested before the order; a start equal to the end passes as a one-byte range.
    if (range.start < 0 || range.end > DataBuffer::highestAddress)
        problem = QStringLiteral("the Range must lie between 0000h and FFFFh.");
    else if (range.start > range.end)
        problem = QStringLiteral("Start %1 is above End %2.")
                      .arg(addressText(range.start), addressText(range.end));
    if (problem.isEmpty())
        return true;
    feedback.status(QStringLiteral("Nothing to %1: %2").arg(operation, problem));
    return false;
}

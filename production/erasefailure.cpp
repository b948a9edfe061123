/*
 * Turns the status of a failed block erase into a missing-board reason when the part no longer
 * answers a presence probe.
 */
#include "production/erasefailure.h"

#include "base/kelvraerror.h"
#include "production/partpresence.h"

#include <QRegularExpression>

QString eraseFailure(SerialLink &link, const QString &status)
{
    static const QRegularExpression failedBlock(QStringLiteral(R"(^Block (\d) Erase Failed\.$)"));
    const QRegularExpressionMatch match = failedBlock.match(status);
    if (!match.hasMatch())
        return status;
    try {
        // The stop question is answered no throughout, so no stop request reaches this probe.
        if (partAnswers(link, presencePeriodSeconds, [] { return false; }))
            return status;
    } catch (const KelvraError &) {
        // The port went with the board: no answer either.
    }
    return QStringLiteral("No answer during the erase of block %1; was the board taken off?")
        .arg(match.captured(1));
}

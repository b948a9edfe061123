/*
 * Settles a failed board's number; a JobError while giving it back ends here as a spent number,
 * not an exception.
 */
#include "production/serialledger.h"

#include "production/joberror.h"

bool SerialLedger::settleFailed(quint64 number, bool bytesSent, QString &reason)
{
    if (!m_reuseFailed || bytesSent)
        return true;
    try {
        giveBack(number);
        return false;
    } catch (const JobError &error) {
        reason += QStringLiteral(" (%1; the serial number is spent)").arg(error.message);
        return true;
    }
}

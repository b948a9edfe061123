/*
 * Reports a lost record on stderr and updates the record's result only if the exit status changes.
 */
#include "cli/joblog.h"

#include "production/jobrecord.h"

#include <QTextStream>

int sayLostRecord(JobRecord &record, int logged, const QString &lost)
{
    if (lost.isEmpty())
        return logged;
    QTextStream(stderr) << lost << '\n';
    if (logged != record.exitStatus)
        record.result = lost;
    record.exitStatus = logged;
    return logged;
}

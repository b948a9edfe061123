/*
 * Records a finished job, prints any loss and passes on the status that appendJobRecord returns.
 */
#include "cli/joblog.h"

#include "production/productionlog.h"

#include <QTextStream>

int logJob(const ProductionLog &log, const JobRecord &record)
{
    QString lost;
    const int status = appendJobRecord(log, record, lost);
    if (!lost.isEmpty())
        QTextStream(stderr) << lost << '\n';
    return status;
}

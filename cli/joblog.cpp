#include "cli/joblog.h"

#include "production/jobrecord.h"
#include "production/productionlog.h"

#include <QTextStream>

int finishJob(JobRecord &record, int status, const ProductionLog *log)
{
    record.finish(status);
    if (!log)
        return status;
    QString lost;
    const int logged = appendJobRecord(*log, record, lost);
    if (lost.isEmpty())
        return logged;
    QTextStream(stderr) << lost << '\n';
    if (logged != status)
        record.result = lost;
    record.exitStatus = logged;
    return logged;
}

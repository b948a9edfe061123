#include "cli/joblog.h"

#include "production/jobrecord.h"
#include "production/jobboard.h"

#include <QTextStream>

int finishJob(JobRecord &record, int status, const ProductionLog *log)
{
    QString lost;
    const int logged = finishBoardJob(record, status, log, nullptr, lost);
    if (lost.isEmpty())
        return logged;
    QTextStream(stderr) << lost << '\n';
    if (logged != status)
        record.result = lost;
    record.exitStatus = logged;
    return logged;
}

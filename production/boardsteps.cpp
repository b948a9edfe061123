/*
 * Runs a board's job, closes its record and then writes it to the log and the line, where present.
 * The returned status is the worst of the three.
 */
#include "production/boardsteps.h"

#include "production/jobrecord.h"
#include "production/linerecords.h"
#include "production/productionlog.h"

#include <algorithm>

int runBoardSteps(JobRecord &record, const BoardJobSteps &steps, const ProductionLog *log,
                  const LineRecords *lineRecords, QString &lost)
{
    // The second stage may still change the status, so the record is finished after it.
    int status = steps.beforeLog(steps.work());
    record.finish(status);
    if (!record.boardReached)
        return status;
    const auto keep = [&](int written, const QString &reason) {
        // A failed write raises the status but never lowers the job's own, and does not keep the
        // other record from being written.
        status = std::max(status, written);
        if (!reason.isEmpty())
            lost = lost.isEmpty() ? reason : lost + QStringLiteral("; ") + reason;
    };
    if (log) {
        QString reason;
        keep(appendJobRecord(*log, record, reason), reason);
    }
    if (lineRecords) {
        QString reason;
        keep(addLineRecord(*lineRecords, record, reason), reason);
    }
    return status;
}

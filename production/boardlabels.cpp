/*
 * Checks the operator's labels against the number of boards and joins them to the boards' own
 * names. The check returns the first problem it meets, the count before the labels themselves; the
 * naming does not repeat it.
 */
#include "production/boardlabels.h"

#include "production/productionrunner.h"

QString labelsRefusal(const QStringList &labels, int boards)
{
    if (labels.size() != boards)
        return QStringLiteral("%1 labels for %2 ports; give one label per port").arg(labels.size()).arg(boards);
    for (const QString &label : labels) {
        if (label.isEmpty())
            return QStringLiteral("an empty label between two commas");
        // The boards are told apart by them.
        if (labels.count(label) > 1)
            return QStringLiteral("'%1' is given twice").arg(label);
    }
    return {};
}

QStringList labelledBoardNames(const ProductionJob &job)
{
    QStringList names = boardNamesOf(job);
    // Stops at the shorter list, so a job without labels keeps every name as it was.
    for (qsizetype board = 0; board < job.labels.size() && board < names.size(); ++board)
        names[board] = QStringLiteral("%1 (%2)").arg(job.labels.at(board), names.at(board));
    return names;
}

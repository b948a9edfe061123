/*
 * Reduces the boards' results to one exit status and one text table. The table takes two passes
 * over the rows: the first finds the column widths, the second writes each line with them.
 */
#include "production/boardsummary.h"

#include "production/jobexit.h"

#include <algorithm>

int worstStatus(const QList<BoardResult> &results)
{
    int worst = JobExit::ok;
    for (const BoardResult &result : results)
        worst = std::max(worst, result.status);
    return worst;
}

QString boardSummary(const QList<BoardResult> &results)
{
    const QString port = QStringLiteral("port");
    const QString serial = QStringLiteral("serial");
    const QString result = QStringLiteral("result");
    qsizetype portWidth = port.size();
    // Stays 0 while no row has a serial number, and line then leaves the column out, heading
    // included.
    qsizetype serialWidth = 0;
    qsizetype resultWidth = result.size();
    for (const BoardResult &row : results) {
        portWidth = std::max(portWidth, row.board.size());
        if (!row.serial.isEmpty())
            serialWidth = std::max({serialWidth, serial.size(), row.serial.size()});
        resultWidth = std::max(resultWidth, row.text.size());
    }
    const auto line = [&](const QString &board, const QString &number, const QString &text,
                          const QString &time) {
        const QString serialColumn =
            serialWidth > 0 ? QStringLiteral("%1  ").arg(number, -int(serialWidth)) : QString();
        // A negative width pads on the right, so the texts align left; the time's 7 pads on the
        // left, and "12.3 s" gets one space in front.
        return QStringLiteral("%1  %2%3  %4\n")
            .arg(board, -int(portWidth))
            .arg(serialColumn)
            .arg(text, -int(resultWidth))
            .arg(time, 7);
    };
    QString table = line(port, serial, result, QStringLiteral("time"));
    for (const BoardResult &row : results)
        table += line(row.board, row.serial, row.text, QStringLiteral("%1 s").arg(row.seconds, 0, 'f', 1));
    return table;
}

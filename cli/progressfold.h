#pragma once

#include "base/progresstexts.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// Without a terminal, a transfer's status texts would be printed again whole
// for every dot they gain, so the output would grow with the square of the
// transfer. The fold prints the first text of such a run, then one line at
// each further 10 % of the transfer instead of the dots; every other text
// passes as it is.
class ProgressFold
{
public:
    // The line to print for a status text, if any. A repeat of the last one
    // prints nothing either.
    std::optional<QString> status(const QString &text);
    // The percentage line to print for the bytes of a transfer done so far, if any.
    std::optional<QString> progress(qint64 done, qint64 total);

private:
    QString m_shown;            // the last status text printed
    bool m_folding = false;     // texts that only add dots to m_shown were left out
    qint64 m_total = 0;         // of the transfer under way
    qint64 m_done = 0;
    int m_tenthsShown = 0;
};

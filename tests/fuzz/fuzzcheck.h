#pragma once

#include "image/hexfiletexts.h"
#include "link/progresstexts.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

// Ends the run as a finding: the fuzzer keeps the input that got here.
inline void require(bool condition, const char *claim, const QString &detail = {})
{
    if (condition)
        return;
    std::fprintf(stderr, "Broken: %s\n%s\n", claim, qPrintable(detail));
    std::abort();
}

// Whether a status text could be the last word of a run that succeeded or is
// still under way; a failure must end on a text that says what went wrong.
inline bool soundsLikeSuccessOrProgress(const QString &text)
{
    static const QStringList successEndings = {"OK", "OK.", "Successful.", "Erased.", "is Blank."};
    static const QStringList progressStarts = {
        ProgressTexts::programming, ProgressTexts::reading,     ProgressTexts::verifying,
        ProgressTexts::readingBlock, ProgressTexts::verifyingBlock, HexFileTexts::reading,
        HexFileTexts::saving,        "Initializing Device",       "Sending ",
        "Erasing "};
    if (text.isEmpty())
        return true;
    for (const QString &ending : successEndings) {
        if (text.endsWith(ending))
            return true;
    }
    for (const QString &start : progressStarts) {
        if (text.startsWith(start) && !text.endsWith(QLatin1String("Failed.")))
            return true;
    }
    return false;
}

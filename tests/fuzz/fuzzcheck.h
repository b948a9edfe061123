#pragma once

#include "base/progresstexts.h"
#include "formats/hexfiletexts.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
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

// Writes the fuzzer's input to `path`, replacing what was there, for the
// code that reads files.
inline void writeInput(const QString &path, const uint8_t *data, size_t size)
{
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the input can be written", path);
    file.write(reinterpret_cast<const char *>(data), qint64(size));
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

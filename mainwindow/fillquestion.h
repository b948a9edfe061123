#pragma once

#include <QString>

// The Fill command's question and what its answer means.
namespace FillQuestion {
inline const QString title = QStringLiteral("Fill Buffer");
// The input box shows the two lines with an empty line between them.
inline const QString prompt =
    QStringLiteral("Enter Hex Byte to Fill Buffer with.\n\nUse  XXd for a Decimal Number");
inline const QString defaultAnswer = QStringLiteral("FF");

inline const QString outOfRangeTitle = QStringLiteral("Out of Range");
inline const QString outOfRangeText =
    QStringLiteral("The Value You Entered is Out of Range. It Must be between 0 and FF.");
// The status line's text when the answer is too large to read.
inline const QString overflowText = QStringLiteral("Overflow");
} // namespace FillQuestion

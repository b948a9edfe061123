#pragma once

#include <QString>

// The texts of the Load and Save commands around the reader and the writer.
namespace HexFileTexts {
inline const QString openTitle = QStringLiteral("Open Intel Hex File");
inline const QString saveTitle = QStringLiteral("Save Intel Hex File");
inline const QString filter = QStringLiteral("Hex files (*.hex)");
inline const QString loaded = QStringLiteral("File Loaded OK");
inline const QString saved = QStringLiteral("File Saved OK");
} // namespace HexFileTexts

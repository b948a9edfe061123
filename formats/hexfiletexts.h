#pragma once

#include <QString>

// The texts of the Load and Save commands and of the reader and the writer
// they run, so that whoever shows the progress another way knows them.
namespace HexFileTexts {
inline const QString openTitle = QStringLiteral("Open Intel Hex File");
inline const QString saveTitle = QStringLiteral("Save Intel Hex File");
inline const QString filter = QStringLiteral("Hex files (*.hex)");
inline const QString loaded = QStringLiteral("File Loaded OK");
inline const QString saved = QStringLiteral("File Saved OK");
// The progress texts of the reader and the writer: one dot follows per step.
inline const QString reading = QStringLiteral("Reading Hex File");
inline const QString saving = QStringLiteral("Saving Hex File");
} // namespace HexFileTexts

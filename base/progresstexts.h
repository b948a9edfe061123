#pragma once

#include <QString>

// The status texts a transfer repeats as it goes: a base text followed by
// one dot per step, or a block text followed by the block's address. Whoever
// shows the progress another way (kelvra-cli's bar) knows them by these.
namespace ProgressTexts {
inline const QString programming = QStringLiteral("Programming Flash");
inline const QString reading = QStringLiteral("Reading Flash");
inline const QString verifying = QStringLiteral("Verifying Flash");
inline const QString readingBlock = QStringLiteral("Reading Block at: ");
inline const QString verifyingBlock = QStringLiteral("Verifying Block at: ");
} // namespace ProgressTexts

// A dotted progress text ("Programming Flash....") without its dots.
QString withoutProgressDots(const QString &text);

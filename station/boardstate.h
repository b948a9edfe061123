#pragma once

#include <QColor>
#include <QString>

// What a station's tile shows of its board. The word says it, the icon says
// it again, and the colour is the third sign, never the only one.
enum class BoardState { Stopped, Waiting, Working, Passed, Failed };

// "WAITING", "PASS", ...: the word in large type.
QString boardStateWord(BoardState state);
// The tile's background, and the text's colour on it.
QColor boardStateBackground(BoardState state);
QColor boardStateForeground(BoardState state);

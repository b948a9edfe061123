#pragma once

#include <QColor>
#include <QString>

// What a station's tile shows of its board. The word says it, the icon says
// it again, and the colour is the third sign, never the only one.
// Empty: the board that had a result has been taken off, and the next is
// awaited; the fixture must not look as though its last board were still on it.
enum class BoardState { Stopped, Waiting, Empty, Working, Passed, Failed };

// "WAITING", "PASS", ...: the word in large type.
QString boardStateWord(BoardState state);
// The tile's background, and the text's colour on it.
QColor boardStateBackground(BoardState state);
QColor boardStateForeground(BoardState state);

#pragma once

#include <QColor>
#include <QString>

// What a station's tile shows of its board. The word says it, the icon says
// it again, and the colour is the third sign, never the only one.
// Empty: the board that had a result has been taken off, and the next is
// awaited; the fixture must not look as though its last board were still on it.
// NoAnswer: a board is on the fixture, but its boot loader did not answer the job.
// Off: the fixture is switched off, neither probed nor run.
enum class BoardState { Stopped, Waiting, Empty, Working, Passed, Failed, NoAnswer, Off };

// Every state, for what must hold for each (the widest word, say).
inline constexpr BoardState allBoardStates[] = {BoardState::Stopped, BoardState::Waiting, BoardState::Empty,
                                                BoardState::Working, BoardState::Passed,  BoardState::Failed,
                                                BoardState::NoAnswer, BoardState::Off};
// Whether the state is a job's result on the board now on the fixture.
bool isResult(BoardState state);

// "WAITING", "PASS", ...: the word in large type.
QString boardStateWord(BoardState state);
// The tile's background, and the text's colour on it.
QColor boardStateBackground(BoardState state);
QColor boardStateForeground(BoardState state);

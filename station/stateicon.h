#pragma once

#include "station/boardstate.h"

#include <QWidget>

// The icon beside a tile's word: a check mark for PASS, a cross for FAIL, a question
// mark for NO ANSWER, a power switch's sign when off, an
// hourglass while waiting, a dashed outline over an empty fixture, a turning
// arc while working, a square when stopped. Painted, so that it is sharp at
// any scale factor.
class StateIcon : public QWidget
{
    Q_OBJECT

public:
    explicit StateIcon(QWidget *parent = nullptr);

    void setState(BoardState state);
    BoardState state() const { return m_state; }
    // Square, this many logical pixels wide.
    void setSide(int side);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BoardState m_state = BoardState::Stopped;
    int m_side = 48;
};

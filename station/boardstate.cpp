/*
 * Gives each board state the word and the two colours its tile shows, and tells a job's results
 * from the other states. The word and the background come from switches without a default, so that
 * the compiler can warn of a state they leave out.
 */
#include "station/boardstate.h"

bool isResult(BoardState state)
{
    return state == BoardState::Passed || state == BoardState::Failed || state == BoardState::NoAnswer;
}

QString boardStateWord(BoardState state)
{
    switch (state) {
    case BoardState::Stopped:
        return QStringLiteral("STOPPED");
    case BoardState::Waiting:
        return QStringLiteral("WAITING");
    case BoardState::Empty:
        return QStringLiteral("EMPTY");
    case BoardState::Working:
        return QStringLiteral("WORKING");
    case BoardState::Passed:
        return QStringLiteral("PASS");
    case BoardState::Failed:
        return QStringLiteral("FAIL");
    case BoardState::NoAnswer:
        return QStringLiteral("NO ANSWER");
    case BoardState::Off:
        return QStringLiteral("OFF");
    }
    // Reached only with a value that is none of the enumerators.
    return {};
}

// Dark enough that white text on them has a contrast of at least 4.5 : 1.
QColor boardStateBackground(BoardState state)
{
    switch (state) {
    case BoardState::Stopped:
        return QColor(0xE0, 0xE0, 0xE0);
    case BoardState::Waiting:
        return QColor(0xF5, 0xF5, 0xF5);
    case BoardState::Empty:
        return QColor(0xCF, 0xD8, 0xDC);
    case BoardState::Working:
        return QColor(0x15, 0x65, 0xC0);
    case BoardState::Passed:
        return QColor(0x1B, 0x5E, 0x20);
    case BoardState::Failed:
        return QColor(0xB7, 0x1C, 0x1C);
    case BoardState::NoAnswer:
        // Amber, with dark text: neither a pass nor a fault of the board's flash.
        return QColor(0xFF, 0xB3, 0x00);
    case BoardState::Off:
        return QColor(0x61, 0x61, 0x61);
    }
    return {};
}

// Has to agree with boardStateBackground(): the four states named here have the dark backgrounds
// and take white text, the others near-black. A new state gets the near-black text until it is
// added to the list.
QColor boardStateForeground(BoardState state)
{
    const bool dark = state == BoardState::Working || state == BoardState::Passed
        || state == BoardState::Failed || state == BoardState::Off;
    return dark ? QColor(Qt::white) : QColor(0x21, 0x21, 0x21);
}

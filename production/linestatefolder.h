#pragma once

#include <QString>

// Where this machine keeps what it holds of a line of stations (the
// fixtures' states of a line's counter, a station's spool of records):
// $XDG_STATE_HOME/kelvra/line, ~/.local/state/kelvra/line by default.
QString lineStateFolder();

// A counter's or a station's name as a plain file name.
QString lineStateName(const QString &name);

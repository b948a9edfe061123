#pragma once

#include <QString>

// A text of the runner's as a tile or the log pane shows it: the control
// characters a part may have sent (an escape sequence, a BEL, a line end)
// written as escapedDeviceText writes them, everything else as it stands, so
// that a reason with a file name in it keeps its letters.
QString printableText(const QString &text);

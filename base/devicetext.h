#pragma once

#include <QString>
#include <QStringView>

// Characters received from the part, as a message shows them: printable
// ASCII as it came, a backslash doubled, CR, LF and tab as \r, \n and \t
// (as file names are shown), every other control character and every byte
// above 7Eh as \xHH. A part that sends line ends or escape sequences can
// then neither break a message nor drive the terminal it is printed on.
QString escapedDeviceText(QStringView received);

// The message without the escaped line ends (\r, \n) that close it: a
// one-line status box shows the part's answer without its line end.
QString withoutEscapedLineEnd(const QString &message);

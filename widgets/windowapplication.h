#pragma once

#include <QApplication>
#include <QString>

#include <memory>

// What a window program says when it finds no display:
// "<program>: No display was found (<why>), so <window> cannot open. <advice>"
struct NoDisplayText
{
    QString program; // "kelvra-station"
    QString window;  // "the station window"
    QString advice;  // how to do the same without a display
};

// The application object of a window program. Without a display Qt's
// platform plugin cannot start, and Qt would end the program with SIGABRT and
// "Reinstalling the application may fix this problem", which is not the
// fault: the program says `text` on stderr instead, and ends with exit
// status 1. Any other failure of the plugin is Qt's own, as before.
std::unique_ptr<QApplication> startWindowApplication(int &argc, char **argv, const NoDisplayText &text);

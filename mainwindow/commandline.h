#pragma once

#include <QString>
#include <QStringList>

// What the kelvra command line asks for.
struct KelvraOptions
{
    bool simulate = false; // Com1 opens a simulated part for this run
    QString simPart;       // the simulated part's number; empty for a 64 KB part
    bool simPace = false;  // the simulated part answers at the line's own speed
    bool help = false;
    bool version = false;

    QString error; // set when the command line cannot be followed
};

// Reads the program's arguments (the first one is the program itself). It
// needs no application object, so --help and --version work without a display.
KelvraOptions parseCommandLine(const QStringList &arguments);

// The program's arguments as main() receives them.
QStringList argumentList(int argc, char *argv[]);

// The text that --help prints.
QString commandLineHelp();

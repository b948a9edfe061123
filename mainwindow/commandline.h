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

    QString error; // set when the command line cannot be followed
};

// Reads the program's arguments (the first one is the program itself).
KelvraOptions parseCommandLine(const QStringList &arguments);

// The text that --help prints.
QString commandLineHelp();

#pragma once

#include <QString>
#include <QStringList>

// What the kelvra-station command line asks for: a job file (none: the
// station asks for one), or a text to print, or a usage error.
struct StationOptions
{
    QString jobFile;
    bool help = false;
    bool version = false;
    QString error;
};

// Reads the program's arguments (the first one is the program itself). It
// needs no application object, so --help and --version work without a display.
StationOptions parseStationCommandLine(const QStringList &arguments);
QString stationHelp();

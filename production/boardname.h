#pragma once

#include <QString>

// One board of a run on several boards: the short name its lines, its row of
// the summary and its files go by, and the device it is reached through.
struct CliBoard
{
    QString name;   // "ttyUSB0", "host:2000", or "sim1".."simN" for the built-in simulated parts
    QString device; // the device path or network port; empty for a built-in simulated part
};

// The short name of a device path: its file name ("/dev/ttyUSB0" gives
// "ttyUSB0"), with the folder in front of a bare number ("/dev/pts/3" gives
// "pts3"), so that the name says what it is; a network port's HOST:PORT.
QString boardName(const QString &device);

// The name of one board's file of a run on several boards: the board's name
// before the extension of the file's own name ("out/fw.hex" and "ttyUSB0"
// give "out/fw-ttyUSB0.hex"; "fw" gives "fw-ttyUSB0").
QString boardFileName(const QString &file, const QString &board);

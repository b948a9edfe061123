#pragma once

#include <QString>
#include <QStringList>

// One board of a run on several boards: the short name its lines, its row of
// the summary and its files go by, and the device it is reached through.
struct CliBoard
{
    QString name;   // "ttyUSB0", "a/tty", "host:2000", or "sim1".."simN" for the built-in simulated parts
    QString device; // the device path or network port; empty for a built-in simulated part
};

// The short names of the device paths of one run, in their order: each
// path's shortest ending, in whole folders, that no other path ends in
// ("/tmp/a/tty" and "/tmp/b/tty" give "a/tty" and "b/tty"), a relative path
// taken from the working folder. A bare file name that is a number goes with
// its folder in front ("/dev/pts/3" gives "pts3"), so that it says what it is.
// Two equal paths have no ending that tells them apart: both get the whole path.
// A network port goes by its HOST:PORT.
QStringList boardNames(const QStringList &devices);

// The boards of a run: its ports, named as boardNames() names them, and then
// its built-in simulated parts, sim1..simN.
QList<CliBoard> boardsOf(const QStringList &devices, int simulatedBoards);

// The name of one board's file of a run on several boards: the board's name
// before the extension of the file's own name ("out/fw.hex" and "ttyUSB0"
// give "out/fw-ttyUSB0.hex"; "fw" gives "fw-ttyUSB0"). A folder in the
// board's name becomes a "-" ("a/tty" gives "fw-a-tty.hex"): the file stays
// in the folder the user named.
QString boardFileName(const QString &file, const QString &board);

#pragma once

#include <QtGlobal>

class FileWait;

// Writes size bytes from data to the descriptor, again after a signal or a
// short write. False with errno set when a write fails; a write that takes
// nothing counts as failed, with EIO. A reader that has gone away fails the
// write with EPIPE and never ends the program: the SIGPIPE of that write is
// held back and taken, whatever the program does with the signal.
// With a FileWait, a descriptor that takes nothing more for the moment
// (EAGAIN) waits through it; a wait that was given up fails with ECANCELED.
bool writeAll(int fd, const char *data, qsizetype size, FileWait *wait = nullptr);

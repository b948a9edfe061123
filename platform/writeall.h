#pragma once

#include <QtGlobal>

// Writes size bytes from data to the descriptor, again after a signal or a
// short write. False with errno set when a write fails; a write that takes
// nothing counts as failed, with EIO.
bool writeAll(int fd, const char *data, qsizetype size);

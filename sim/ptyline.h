#pragma once

#include "transport/linesettings.h"

// The line settings a terminal's termios holds, as the host's side of a pty
// set them. Baud is 0 for a speed that has no name (a custom divisor).
LineSettings terminalLineSettings(int fd);
// Makes the terminal a plain 8-bit line at `baud`, 1 stop bit: no echo, no
// line editing, no CR/LF mapping.
void setRawTerminal(int fd, int baud);

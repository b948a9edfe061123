#pragma once

#include "base/oscillator.h"

class Feedback;
class SerialLink;

// Brings the boot loader into step: "U" for the baud rate, then the timing
// record with the oscillator frequency. Writes its progress and every failure
// to the status line; true when the part is ready for commands.
bool InitDevice(SerialLink &link, Feedback &feedback, const Oscillator &oscillator);

// InitDevice's first step: sends "U", up to three times, until the boot loader
// answers it with "U" and so has measured the rate. Writes the failure to the
// status line; a lost port throws KelvraError.
bool lockBaudRate(SerialLink &link, Feedback &feedback);

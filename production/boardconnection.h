#pragma once

#include "link/deviceoperation.h"
#include "link/seriallink.h"
#include "platform/serialport.h"

#include <QString>

#include <memory>

class Feedback;

// The line to one board: its port, opened at the first rate the job asks
// for, the link through it and the context its operations run with.
struct BoardConnection
{
    // Opens the device; a port that cannot be opened throws KelvraError
    // with the reason in the user's terms.
    BoardConnection(const QString &device, int rate, Feedback &feedback, const Oscillator &oscillator);

    SerialPort port;
    SerialLink link;
    DeviceContext context;
};

// Opens the board's connection for a job: a port that does not open ends the
// job as failed (JobError), "Error Setting Comm Port:" and the reason.
std::unique_ptr<BoardConnection> connectBoard(const QString &device, int rate, Feedback &feedback,
                                              const Oscillator &oscillator);

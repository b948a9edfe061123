#pragma once

#include "link/deviceoperation.h"
#include "link/seriallink.h"
#include "platform/namedport.h"

#include <QString>

#include <functional>
#include <memory>

class Feedback;

// The line to one board: its port, opened at the first rate the job asks
// for, the link through it and the context its operations run with.
struct BoardConnection
{
    // Opens the device or network port; a port that cannot be opened throws
    // KelvraError with the reason in the user's terms. A network port's waits
    // for its server give up once stopRequested says so.
    BoardConnection(const QString &device, int rate, Feedback &feedback, const Oscillator &oscillator,
                    const std::function<bool()> &stopRequested = {});

    NamedPort port;
    SerialLink link;
    DeviceContext context;
};

// Opens the board's connection for a job: a port that does not open ends the
// job as failed (JobError), "Error Setting Comm Port:" and the reason; for a
// network port the reason alone, one line that names HOST:PORT.
std::unique_ptr<BoardConnection> connectBoard(const QString &device, int rate, Feedback &feedback,
                                              const Oscillator &oscillator,
                                              const std::function<bool()> &stopRequested = {});

#pragma once

#include "base/databuffer.h"

#include <functional>

struct DeviceContext;

// The steps of program after its image is loaded: erase the blocks the range
// touches (when asked), program the range, verify it (unless left out).
struct ProgramSteps
{
    bool erase = false;
    bool skipBlank = false; // leave out the records whose bytes are all FFh
    bool verify = true;
};

// The step program is in, for whoever must know how far it got.
enum class ProgramStep { Erase, Program, Verify };

// Runs the steps over range of buffer; true when every one succeeded, each
// having said its own result on the status line. device() is asked for the
// link anew before every step, so that a stop between two steps can end the
// job there (by throwing). onStep is told as each step starts.
bool runProgramSteps(const std::function<DeviceContext &()> &device, const DataBuffer &buffer,
                     const AddressRange &range, const ProgramSteps &steps,
                     const std::function<void(ProgramStep)> &onStep = {});

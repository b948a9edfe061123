#pragma once

#include "operations/deviceoperation.h"

// What the erase sequence needs of the erase window's block map.
class EraseBlockView
{
public:
    virtual ~EraseBlockView() = default;
    // Whether block 0..4 carries the cross-hatch (shown or not).
    virtual bool isMarked(int block) const = 0;
    // ErasingBlock = block and the 250 ms blink timer on.
    virtual void startBlinking(int block) = 0;
    // The blink timer off.
    virtual void stopBlinking() = 0;
    // The block's background yellow.
    virtual void showErased(int block) = 0;
    // Close the window as its Close button does.
    virtual void closeWindow() = 0;
};

// "ERASE!": the estimate, InitDevice, the notice, then each marked block with
// its own time-out, and on every way out CommTimeOut 1, ClearBuffer,
// EnableCmds and the window closed. Returns how the operation ended
// (no marked block counts as Failed, nothing sent).
OperationResult runEraseSequence(DeviceContext &context, EraseBlockView &view);

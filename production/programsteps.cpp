/*
 * Takes one range through erase, program and verify in that order, leaves out what steps does not
 * ask for, and stops at the first operation that does not succeed. onStep hears of a step before
 * device() is asked for its link, so if device() throws, the step named last never ran.
 */
#include "production/programsteps.h"

#include "operations/markedblocks.h"
#include "operations/programflash.h"
#include "operations/verifyflash.h"

bool runProgramSteps(const std::function<DeviceContext &()> &device, const DataBuffer &buffer,
                     const AddressRange &range, const ProgramSteps &steps,
                     const std::function<void(ProgramStep)> &onStep)
{
    const auto starting = [&](ProgramStep step) {
        if (onStep)
            onStep(step);
    };
    if (steps.erase) {
        starting(ProgramStep::Erase);
        MarkedBlocks blocks = MarkedBlocks::touchedBy(range);
        if (runEraseSequence(device(), blocks) != OperationResult::Succeeded)
            return false;
    }
    starting(ProgramStep::Program);
    const ErasedRecords erasedRecords = steps.skipBlank ? ErasedRecords::Skip : ErasedRecords::Send;
    if (programFlash(device(), buffer, range, erasedRecords) != OperationResult::Succeeded)
        return false;
    if (!steps.verify)
        return true;
    starting(ProgramStep::Verify);
    return verifyFlash(device(), buffer, range) == OperationResult::Succeeded;
}

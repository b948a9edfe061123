/*
 * Erases blocks of the part: requestedBlocks turns the arguments into block numbers the part has,
 * and runErase hands them to the erase sequence. All arguments are checked before the device is
 * asked for, so one wrong number among several means that no block is erased.
 */
#include "cli/clisession.h"
#include "cli/command.h"
#include "cli/productionfront.h"
#include "operations/eraseblocks.h"
#include "operations/markedblocks.h"

// "all" or block numbers, each a block the part has.
QList<int> requestedBlocks(const CliSession &session, const ChipRecord &part)
{
    const int blockCount = eraseBlocksForSize(part.Size);
    const QStringList &arguments = session.arguments();
    if (arguments.isEmpty())
        throw CliError(CliExit::usage, QStringLiteral("erase needs 'all' or block numbers 0 to 4."));
    QList<int> blocks;
    // "all" counts only as the sole argument; in "all 2" it reaches the loop and is refused there
    // as not a number.
    if (arguments == QStringList{QStringLiteral("all")}) {
        for (int block = 0; block < blockCount; ++block)
            blocks.append(block);
        return blocks;
    }
    for (const QString &argument : arguments) {
        bool isNumber = false;
        const int block = argument.toInt(&isNumber);
        // This bound is the highest block number of any part, the one below is this part's own. On
        // a part with 3 blocks, 7 is refused here, while 3 passes and is refused below with the
        // part's number in the message.
        if (!isNumber || block < 0 || block >= eraseBlockCount)
            throw CliError(CliExit::usage,
                           QStringLiteral("erase takes 'all' or block numbers 0 to 4, not '%1'.")
                               .arg(argument));
        if (block >= blockCount)
            throw CliError(CliExit::usage, QStringLiteral("%1 has no block %2; its blocks are 0 to %3.")
                                               .arg(part.Number)
                                               .arg(block)
                                               .arg(blockCount - 1));
        // A block given twice is kept once, in its first place: 2 0 2 gives 2, 0.
        if (!blocks.contains(block))
            blocks.append(block);
    }
    return blocks;
}

namespace {

int runErase(CliSession &session)
{
    const ChipRecord part = session.requirePart();
    requireBlockErase(part);
    MarkedBlocks blocks(requestedBlocks(session, part));

    return runEraseSequence(session.device(), blocks) == OperationResult::Succeeded
        ? CliExit::ok
        : CliExit::failed;
}

const CliCommandRegistration erase({
    QStringLiteral("erase"),
    QStringLiteral("erase all | BLOCK..."),
    QStringLiteral("Erase every block of --part, or the blocks given (0 to 4)."),
    {},
    runErase,
    cliDeviceOptions | CliShared::Loop | CliShared::Line,
    cliAnyArguments,
    true, // needs --part
});

} // namespace

#include "operations/eraseblocks.h"

const QList<EraseBlock> &eraseBlocks()
{
    static const QList<EraseBlock> blocks = {
        {0, 0x0000, 8192, 0x00, QStringLiteral("0"), QStringLiteral("8K")},
        {1, 0x2000, 8192, 0x20, QStringLiteral("8K"), QStringLiteral("16K")},
        {2, 0x4000, 16384, 0x40, QStringLiteral("16K"), QStringLiteral("32K")},
        {3, 0x8000, 16384, 0x80, QStringLiteral("32K"), QStringLiteral("48K")},
        {4, 0xC000, 16384, 0xC0, QStringLiteral("48K"), QStringLiteral("64K")},
    };
    return blocks;
}

int eraseBlocksForSize(int flashSize)
{
    switch (flashSize) {
    case 8192:
        return 1;
    case 16384:
        return 2;
    case 32768:
        return 3;
    case 65536:
        return 5;
    default:
        return 0;
    }
}

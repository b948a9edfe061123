/*
 * Turns an address range into a fixed list of block numbers and answers membership queries from
 * it.
 */
#include "operations/markedblocks.h"

#include "operations/eraseblocks.h"

MarkedBlocks::MarkedBlocks(QList<int> blocks) : m_blocks(std::move(blocks)) {}

MarkedBlocks MarkedBlocks::touchedBy(const AddressRange &range)
{
    QList<int> touched;
    for (const EraseBlock &block : eraseBlocks()) {
        const int blockEnd = block.start + block.size - 1;
        // Both ends count, so a range that shares only a block's last address still marks it.
        if (range.start <= range.end && range.start <= blockEnd && range.end >= block.start)
            touched.append(block.number);
    }
    return MarkedBlocks(touched);
}

bool MarkedBlocks::isMarked(int block) const
{
    return m_blocks.contains(block);
}

#pragma once

#include "base/databuffer.h"
#include "operations/erasesequence.h"

#include <QList>

// The erase sequence's view of a fixed set of blocks, for erasing without the
// erase window (the command line). It shows nothing: the status line says
// which blocks came out erased.
class MarkedBlocks : public EraseBlockView
{
public:
    explicit MarkedBlocks(QList<int> blocks = {});

    // The blocks that hold at least one address of range; none when its start
    // lies above its end.
    static MarkedBlocks touchedBy(const AddressRange &range);

    const QList<int> &blocks() const { return m_blocks; }

    bool isMarked(int block) const override;
    void startBlinking(int) override {}
    void stopBlinking() override {}
    void showErased(int) override {}
    void closeWindow() override {}

private:
    QList<int> m_blocks;
};

#pragma once

#include <QList>
#include <QString>

// The five erase blocks of the KX flash, the same for every part.
struct EraseBlock
{
    int number;         // 0 to 4
    int start;          // first flash address
    int size;           // bytes
    int code;           // the erase command's block code: the start's high byte
    QString caption;    // inside the block: its start ("0", "8K", ...)
    QString endCaption; // beside its lower edge: its end ("8K", "16K", ...)
};

inline constexpr int eraseBlockCount = 5;

// Blocks 0 to 4 in order.
const QList<EraseBlock> &eraseBlocks();
// How many blocks a part of this flash size has: 8192 -> 1, 16384 -> 2,
// 32768 -> 3, 65536 -> 5, any other size -> 0.
int eraseBlocksForSize(int flashSize);

#include "base/databuffer.h"

#include <algorithm>

void FillBuffer(DataBuffer &buffer, int StartA, int EndA, quint8 Byt)
{
    const int last = std::min(EndA, DataBuffer::Size - 1);
    for (int address = std::max(StartA, 0); address <= last; ++address)
        buffer[address] = Byt;
}

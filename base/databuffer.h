#pragma once

#include <array>
#include <QtGlobal>

// The one image of the part's flash: 65 536 bytes, address 0000h to FFFFh,
// all FFh (erased) when created.
class DataBuffer
{
public:
    static constexpr int Size = 65536;
    static constexpr int highestAddress = Size - 1;

    DataBuffer() { bytes.fill(0xFF); }

    quint8 &operator[](int address) { return bytes[std::size_t(address)]; }
    quint8 operator[](int address) const { return bytes[std::size_t(address)]; }

    std::array<quint8, Size> bytes;
};

// Both ends of an address range, included.
struct AddressRange
{
    int start = 0;
    int end = 0xFFFF;
};

// Sets every address from StartA through EndA to Byt, in ascending order. The
// fill stops at 10000h, so EndA may lie beyond FFFFh; StartA above EndA writes
// nothing.
void FillBuffer(DataBuffer &buffer, int StartA, int EndA, quint8 Byt);

#pragma once

#include "base/databuffer.h"
#include "operations/deviceoperation.h"

#include <QString>

#include <functional>

class SerialLink;

// How a display transfer reports itself: read and verify differ only in words.
struct DisplayTexts
{
    QString blockStatus; // "Reading Block at: ", then the block address
    QString lineStatus;  // "Reading Flash", then one dot per 16 lines
    QString lineTimeOut; // "Timeout Reading Flash"
};

// The record of type 04 for first..last (only their low 16 bits are sent)
// with its sub-function: 00 displays the range, 01 blank-checks it. It goes
// out with a carriage return.
enum class RangeFunction { Display = 0x00, BlankCheck = 0x01 };
QString rangeRecord(int first, int last, RangeFunction function);

// The echo of a display or blank-check record: up to three reads of length
// characters, the first that returns anything ends the wait; its content is
// not compared. False when all three came back empty.
bool awaitAnyEcho(SerialLink &link, int length);

// Takes one byte of the range as the two characters the part sent for it.
// Returns false to stop the transfer, with its own status text written.
using DisplayByteHandler = std::function<bool(int address, const QString &digits)>;

// Reads range from the part in 1 KB display blocks counted from its start,
// each answered by 64 lines of 16 bytes. Every byte up to range.end goes to
// handleByte; the bytes beyond it are read and dropped. True when every block
// arrived whole and handleByte never stopped. A transfer that stops early
// sends "X" and lets the line go quiet before it returns or throws. Runs
// inside a device operation.
bool readDisplayBlocks(DeviceContext &context, const AddressRange &range,
                       const DisplayTexts &texts, const DisplayByteHandler &handleByte);

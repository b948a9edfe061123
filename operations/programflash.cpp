#include "operations/programflash.h"

#include "base/devicetext.h"
#include "base/feedback.h"
#include "base/hexformat.h"
#include "base/progresstexts.h"
#include "operations/transferrange.h"
#include "protocol/seriallink.h"

#include <QList>

#include <algorithm>

namespace {

constexpr int recordBytes = 16;

// One program-data record. The part echoes it, then answers a status
// character and ends the line. The whole answer is awaited as one, so the
// host rests through it and wakes for its last character only.
bool programRecord(DeviceContext &context, const DataBuffer &buffer, int address, int count)
{
    QList<int> bytes;
    bytes.reserve(count);
    for (int i = 0; i < count; ++i)
        bytes.append(buffer[address + i]);
    const QString record = buildRecord(0x00, address, bytes);

    SerialLink &link = context.link;
    link.write(record);
    constexpr int statusAndLineEnd = 3;
    QString answer = link.ReadPort(int(record.size()) + statusAndLineEnd);
    // An answer cut short still tells how far the part came.
    if (answer.isEmpty())
        answer = link.takeArrived();
    const QString echo = answer.left(record.size());
    if (echo.size() < record.size()) {
        context.feedback.status(QStringLiteral("Comm Timeout"));
        return false;
    }
    if (echo != record) {
        context.feedback.status(QStringLiteral("ERROR:Invalid Echo(2)->") + escapedDeviceText(echo));
        return false;
    }
    if (answer.mid(record.size(), 1) != QLatin1String(".")) {
        context.feedback.status(QStringLiteral("Flash Programming Failed."));
        return false;
    }
    // A part that sends no line end has cost one time-out and succeeded.
    return true;
}

bool programRange(DeviceContext &context, const DataBuffer &buffer, const AddressRange &range,
                  ErasedRecords erasedRecords)
{
    const int limit = range.end + 1;
    const qint64 total = limit - range.start;
    context.feedback.progress(0, total);
    for (int address = range.start; address < limit;) {
        const int count = std::min(recordBytes, limit - address);
        // One dot per 256 bytes reached, none at 0000h.
        context.feedback.status(ProgressTexts::programming
                                + QString(address / 256, QLatin1Char('.')));
        const bool skipped = erasedRecords == ErasedRecords::Skip && isErasedRecord(buffer, address, count);
        if (!skipped && !programRecord(context, buffer, address, count))
            return false;
        address += count;
        context.feedback.progress(address - range.start, total);
    }
    context.feedback.status(QStringLiteral("Flash Programming Successful."));
    return true;
}

} // namespace

bool isErasedRecord(const DataBuffer &buffer, int address, int count)
{
    const auto first = buffer.bytes.begin() + address;
    return std::all_of(first, first + count, [](quint8 byte) { return byte == 0xFF; });
}

OperationResult programFlash(DeviceContext &context, const DataBuffer &buffer,
                             const AddressRange &range, ErasedRecords erasedRecords)
{
    if (!acceptTransferRange(context.feedback, range, QStringLiteral("Program")))
        return OperationResult::Failed;
    const OperationResult result = runDeviceOperation(
        context, ErrorText::Prefixed, [&] { return programRange(context, buffer, range, erasedRecords); });
    if (result != OperationResult::Failed)
        context.feedback.beep();
    return result;
}

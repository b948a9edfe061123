/*
 * Makes one board's bytes, range and hash from the job's shared image, and tells whether the
 * serial number would cover image bytes. Both take the serial's place as an inclusive range, so
 * lengths are end minus start plus one.
 */
#include "production/boardimage.h"

#include <QCryptographicHash>

#include <algorithm>

namespace {

AddressRange serialRange(const SerialSettings &serial)
{
    // 4 bytes at 0x100 give 0x100 to 0x103.
    return {serial.at, serial.at + serial.bytes - 1};
}

} // namespace

BoardImage boardImage(const ProductionJob &job, std::optional<quint64> serial)
{
    BoardImage board;
    if (job.image)
        board.bytes = *job.image;
    board.range = job.range;
    board.sha256 = job.sha256;
    // No byte has changed, so the job's own hash still holds.
    if (!serial || !job.serial.enabled())
        return board;
    const QByteArray bytes = serialBytes(*serial, job.serial.bytes, job.serial.format);
    for (int i = 0; i < bytes.size(); ++i)
        board.bytes[job.serial.at + i] = quint8(bytes.at(i));
    const AddressRange place = serialRange(job.serial);
    // An image of address records only has its start above its end: the
    // serial's bytes are then the whole range.
    const bool empty = board.range.start > board.range.end;
    // An image at 0 to 99 with 4 serial bytes at 200 becomes 0 to 203: the gap between them joins
    // the range and is hashed too.
    board.range.start = empty ? place.start : std::min(board.range.start, place.start);
    board.range.end = empty ? place.end : std::max(board.range.end, place.end);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(board.bytes.bytes.data()) + board.range.start,
                                board.range.end - board.range.start + 1));
    board.sha256 = hash.result();
    return board;
}

bool serialOverlapsImage(const ProductionJob &job)
{
    if (!job.image || !job.serial.enabled())
        return false;
    const AddressRange place = serialRange(job.serial);
    for (int address = place.start; address <= place.end; ++address) {
        if ((*job.image)[address] != 0xFF)
            return true;
    }
    return false;
}

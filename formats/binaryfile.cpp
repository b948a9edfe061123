#include "formats/binaryfile.h"

#include "base/feedback.h"
#include "base/hexformat.h"
#include "files/inputfile.h"
#include "files/outputfile.h"
#include "formats/hexwriter.h"

namespace {

bool rangeHoldsBytes(AddressRange range, Feedback &feedback)
{
    Q_ASSERT(range.start >= 0 && range.end <= 0xFFFF);
    if (range.start <= range.end)
        return true;
    feedback.status(unsavableRangeText(range));
    return false;
}

} // namespace

bool LoadBinaryFile(const QString &File, DataBuffer &buffer, int start, int ChipEnd, Feedback &feedback,
                    AddressRange &loadedRange)
{
    InputFile file(File);
    return LoadBinaryFile(file, buffer, start, ChipEnd, feedback, loadedRange);
}

bool LoadBinaryFile(InputFile &file, DataBuffer &buffer, int start, int ChipEnd, Feedback &feedback,
                    AddressRange &loadedRange)
{
    const auto cannotRead = [&] {
        feedback.status(QStringLiteral("Cannot read %1: %2").arg(file.shownName(), file.errorString()));
        return false;
    };
    if (!file.open())
        return cannotRead();
    // One byte more than fits tells a file too long without reading all of it.
    const qint64 room = ChipEnd - start + 1;
    QByteArray bytes(room + 1, '\0');
    qint64 size = 0;
    while (size < bytes.size()) {
        const qint64 got = file.read(bytes.data() + size, bytes.size() - size);
        if (got < 0)
            return cannotRead();
        if (got == 0)
            break;
        size += got;
    }
    if (size == 0) {
        feedback.status(QStringLiteral("%1 is empty; nothing was loaded.").arg(file.shownName()));
        return false;
    }
    if (size > room) {
        feedback.status(QStringLiteral("%1 does not fit: from %2 it runs past the end address %3; "
                                       "nothing was loaded.")
                            .arg(file.shownName(), Dec4Hex(start), Dec4Hex(ChipEnd)));
        return false;
    }
    for (qint64 n = 0; n < size; ++n)
        buffer[start + int(n)] = quint8(bytes[n]);
    loadedRange = {start, start + int(size) - 1};
    return true;
}

bool SaveBinaryFile(const QString &File, const DataBuffer &buffer, AddressRange range, Feedback &feedback,
                    FileWait *wait)
{
    if (!rangeHoldsBytes(range, feedback))
        return false;
    OutputFile output(File, wait);
    return openForSaving(output, feedback) && SaveBinaryFile(output, buffer, range, feedback);
}

bool SaveBinaryFile(OutputFile &output, const DataBuffer &buffer, AddressRange range, Feedback &feedback)
{
    if (!rangeHoldsBytes(range, feedback))
        return false;
    const auto first = reinterpret_cast<const char *>(buffer.bytes.data()) + range.start;
    return commitImage(output, QByteArray(first, range.end - range.start + 1), feedback);
}

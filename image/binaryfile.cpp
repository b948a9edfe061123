#include "image/binaryfile.h"

#include "image/hexwriter.h"
#include "link/feedback.h"
#include "link/hexformat.h"

#include <QFile>

bool LoadBinaryFile(const QString &File, DataBuffer &buffer, int start, int ChipEnd, Feedback &feedback,
                    AddressRange &loadedRange)
{
    QFile file(File);
    if (!file.open(QIODevice::ReadOnly)) {
        feedback.status(QStringLiteral("Cannot read %1: %2").arg(File, file.errorString()));
        return false;
    }
    // One byte more than fits tells a file too long without reading all of it.
    const qint64 room = ChipEnd - start + 1;
    const QByteArray bytes = file.read(room + 1);
    if (file.error() != QFileDevice::NoError) {
        feedback.status(QStringLiteral("Cannot read %1: %2").arg(File, file.errorString()));
        return false;
    }
    if (bytes.isEmpty()) {
        feedback.status(QStringLiteral("%1 is empty; nothing was loaded.").arg(File));
        return false;
    }
    if (bytes.size() > room) {
        feedback.status(QStringLiteral("%1 does not fit: from %2 it runs past the end address %3; "
                                       "nothing was loaded.")
                            .arg(File, Dec4Hex(start), Dec4Hex(ChipEnd)));
        return false;
    }
    for (qsizetype n = 0; n < bytes.size(); ++n)
        buffer[start + int(n)] = quint8(bytes[n]);
    loadedRange = {start, start + int(bytes.size()) - 1};
    return true;
}

bool SaveBinaryFile(const QString &File, const DataBuffer &buffer, AddressRange range, Feedback &feedback)
{
    Q_ASSERT(range.start >= 0 && range.end <= 0xFFFF);
    if (range.start > range.end) {
        feedback.status(QStringLiteral("ERROR:Start Address %1 is above End Address %2; nothing "
                                       "was saved.")
                            .arg(Dec4Hex(range.start), Dec4Hex(range.end)));
        return false;
    }
    const auto first = reinterpret_cast<const char *>(buffer.bytes.data()) + range.start;
    return writeImageFile(File, QByteArray(first, range.end - range.start + 1), feedback);
}

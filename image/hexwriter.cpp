#include "image/hexwriter.h"

#include "link/feedback.h"
#include "link/hexformat.h"

#include <QList>
#include <QSaveFile>

#include <algorithm>

namespace {

constexpr int bytesPerRecord = 16;
constexpr int bytesPerDot = 256;
constexpr int dataType = 0x00;
const QByteArray endOfFileRecord = QByteArrayLiteral(":00000001FF\r\n");
const QString savingText = QStringLiteral("Saving Hex File");

bool writeLine(QSaveFile &file, const QByteArray &line)
{
    return file.write(line) == line.size();
}

} // namespace

bool SaveFile(const QString &File, const DataBuffer &buffer, AddressRange range, Feedback &feedback)
{
    Q_ASSERT(range.start >= 0 && range.end <= 0xFFFF);
    if (range.start > range.end + 1) {
        feedback.status(QStringLiteral("ERROR:Start Address %1 is above End Address %2; nothing "
                                       "was saved.")
                            .arg(Dec4Hex(range.start), Dec4Hex(range.end)));
        return false;
    }

    QSaveFile file(File);
    bool written = file.open(QIODevice::WriteOnly);
    const int endMark = range.end + 1;
    int dotsShown = -1;
    for (int address = range.start; written && address < endMark; address += bytesPerRecord) {
        if (address / bytesPerDot != dotsShown) {
            dotsShown = address / bytesPerDot;
            feedback.status(savingText + QString(dotsShown, QLatin1Char('.')));
            feedback.progress(address - range.start, endMark - range.start);
        }
        const int count = std::min(bytesPerRecord, endMark - address);
        QList<int> bytes(count);
        for (int n = 0; n < count; ++n)
            bytes[n] = buffer[address + n];
        written = writeLine(file, buildRecord(dataType, address, bytes).toLatin1() + "\r\n");
    }
    written = written && writeLine(file, endOfFileRecord) && file.commit();
    if (!written) {
        feedback.status(QStringLiteral("ERROR:Cannot write %1: %2").arg(File, file.errorString()));
        return false;
    }

    feedback.status(QStringLiteral("Buffer Saved OK."));
    feedback.beep();
    return true;
}

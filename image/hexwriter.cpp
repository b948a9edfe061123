#include "image/hexwriter.h"

#include "image/hexfiletexts.h"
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

// Writes all of content, or fails with the reason in the file's errorString:
// a short write (a full disk) is retried, so that the second write tells why.
bool writeAll(QSaveFile &file, const QByteArray &content)
{
    for (qint64 done = 0; done < content.size();) {
        const qint64 written = file.write(content.constData() + done, content.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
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

    QByteArray content;
    const int endMark = range.end + 1;
    int dotsShown = -1;
    for (int address = range.start; address < endMark; address += bytesPerRecord) {
        if (address / bytesPerDot != dotsShown) {
            dotsShown = address / bytesPerDot;
            feedback.status(HexFileTexts::saving + QString(dotsShown, QLatin1Char('.')));
            feedback.progress(address - range.start, endMark - range.start);
        }
        const int count = std::min(bytesPerRecord, endMark - address);
        QList<int> bytes(count);
        for (int n = 0; n < count; ++n)
            bytes[n] = buffer[address + n];
        content += buildRecord(dataType, address, bytes).toLatin1() + "\r\n";
    }
    content += endOfFileRecord;
    return writeImageFile(File, content, feedback);
}

bool writeImageFile(const QString &File, const QByteArray &content, Feedback &feedback)
{
    // Unbuffered, so that every failure shows at a write: Qt 6.4's commit()
    // does not notice a buffer flush that failed, and would put a cut-off
    // file in place of the old one.
    QSaveFile file(File);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !writeAll(file, content)
        || !file.commit()) {
        feedback.status(QStringLiteral("ERROR:Cannot write %1: %2").arg(File, file.errorString()));
        return false;
    }

    feedback.status(QStringLiteral("Buffer Saved OK."));
    feedback.beep();
    return true;
}

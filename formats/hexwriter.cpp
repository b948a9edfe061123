#include "formats/hexwriter.h"

#include "base/feedback.h"
#include "base/hexformat.h"
#include "files/outputfile.h"
#include "formats/hexfiletexts.h"

#include <QList>

#include <algorithm>

namespace {

constexpr int bytesPerRecord = 16;
constexpr int bytesPerDot = 256;
constexpr int dataType = 0x00;
const QByteArray endOfFileRecord = QByteArrayLiteral(":00000001FF\r\n");

QString cannotWrite(const OutputFile &output)
{
    return QStringLiteral("ERROR:Cannot write %1: %2").arg(output.shownName(), output.errorString());
}

bool rangeCanBeSaved(AddressRange range, Feedback &feedback)
{
    Q_ASSERT(range.start >= 0 && range.end <= 0xFFFF);
    if (range.start <= range.end + 1)
        return true;
    feedback.status(unsavableRangeText(range));
    return false;
}

} // namespace

QString unsavableRangeText(AddressRange range)
{
    return QStringLiteral("ERROR:Start %1 is above End %2; nothing was saved.")
        .arg(Dec4Hex(range.start), Dec4Hex(range.end));
}

bool openForSaving(OutputFile &output, Feedback &feedback)
{
    if (output.open())
        return true;
    feedback.status(cannotWrite(output));
    return false;
}

bool SaveFile(const QString &File, const DataBuffer &buffer, AddressRange range, Feedback &feedback,
              FileWait *wait)
{
    OutputFile output(File, wait);
    // The range is refused before anything of the file is touched.
    if (!rangeCanBeSaved(range, feedback) || !openForSaving(output, feedback))
        return false;
    return SaveFile(output, buffer, range, feedback);
}

bool SaveFile(OutputFile &output, const DataBuffer &buffer, AddressRange range, Feedback &feedback)
{
    if (!rangeCanBeSaved(range, feedback))
        return false;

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
    return commitImage(output, content, feedback);
}

bool commitImage(OutputFile &output, const QByteArray &content, Feedback &feedback)
{
    if (!output.commit(content)) {
        feedback.status(cannotWrite(output));
        return false;
    }
    feedback.status(QStringLiteral("Buffer Saved OK."));
    feedback.beep();
    return true;
}

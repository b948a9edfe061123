// The Intel HEX reader and writer on any file: the input is loaded as a file;
// a file that loads is saved over its range, loaded again and compared.
//
// A file that does not load must say why. One that loads must come back
// from a save with the same bytes everywhere and the same end address, and
// a second save of what came back must write the very same text.

#include "formats/hexreader.h"
#include "formats/hexwriter.h"
#include "tests/fuzz/fuzzcheck.h"
#include "tests/support/recordingfeedback.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {

QString pathIn(const QTemporaryDir &folder, const char *name)
{
    return folder.filePath(QLatin1String(name));
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    require(file.open(QIODevice::ReadOnly), "a saved file can be read back", path);
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The reader lets events run between lines.
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QTemporaryDir folder;
    const QString input = pathIn(folder, "input.hex");
    writeInput(input, data, size);

    RecordingFeedback feedback;
    DataBuffer loaded;
    AddressRange range;
    if (!LoadFile(input, loaded, DataBuffer::highestAddress, feedback, range)) {
        require(!soundsLikeSuccessOrProgress(feedback.lastStatus()),
                "a file that does not load says why", feedback.statuses.join('\n'));
        return 0;
    }
    // A file without a data record gives the range the other way round.
    if (range.start == DataBuffer::highestAddress && range.end == 0)
        return 0;
    require(range.start >= 0 && range.end <= DataBuffer::highestAddress
                && range.start <= range.end + 1,
            "a loaded range lies within the buffer, at most one below empty",
            QStringLiteral("%1..%2").arg(range.start).arg(range.end));

    const QString saved = pathIn(folder, "saved.hex");
    require(SaveFile(saved, loaded, range, feedback), "what was loaded can be saved",
            feedback.lastStatus());

    DataBuffer reloaded;
    AddressRange reloadedRange;
    require(LoadFile(saved, reloaded, DataBuffer::highestAddress, feedback, reloadedRange),
            "a saved file loads", feedback.lastStatus());
    require(reloaded.bytes == loaded.bytes, "a save and a load keep every byte");
    if (range.start <= range.end)
        require(reloadedRange.end == range.end, "a save and a load keep the end address");

    const QString savedAgain = pathIn(folder, "saved-again.hex");
    require(SaveFile(savedAgain, reloaded, range, feedback), "what came back can be saved again");
    require(contentOf(saved) == contentOf(savedAgain), "the same bytes save as the same text");
    return 0;
}

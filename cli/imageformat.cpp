/*
 * Moves images between files and buffers, choosing Intel HEX or binary for each file. Loading and
 * saving by file name go through the session, which supplies the buffer, the feedback and the
 * signal state, and both carry a wait object that lets a signal end a blocked open. The last
 * overload needs neither session nor wait, because its caller brings an output that is already
 * open.
 */
#include "cli/imageformat.h"

#include "base/filename.h"
#include "cli/clisession.h"
#include "cli/command.h"
#include "files/inputfile.h"
#include "formats/binaryfile.h"
#include "formats/hexwriter.h"
#include "runtime/interruption.h"

namespace {

const QString formatOption = QStringLiteral("format");

// The lambda keeps a reference to the session's Interruption and asks it anew at each call, so the
// session must outlive the returned wait.
EventLoopFileWait fileWait(CliSession &session, const char *waitingText, const QString &shownFile)
{
    const Interruption &interruption = session.interruption();
    return EventLoopFileWait(session.feedback(), QString::fromLatin1(waitingText).arg(shownFile),
                             [&interruption] { return interruption.signalNumber() != 0; });
}

} // namespace

ImageFormat imageFormat(const CliSession &session, const QString &file)
{
    if (!session.parser().isSet(formatOption))
        return formatOfName(file);
    // The command line let only hex and bin through.
    return session.parser().value(formatOption) == QLatin1String("bin") ? ImageFormat::Binary
                                                                        : ImageFormat::Hex;
}

EventLoopFileWait fileWaitForLoad(CliSession &session, const QString &file)
{
    return fileWait(session, "Waiting for %1 to be written; Ctrl-C gives up.", InputFile::shownName(file));
}

std::unique_ptr<EventLoopFileWait> fileWaitForSave(CliSession &session, const QString &file)
{
    const Interruption &interruption = session.interruption();
    return std::make_unique<EventLoopFileWait>(
        session.feedback(), QStringLiteral("Waiting for %1 to be read; Ctrl-C gives up.").arg(FileName::shown(file)),
        [&interruption] { return interruption.signalNumber() != 0; });
}

bool loadImage(CliSession &session, const QString &file, AddressRange &loaded)
{
    const int chipEnd = session.chipEnd();
    const ImageFormat format = imageFormat(session, file);
    // Only a binary file needs a place from outside, since HEX records carry their own addresses.
    // For HEX the session is not asked for a range and 0 is passed.
    const int binaryStart = format == ImageFormat::Binary ? session.range({0, chipEnd}).start : 0;
    ImageLoad load;
    EventLoopFileWait wait = fileWaitForLoad(session, file);
    if (!readImageFile(file, format, binaryStart, chipEnd, session.buffer(), session.feedback(), load, &wait))
        return false;
    // Reached only after a successful read: on failure the caller's span keeps its old value and
    // the session notes no image.
    loaded = load.span;
    session.noteImage(file, load.sha256);
    return true;
}

bool saveImage(CliSession &session, const QString &file, AddressRange range)
{
    // Held until the function returns, because the save functions get only the bare pointer.
    const std::unique_ptr<EventLoopFileWait> wait = fileWaitForSave(session, file);
    if (imageFormat(session, file) == ImageFormat::Hex)
        return SaveFile(file, session.buffer(), range, session.feedback(), wait.get());
    return SaveBinaryFile(file, session.buffer(), range, session.feedback(), wait.get());
}

bool saveImage(const DataBuffer &buffer, ImageFormat format, OutputFile &output, AddressRange range,
               Feedback &feedback)
{
    if (format == ImageFormat::Hex)
        return SaveFile(output, buffer, range, feedback);
    return SaveBinaryFile(output, buffer, range, feedback);
}

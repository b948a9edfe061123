/*
 * Implements the read command, which copies a range of a part's flash into an image file or to
 * standard output. readOperation checks the options and fixes the output name, format and range;
 * ReadOperation::run then works on one board. It opens the output, reads the flash into a buffer
 * and saves the buffer, and each step runs only if the one before it succeeded. File trouble ends
 * in fileError, a failed read of the part in failed.
 */
#include "base/filename.h"
#include "cli/clisession.h"
#include "cli/command.h"
#include "cli/imageformat.h"
#include "cli/jsonresults.h"
#include "files/outputfile.h"
#include "formats/hexwriter.h"
#include "operations/readflash.h"
#include "runtime/filewait.h"

namespace {

// Registered together with the short form -o; the parser finds either spelling under this name.
const QString outputOption = QStringLiteral("output");

class ReadOperation final : public BoardOperation
{
public:
    ReadOperation(QString output, ImageFormat format, AddressRange range)
        : m_output(std::move(output)), m_format(format), m_range(range)
    {
    }

    QString name() const override { return QStringLiteral("read"); }

    int run(BoardWork &board) const override
    {
        board.noteRange(m_range);
        board.device(); // the port and the oscillator are checked before the output is opened

        // Before the first command, so that an output that cannot be written
        // costs no read of the part.
        const QString outputName = board.fileForBoard(m_output);
        // OutputFile gets a bare pointer to this object, so it must be declared first: locals are
        // destroyed in reverse order, and the output then goes before its wait.
        const std::unique_ptr<FileWait> wait = board.waitForSave(outputName);
        OutputFile output(outputName, wait.get());
        if (!openForSaving(output, board.feedback()))
            return CliExit::fileError;
        DataBuffer buffer;
        // Returning here keeps a partly filled buffer from being saved as an image.
        if (readFlash(board.device(), buffer, m_range) != OperationResult::Succeeded)
            return CliExit::failed;
        if (!saveImage(buffer, m_format, output, m_range, board.feedback()))
            return CliExit::fileError;
        // Noted after the save, so the hash belongs to an image that was written in full.
        board.noteImage(outputName, output.sha256());
        return CliExit::ok;
    }

private:
    const QString m_output;
    const ImageFormat m_format;
    const AddressRange m_range;
};

// requirePart comes first because the default range below ends at the part's last address.
std::shared_ptr<const BoardOperation> readOperation(CliSession &session)
{
    session.requirePart();
    if (!session.parser().isSet(outputOption))
        throw CliError(CliExit::usage, QStringLiteral("read needs -o FILE."));
    const QString output = session.parser().value(outputOption);
    if (wantsJson(session) && output == FileName::standardStream)
        throw CliError(CliExit::usage, QStringLiteral("--json puts the results on standard output, "
                                                      "where -o - would write the image; give -o FILE."));
    // Without --start and --end the range runs from 0 to chipEnd().
    return std::make_shared<ReadOperation>(output, imageFormat(session, output),
                                           session.range({0, session.chipEnd()}));
}

int runRead(CliSession &session)
{
    return runOnSession(session, *readOperation(session));
}

const CliCommandRegistration read({
    QStringLiteral("read"),
    QStringLiteral("read -o FILE"),
    QStringLiteral("Read the part (0000 to its end, or --start/--end) into FILE (- for stdout): "
                   "Intel HEX, or the range's bytes with --format bin or a .bin name."),
    {
        {{QStringLiteral("o"), outputOption}, QStringLiteral("read: the image file to write."),
         QStringLiteral("FILE")},
    },
    runRead,
    cliDeviceOptions | CliShared::Range | CliShared::Format,
    0,
    true, // needs --part
    readOperation,
});

} // namespace

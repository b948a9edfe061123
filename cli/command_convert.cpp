/*
 * Converts an image file by loading it into the session's buffer and saving a range of that buffer
 * to another file. The span that the load reports is printed first and then serves as the default
 * for the range to save. A failure of either file step ends the command with the status that
 * fileFailure gives.
 */
#include "base/filename.h"
#include "base/hexformat.h"
#include "cli/clisession.h"
#include "cli/command.h"
#include "cli/imageformat.h"
#include "cli/jsonresults.h"
#include "cli/loadedimage.h"
#include "formats/hexfiletexts.h"

namespace {

// Load IN as the Load command does, then save the range as the Save command does.
int runConvert(CliSession &session)
{
    const QStringList &files = session.arguments();
    if (files.size() != 2)
        throw CliError(CliExit::usage, QStringLiteral("convert needs an input and an output file."));

    // Only OUT matters here: an IN of - reads standard input and leaves standard output free for
    // the JSON line.
    const bool toStandardOutput = files.at(1) == FileName::standardStream;
    if (toStandardOutput && wantsJson(session))
        throw CliError(CliExit::usage, QStringLiteral("--json puts the results on standard output, "
                                                      "where OUT - would write the image; give a file."));

    // No value means that the load failed; OUT has not been touched by then.
    const std::optional<AddressRange> loaded = loadFileSpan(session, files.at(0));
    if (!loaded)
        return fileFailure(session);
    if (wantsJson(session)) {
        session.out() << jsonLine("convert", {{"start", jsonText(Dec4Hex(loaded->start))},
                                              {"end", jsonText(Dec4Hex(loaded->end))}})
                      << Qt::flush;
    } else {
        // With the file on stdout, the span goes with the messages.
        QTextStream errors(stderr);
        (toStandardOutput ? errors : session.out())
            << "Start=" << Dec4Hex(loaded->start) << " End=" << Dec4Hex(loaded->end) << '\n'
            << Qt::flush;
    }

    // The span printed above is what was loaded; with --start or --end the saved range can differ
    // from it.
    const AddressRange range = rangeOverLoaded(session, *loaded);
    if (!saveImage(session, files.at(1), range))
        return fileFailure(session);
    session.feedback().status(HexFileTexts::saved);
    return CliExit::ok;
}

const CliCommandRegistration convert({
    QStringLiteral("convert"),
    QStringLiteral("convert IN OUT [--part NUMBER] [--start HHHH] [--end HHHH] [--format hex|bin]"),
    QStringLiteral("Load the image file IN into an erased buffer and save the loaded range "
                   "(or --start/--end) to OUT, each in the format of its name or --format; "
                   "Intel HEX as 16-byte records; - is stdin or stdout."),
    {},
    runConvert,
    CliShared::Part | CliShared::Range | CliShared::Format,
    2,
});

} // namespace

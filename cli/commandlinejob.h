#pragma once

#include "production/productionjob.h"

#include <QString>
#include <QStringList>

#include <optional>

class CliSession;
class QCommandLineParser;
struct CliCommand;
struct JobFile;

// The options of program's serial numbers.
namespace SerialOptions {
inline const QString file = QStringLiteral("serial-file");
inline const QString counter = QStringLiteral("serial-counter");
inline const QString at = QStringLiteral("serial-at");
inline const QString bytes = QStringLiteral("serial-bytes");
inline const QString format = QStringLiteral("serial-format");
inline const QString reuseFailed = QStringLiteral("serial-reuse-failed");
} // namespace SerialOptions

// Whether the command line names several boards: --port more than once, or --sim-boards.
bool namesSeveralBoards(const QCommandLineParser &parser);

// Whether the command line asks for the production runner: a command that
// talks to a part on several boards, --repeat, serial numbers, or a line
// (--line, KELVRA_LINE). A job on one board runs on the session's.
bool asksForStation(const CliCommand &command, const CliSession &session);

// The device paths of --port values (or a job file's ports), in their order;
// two values for one device (a link and its node, or one path twice) are a
// usage error, since two boards would talk over each other on one line.
QStringList portDevices(const CliSession &session, const QStringList &ports);

// The production job the command line asks for, over the job file's (--job)
// when it names one: the command's operation (or the board operation it
// supplies), its boards, image, serial numbers, log, line and loop. A value
// the job cannot take throws CliError; none when the image could not be read
// (the reason is on the status line).
std::optional<ProductionJob> commandLineJob(const CliCommand &command, CliSession &session,
                                            const JobFile *file);

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class CliFeedback;
class CliSession;
class Interruption;
class QCommandLineParser;
struct ChipRecord;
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

// Runs the command as a station's job through the production runner, on
// every port (or simulated board) at once: each board's result line on
// stdout as it ends, its steps on stderr, and at the end the summary of
// several boards (once) or the tally (--repeat). A signal stops the run as
// it stops a job. Returns the exit status; a job refused before the start
// throws CliError. `looped` says whether the loop ran, whose status a signal
// does not change. With a job file (--job), its job is the one run, the
// options the line gives laid over its keys.
int runStation(const CliCommand &command, CliSession &session, const JobFile *file, bool &looped);

// The blocks of erase's arguments, "all" or block numbers, each a block the part has.
QList<int> requestedBlocks(const CliSession &session, const ChipRecord &part);

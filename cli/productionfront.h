#pragma once

#include "cli/commandlinejob.h"

#include <QList>
#include <QString>
#include <QStringList>

class CliFeedback;
class CliSession;
class Interruption;
struct ChipRecord;
struct CliCommand;
struct JobFile;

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

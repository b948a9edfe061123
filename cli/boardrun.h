#pragma once

#include "production/boardsummary.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class CliFeedback;
class CliSession;
class Interruption;
class ProductionLog;
class QCommandLineParser;
struct CliCommand;

// A fresh feedback with the command line's verbosity, for one board.
using CliFeedbackFactory = std::function<std::unique_ptr<CliFeedback>()>;

// Whether the command line asks for a job on several boards: the command
// talks to a part, and --port is given more than once or --sim-boards at all.
bool asksForBoards(const CliCommand &command, const QCommandLineParser &parser);

// Runs the command on every board of the command line at once, each on its
// own thread with its own link, feedback (from makeFeedback) and session.
// The session of the main thread is the only one that may use the settings
// store: it loads the parts table, maps Com1..Com4 and checks --part and --osc
// once, before any board starts. Then each board's results on stdout with its
// name in front, and the summary. Returns the exit status: 0 when every board
// succeeded, else the worst among them. A usage error before the start throws
// CliError. A signal stops every board's operation, each in its own thread;
// every board is still reported.
// With a log (--log), each board appends its own job's line from its thread;
// a board whose line cannot be written ends as a file error.
int runOnBoards(const CliCommand &command, CliSession &mainSession,
                const CliFeedbackFactory &makeFeedback, const ProductionLog *log);

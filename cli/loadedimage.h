#pragma once

#include "base/databuffer.h"

#include <QString>

#include <optional>

class CliSession;

// The one FILE argument of a command ("program FILE"); a usage error otherwise.
QString fileArgument(const CliSession &session, const QString &command);

// Loads FILE into the session's buffer as the Load command does (a binary
// one from --start) and returns the span it filled. Nothing when the load failed; its reason is on the
// status line.
std::optional<AddressRange> loadFileSpan(CliSession &session, const QString &file);

// The range to work on after a load: the loaded span, with --start and --end
// laid over it where given.
AddressRange rangeOverLoaded(const CliSession &session, const AddressRange &loaded);

// Loads FILE into the session's buffer as the Load command does and returns
// the range to work on: the file's span, with --start and --end laid over it
// where given. Nothing when the load failed; its reason is on the status line.
// A file of address records only gives a range with its start above its end,
// which the transfers refuse with their own text.
std::optional<AddressRange> loadImageFile(CliSession &session, const QString &file);

// The exit status of a file that could not be read or written; the reader's
// or the writer's reason, already on the status line, is printed even in
// quiet mode.
int fileFailure(CliSession &session);

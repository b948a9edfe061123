#pragma once

#include "image/databuffer.h"

#include <QString>

#include <optional>

class CliSession;

// The one FILE argument of a command ("program FILE"); a usage error otherwise.
QString fileArgument(const CliSession &session, const QString &command);

// Loads FILE into the session's buffer as the Load command does and returns
// the range to work on: the file's span, with --start and --end laid over it
// where given. Nothing when the load failed; its reason is on the status line.
// An empty file gives a range with its start above its end, which the
// transfers refuse with their own text.
std::optional<AddressRange> loadImageFile(CliSession &session, const QString &file);

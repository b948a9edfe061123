#pragma once

#include "production/productionjob.h"

#include <QString>

class CliSession;

// The options of the line of stations (CliShared::Line).
namespace LineOptions {
inline const QString line = QStringLiteral("line");       // also KELVRA_LINE
inline const QString station = QStringLiteral("station");
} // namespace LineOptions

// The line of the command line: --line (or KELVRA_LINE) and --station, whose
// default is the host name; none without --line. --station without a line
// is a usage error.
LineSettings lineSettings(const CliSession &session);

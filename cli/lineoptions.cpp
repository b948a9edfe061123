/*
 * Turns --line and --station into LineSettings, or throws a usage error when they do not fit
 * together.
 */
#include "cli/lineoptions.h"

#include "cli/clisession.h"
#include "cli/command.h"

#include <QSysInfo>

LineSettings lineSettings(const CliSession &session)
{
    LineSettings line;
    const std::optional<QString> conninfo = session.defaultedOption(LineOptions::line);
    const bool stationGiven = session.parser().isSet(LineOptions::station);
    if (!conninfo) {
        if (stationGiven)
            throw CliError(CliExit::usage, QStringLiteral("--station needs --line CONNINFO."));
        return line;
    }
    // Blanks alone count as no CONNINFO, but an accepted one is kept untrimmed.
    if (conninfo->trimmed().isEmpty())
        throw CliError(CliExit::usage, QStringLiteral("--line needs the server's CONNINFO."));
    line.conninfo = *conninfo;
    line.station = stationGiven ? session.parser().value(LineOptions::station) : QSysInfo::machineHostName();
    // Covers both sources of the name: an empty --station and a host without a name.
    if (line.station.isEmpty())
        throw CliError(CliExit::usage, QStringLiteral("--station needs the station's NAME."));
    return line;
}

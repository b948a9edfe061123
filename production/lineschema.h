#pragma once

#include <QString>

class LineConnection;

// The line's tables and functions on its server, in the schema "kelvra":
//   schema_version  the versions of this schema that were set up, one row each
//   counters        a named counter: the next number and the last (or none)
//   returned        numbers given back by failed boards, handed out first
//   taken           every number handed out: to which station, when

// Stations change them only through take_serial() and give_back_serial(),
// which run with the owner's rights (SECURITY DEFINER), and by adding
// records. The role kelvra_station (NOLOGIN) may do just that; kelvra_reader
// may read everything. The admin grants them to the login roles.
namespace LineSchema {

// The version this program sets up and expects.
inline constexpr int version = 1;

// Creates the schema, or upgrades it to `version`, in one transaction; runs
// again as often as wanted. Returns the version found before. Throws
// JobError: the server cannot be reached, refused (no right to create), or
// holds a newer version than this program knows (2).
int setUp(LineConnection &connection);

// Refuses a server whose schema is missing or of another version (2), with
// what to do; throws JobError.
void requireCurrent(LineConnection &connection);

} // namespace LineSchema

#pragma once

// The exit statuses of a job, shared by every production front end: kelvra-cli
// ends with them, and the production log records them.
namespace JobExit {
inline constexpr int ok = 0;
inline constexpr int failed = 1;   // the operation ran and failed
inline constexpr int usage = 2;    // bad arguments, or a question that needs --yes
inline constexpr int fileError = 3;
} // namespace JobExit

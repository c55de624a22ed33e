// talvek-check --lint: a configuration directory checked as the exit reads it,
// through the exit's own configuration check, printed as "file:line: kind: text"
// lines or as one JSON object.
#pragma once

#include "tools/talvek_check_options.hpp"

namespace check {

// Checks talvek.ini of the configuration directory and every per-channel file the
// exit could read. Status: 0 clean or notes only, 1 findings, 2 a file or directory
// unreadable.
int RunLint(const Options& opt);

}  // namespace check

// talvek-check --lint: a configuration directory checked as the exit reads it,
// through the exit's own configuration check, printed as "finding: file:line: kind:
// text" (or "note: ...") lines or as one JSON object; and --lint-file, one file of it.
#pragma once

#include "tools/talvek_check_options.hpp"

namespace check {

// Checks talvek.ini of the configuration directory and every per-channel file the
// exit could read. Status: 0 clean or notes only, 1 findings, 2 a file or directory
// unreadable.
int RunLint(const Options& opt);

// Checks the one file opt.lintFile as the exit would read it in place of opt.lintAs
// (default: its own name) in the configuration directory of opt.config, with the
// rest of the directory as it is: talvek.ini with its log file and per-channel
// directory, or a per-channel file weighed against the directory's talvek.ini and
// named among the other files of its per-channel directory. Only the file's own
// findings are printed. Status as RunLint's; 2 also for an --as that names no file
// of a configuration.
int RunLintFile(const Options& opt);

}  // namespace check

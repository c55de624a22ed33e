// talvek-check's dry run: the configuration copied into a scratch directory with
// its log redirected there, one channel offered to the exit, and the report.
#pragma once

#include <string>

#include "common/zetini.hpp"
#include "tools/talvek_check_options.hpp"

namespace check {

// The log file that the configuration in ini (talvek.ini as one reading loaded it)
// names, as the exit resolves it at initialisation for the queue manager qmgr: by
// the exit's own reading of the log settings (tokens expanded, a bare name placed
// in configDir). That reading works on a scratch file holding only the LogFile
// value, at level Q and without rotation, so that it writes nothing anywhere. ""
// when the configuration names none, or a name the exit refuses: the module's
// built-in default applies.
std::string ExitLogFile(IniFile* ini, const std::string& configDir, const std::string& qmgr);

// Runs the dry run that opt asks for with the module at modulePath and prints its
// report. Status: kDefined, kRefused, or kUsage for an error.
int RunDryRun(const Options& opt, const std::string& modulePath);

}  // namespace check

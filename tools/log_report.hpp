// talvek-check --report: what the exit decided, from the JSON records of its logs
// (LogFormat = JSON; text lines are for people and are skipped): decisions per
// channel type and per rule, the refused and would-refuse channels, the channels
// admitted under AuditOnly = Y that the policy refuses (the list to review before
// switching audit mode off: each would-refuse channel, until a later admission by
// every rule takes it off; a later refusal is noted), and the changes written per
// channel.
#pragma once

#include <string>
#include <vector>

#include "tools/talvek_check_options.hpp"

namespace check {

// The files a log argument stands for, oldest first: its numbered backups that
// exist, from the highest number (BackupLogFileCount at most 99) down to 1, then the
// log itself. An argument that is itself a numbered backup stands for itself.
std::vector<std::string> LogFilesOf(const std::string& log);

// Prints the report of opt.reportFiles (text, or one JSON object with --json).
// Returns 0, or 2 (after a message) when no file could be read.
int RunReport(const Options& opt);

}  // namespace check

// talvek-check --chlauth: the channel authentication records (MQSC commands) that
// apply at every start of a channel the address and name rules that the exit
// applies when it defines one, read from the configuration as the exit reads it.
#pragma once

#include "tools/talvek_check_options.hpp"

namespace check {

// Prints the commands for the configuration directory of opt (as text, or as one
// JSON object), with RUNCHECK lines for opt.runcheck. Status: 0 every entry
// translated, 1 some entry not translated or the policy not expressible by
// records (the records are then not the whole policy), 2 unreadable input or a
// bad --runcheck address.
int RunChlauth(const Options& opt);

}  // namespace check

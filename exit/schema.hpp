// What the exit knows, written once for the module and its tools: the automatic-
// definition reasons, the keys of talvek.ini and of a per-channel file, and the
// admission rules, each as one row of a table. Header-only and constexpr; it sees
// only the common library and the MQ layer, never the exit's block, so that
// talvek-check, the simulator and the configuration check read the same rows the
// module reads. The module binds the rows to the fields of its block in
// exit/config_keys.hpp.
//
// The rows live in one header per table: exit/schema_reasons.hpp (the reasons),
// exit/schema_keys.hpp (talvek.ini), exit/schema_channel_keys.hpp (a per-channel
// file), exit/schema_exits.hpp (its exit pairs), exit/schema_rules.hpp (the
// admission rules), exit/schema_identity.hpp (the channel's identity as the lines
// name it) and exit/schema_decision.hpp (the decision record).
#pragma once

#include "exit/schema_channel_keys.hpp"
#include "exit/schema_decision.hpp"
#include "exit/schema_exits.hpp"
#include "exit/schema_identity.hpp"
#include "exit/schema_keys.hpp"
#include "exit/schema_reasons.hpp"
#include "exit/schema_rules.hpp"

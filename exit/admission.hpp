// The admission of an automatic definition: the channel's identity captured into
// the block and the admission rules tried in turn.
#pragma once

#include "exit/schema.hpp"
#include "exit/talvek.hpp"
#include "mq/mqi.hpp"

// Decides one automatic definition with a valid block; sets ExitResponse. Returns the
// decision: the admission rule that refused it (after its refusal line), or under
// AuditOnly = Y the first that would have (the channel admitted, after a line that
// says so for each rule that would refuse); rule 0 when every rule admitted it.
AdmissionDecision ProcessAutoDefinition(PMQCXP parms, PMQCD definition, MG* block);

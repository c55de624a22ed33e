// The overrides of an admitted channel: its per-channel file's values (found and
// loaded by exit/channel_file.hpp) checked against the partner and applied to the
// channel's definition. Chad (channel auto-definition) names the overrides, Chl one
// channel's file and its values.
#pragma once

#include "exit/change_record.hpp"
#include "exit/talvek.hpp"
#include "mq/mqi.hpp"

// Applies the per-channel file to an admitted channel's definition: finds the file
// (named after the queue manager in lower case, else "talvek"; a name holding '/'
// is never used), reads it, checks the partner and writes the switched-on fields.
// An empty connection name, MCA user or security exit keeps the proposed value.
// EXIT_OK, or EXIT_INVALID when the partner matches none of the file's Partner
// patterns (or the file exists but cannot be read) while RefusePartnerMismatch is
// Y: the caller then refuses the channel (or under AuditOnly logs that it would).
// The overrides are never written for a partner that does not match. With record
// not null, the definition's fields are taken into it just before the overrides
// are written (record->taken), so that a call that writes none takes nothing.
struct OverrideRecord {
  bool taken = false;
  DefinitionFields proposed;  // as proposed, when taken
};
int ProcessChad(PMQCXP parms, PMQCD definition, MG* block, OverrideRecord* record = nullptr);
// Writes value blank-padded into the width characters at field (cut to width, no
// terminator) and logs it at level V. A width of 0 or less writes nothing.
void UpdateChlDef(char* field, const char* value, int width, const char* label, MG* block);

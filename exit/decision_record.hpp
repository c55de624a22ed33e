// The fields of a decision line as members of its log record: the JSON log format
// writes them beside the line's message, the text format leaves them out.
#pragma once

#include <cstddef>

#include "common/zetio.hpp"
#include "exit/change_record.hpp"
#include "exit/schema.hpp"
#include "exit/talvek.hpp"

struct DecisionRecord {
  // The identity and the rule (10), and a changes object (2) of every field.
  LogMember members[12 + CHANGE_RECORD_FIELD_COUNT];
  std::size_t count;
};

// Fills *record for event (kEventAllowed, ...) of the call: the names captured in
// block as they are, the type word of the call's reason, the key and feedback code
// of rule ("" and 0 for none) and whether AuditOnly is Y. The record refers to
// block's names: it lives no longer than the call.
void MakeDecisionRecord(DecisionRecord* record, const char* event, const MQCXP* parms,
                        const MG* block, const AdmissionRule* rule);
// Adds the changes object: each field by its name with its new value.
void AddChanges(DecisionRecord* record, const ChangedField* fields, int count);

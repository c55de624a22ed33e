/*
 * Builds the flat member list of a decision's log record. MakeDecisionRecord restarts the list and
 * writes ten identity and rule members; AddChanges may then append one changes object, so it has
 * to run second and at most once per record.
 */
#include "exit/decision_record.hpp"

#include <string_view>

namespace {

// Appends without a bounds check: the callers' fixed number of members keeps count inside the
// array. Only a view of text is stored, so its characters must outlive the record.
void Add(DecisionRecord* record, const char* name, std::string_view text) {
  record->members[record->count++] = {name, LOG_MEMBER_TEXT, text, 0};
}

void AddNumber(DecisionRecord* record, const char* name, LogMemberKind kind, long long n) {
  record->members[record->count++] = {name, kind, {}, n};
}

}  // namespace

void MakeDecisionRecord(DecisionRecord* record, const char* event, const MQCXP* parms,
                        const MG* block, const AdmissionRule* rule) {
  record->count = 0;
  const AutoReasonRow* reason = FindAutoReason(parms->ExitReason);
  Add(record, kMemberEvent, event);
  Add(record, kMemberQMgr, block->QMgrName);
  Add(record, kMemberChannel, block->ChannelName);
  Add(record, kMemberType, reason != nullptr ? reason->typeWord : "");
  Add(record, kMemberConName, block->ConName);
  Add(record, kMemberPartner, block->PartnerName);
  Add(record, kMemberRemoteUser, block->RemoteUserId);
  Add(record, kMemberRule, rule != nullptr ? RuleKey(*rule, parms->ExitReason) : "");
  AddNumber(record, kMemberRuleCode, LOG_MEMBER_NUMBER, rule != nullptr ? rule->feedback : 0);
  AddNumber(record, kMemberAuditOnly, LOG_MEMBER_BOOL, block->AuditOnly == 'Y' ? 1 : 0);
}

void AddChanges(DecisionRecord* record, const ChangedField* fields, int count) {
  record->members[record->count++] = {kMemberChanges, LOG_MEMBER_OBJECT, {}, 0};
  // The cap keeps room for the closing member: 10 + 1 + CHANGE_RECORD_FIELD_COUNT members leave
  // exactly one slot.
  for (int i = 0; i < count && i < CHANGE_RECORD_FIELD_COUNT; ++i) {
    Add(record, fields[i].name, fields[i].value);
  }
  record->members[record->count++] = {nullptr, LOG_MEMBER_END, {}, 0};
}

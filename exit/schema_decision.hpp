// The decision record the exit leaves in the exit user area, and the names of a
// decision line's members in a JSON log record. Part of the schema (exit/schema.hpp).
#pragma once

#include <cstddef>
#include <cstring>
#include <iterator>

#include "exit/schema_rules.hpp"
#include "mq/mqi.hpp"

// ---- The decision record --------------------------------------------------------------
// What the exit decided in its last automatic-definition call, kept in its own part
// of the exit user area (after the block's address), which the queue manager hands
// back untouched: the simulator and talvek-check read the deciding rule from it.
// Cleared at the start of every call, written at the end of an automatic definition.
struct AdmissionDecision {
  unsigned char rule;   // 1 + the index in kAdmissionRules of the rule that refused (or
                        // under AuditOnly would have); 0: every rule admitted
  unsigned char flags;  // DECISION_...
};
enum DecisionFlags : unsigned char {
  DECISION_MADE = 1u << 0,         // an automatic definition was decided by the rules
  DECISION_WOULD_REFUSE = 1u << 1, // AuditOnly = Y admitted a channel that rule refuses
};
// Where the record lies in the exit user area: after the block's address.
inline constexpr std::size_t kDecisionOffset = sizeof(void*);
static_assert(kDecisionOffset + sizeof(AdmissionDecision) <= MQ_EXIT_USER_AREA_LENGTH,
              "the decision record fits after the block's address in the exit user area");
static_assert(std::size(kAdmissionRules) < 255);

// The decision record in parms's exit user area, as the last call left it.
inline AdmissionDecision DecisionOf(const MQCXP& parms) {
  AdmissionDecision d;
  std::memcpy(&d, parms.ExitUserArea + kDecisionOffset, sizeof d);
  return d;
}

// Writes d as the decision record into parms's exit user area; the block's address
// before it is left as it is.
inline void StoreDecision(MQCXP* parms, const AdmissionDecision& d) {
  std::memcpy(parms->ExitUserArea + kDecisionOffset, &d, sizeof d);
}

// The rule the record names, or null (none, or a value that is no rule).
inline const AdmissionRule* DecidingRule(const AdmissionDecision& d) {
  if (d.rule == 0 || d.rule > std::size(kAdmissionRules)) return nullptr;
  return &kAdmissionRules[d.rule - 1];
}

// ---- Decision records ------------------------------------------------------------------
// The JSON log format gives each decision line its fields as members of the line's
// object; talvek-check --report reads them by these names.
inline constexpr char kEventAllowed[] = "allowed";
inline constexpr char kEventRefused[] = "refused";
inline constexpr char kEventWouldRefuse[] = "would_refuse";  // AuditOnly = Y, per rule
inline constexpr char kEventChanged[] = "changed";           // the overrides' changes
inline constexpr char kMemberEvent[] = "event";
inline constexpr char kMemberQMgr[] = "qmgr";
inline constexpr char kMemberChannel[] = "channel";
inline constexpr char kMemberType[] = "type";          // the type word of the reason's row
inline constexpr char kMemberConName[] = "conname";
inline constexpr char kMemberPartner[] = "partner";
inline constexpr char kMemberRemoteUser[] = "remote_user";
inline constexpr char kMemberRule[] = "rule";          // RuleKey of the deciding rule, or ""
inline constexpr char kMemberRuleCode[] = "rule_code"; // its feedback code, or 0
inline constexpr char kMemberAuditOnly[] = "audit_only";
inline constexpr char kMemberChanges[] = "changes";    // field name -> new value

// The admission rules, in the order the exit applies them, with their refusal lines
// and feedback codes. Part of the schema (exit/schema.hpp).
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "exit/schema_identity.hpp"
#include "exit/schema_keys.hpp"
#include "exit/schema_reasons.hpp"
#include "mq/mqi.hpp"

// ---- Admission rules ------------------------------------------------------------------
// The refusal line of each rule: the exit writes it with these formats (macros, so
// that the compiler checks each call's arguments against its format). Tools learn
// the rule that decided from the decision record below, never from these lines.
// Each format is the line without its end: a refusal line ends with the feedback
// code the exit gives the queue manager (TALVEK_REFUSAL_END), a line under AuditOnly,
// which refuses nothing, with the line feed alone.
#define TALVEK_REFUSAL_IDENTITY TALVEK_IDENTITY_FORMAT
#define TALVEK_REFUSAL_TYPE_OFF \
  "Automatic channel creation for %s is turned off: " TALVEK_REFUSAL_IDENTITY
#define TALVEK_REFUSAL_PATTERN(label) \
  "Failed " label " Regular Expression for " TALVEK_REFUSAL_IDENTITY
#define TALVEK_REFUSAL_BLOCK_IP "Failed BlockIP for " TALVEK_REFUSAL_IDENTITY
#define TALVEK_REFUSAL_ALLOW_IP TALVEK_REFUSAL_PATTERN("IP Address")
#define TALVEK_REFUSAL_NAMING_STANDARD TALVEK_REFUSAL_PATTERN("NamingStandard")
#define TALVEK_REFUSAL_PARTNER \
  "Failed Partner Name for " TALVEK_IDENTITY_CHANNEL_FORMAT " " TALVEK_IDENTITY_VALUE("PartnerName")
// The end of a refusal line: the rule's feedback code.
#define TALVEK_REFUSAL_END " Feedback=%ld\n"
// AuditOnly = Y: the refusal line of the rule that would refuse, after this prefix
// and the rule's key, and without the feedback code.
#define TALVEK_AUDIT_PREFIX "AuditOnly: the channel would be refused by %s: "

enum AdmissionRuleId : int {
  RULE_TYPE_SWITCH,      // the reason's Allow... switch
  RULE_BLOCK_IP,         // the connection name against BlockIP and BlockIP.<type>
  RULE_ALLOW_IP,         // the connection name against AllowIP (or AllowIP.<type>)
  RULE_NAMING_STANDARD,  // the channel name against NamingStandard (or its per-type form)
  RULE_PARTNER,          // RefusePartnerMismatch: the partner against the Partner patterns
};

// One admission rule, in the order the exit applies them; the first refusal decides.
struct AdmissionRule {
  AdmissionRuleId id;
  const char* key;          // the list read under onSwitch; null for a rule of no such list
  const char* onSwitch;     // the switch that turns the rule on; null: see the rule
  const char* filterLabel;  // the list filter's name for what it matches
  const char* refusal;      // the format of the exit's refusal line, without its end
  const char* name;         // the key that names the rule; null: the reason's type switch
  const char* meaning;      // what a refusal by the rule says of the channel, as
                            // talvek-check explains the rule
  // The Feedback of MQCXP when the rule refuses a channel, which the queue manager's
  // channel auto-definition event carries: MQFB_APPL_FIRST and the rule's number,
  // written out so that a published code never changes.
  MQLONG feedback;
};

inline constexpr AdmissionRule kAdmissionRules[] = {
    {RULE_TYPE_SWITCH, nullptr, nullptr, nullptr, TALVEK_REFUSAL_TYPE_OFF, nullptr,
     "automatic definition of this channel type is switched off", 65537},
    // Active when BlockIP (or the type's BlockIP.<type>) is present and not empty.
    {RULE_BLOCK_IP, nullptr, nullptr, "BlockIP", TALVEK_REFUSAL_BLOCK_IP, "BlockIP",
     "the connection name matches the block list", 65538},
    {RULE_ALLOW_IP, "AllowIP", "UseAllowIP", "IP Address", TALVEK_REFUSAL_ALLOW_IP, "AllowIP",
     "the connection name matches none of its patterns", 65539},
    {RULE_NAMING_STANDARD, "NamingStandard", "UseNamingStandard", "ChannelName",
     TALVEK_REFUSAL_NAMING_STANDARD, "NamingStandard",
     "the channel name matches none of its patterns", 65540},
    // Decided with the per-channel file, after the rules above admitted the channel.
    {RULE_PARTNER, nullptr, nullptr, "Partner Name", TALVEK_REFUSAL_PARTNER,
     "RefusePartnerMismatch",
     "the partner matches none of the per-channel file's Partner patterns, or the file "
     "cannot be read",
     65541},
};

// Each rule's feedback code is its own and lies in the applications' range.
constexpr bool FeedbackCodesDistinct() {
  for (std::size_t i = 0; i < std::size(kAdmissionRules); ++i) {
    const MQLONG code = kAdmissionRules[i].feedback;
    if (code < MQFB_APPL_FIRST || code > MQFB_APPL_LAST) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (kAdmissionRules[j].feedback == code) return false;
    }
  }
  return true;
}
static_assert(FeedbackCodesDistinct(), "one feedback code per rule, within MQFB_APPL_FIRST..LAST");

constexpr bool RulesInOrder() {
  for (std::size_t i = 0; i < std::size(kAdmissionRules); ++i) {
    if (kAdmissionRules[i].id != static_cast<int>(i)) return false;
    const AdmissionRule& r = kAdmissionRules[i];
    if (r.meaning == nullptr || r.meaning[0] == '\0') return false;
    if (r.name != nullptr && FindIniKey(r.name) < 0) return false;
    if (r.key == nullptr) continue;
    const int list = FindIniKey(r.key);
    if (list < 0 || kIniKeys[list].kind != KEY_PATTERN_LIST ||
        std::string_view(kIniKeys[list].readUnder) != r.onSwitch) {
      return false;
    }
  }
  return true;
}
static_assert(RulesInOrder(),
              "each rule sits at its id, names a key, says what it means, and its list is a key "
              "read under its switch");

// The key that names rule for a channel of reason: the rule's key, or the reason's
// type switch ("" for a reason that is no automatic definition).
constexpr const char* RuleKey(const AdmissionRule& rule, MQLONG reason) {
  if (rule.name != nullptr) return rule.name;
  const AutoReasonRow* r = FindAutoReason(reason);
  return r != nullptr ? r->switchKey : "";
}

// The index in kAdmissionRules of the rule that key names (as RuleKey names it):
// the rule of that name, or for the type switch of any reason ("AllowRcvr", ...)
// the type switch rule; -1 for a key that names no rule. An index, not an address,
// so that the check below stays a constant expression in the sanitizer build.
constexpr int FindRuleByKey(std::string_view key) {
  for (std::size_t i = 0; i < std::size(kAdmissionRules); ++i) {
    const char* name = kAdmissionRules[i].name;
    if (name != nullptr && key == name) return static_cast<int>(i);
  }
  for (const AutoReasonRow& r : kAutoReasons) {
    if (key == r.switchKey) return RULE_TYPE_SWITCH;
  }
  return -1;
}

// Each rule's key, for every reason, finds that rule again.
constexpr bool RuleKeysFindTheirRules() {
  for (std::size_t i = 0; i < std::size(kAdmissionRules); ++i) {
    const char* name = kAdmissionRules[i].name;
    for (const AutoReasonRow& r : kAutoReasons) {
      if (FindRuleByKey(name != nullptr ? name : r.switchKey) != static_cast<int>(i)) return false;
    }
  }
  return true;
}
static_assert(RuleKeysFindTheirRules(), "FindRuleByKey answers every key RuleKey gives");

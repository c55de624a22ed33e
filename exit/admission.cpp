// The admission rules of an automatic definition: the per-type switch, the block
// list, the connection-name patterns, the naming standard and the partner, in that
// order; the first refusal decides (under AuditOnly = Y none refuses, each says
// that it would).
#include "exit/admission.hpp"

#include <array>
#include <cstring>
#include <iterator>
#include <string_view>

#include "common/fixed.hpp"
#include "common/zetcmn.hpp"
#include "common/zetio.hpp"
#include "common/zetcmn/address_list.hpp"
#include "exit/change_record.hpp"
#include "exit/config_keys.hpp"
#include "exit/decision_record.hpp"
#include "exit/overrides.hpp"
#include "exit/talvek.hpp"
#include "mq/zetmq.hpp"

namespace {

constexpr char kUnit[] = "talvek";

// The call's names as its log lines show them, escaped once per call: a byte that a
// partner sends can neither start a line nor reach a terminal as it is. Sized so
// that no name is ever cut.
struct ShownNames {
  char QMgrName[EscapedSize(sizeof(MG::QMgrName) - 1)];
  char ChannelName[EscapedSize(sizeof(MG::ChannelName) - 1)];
  char ConName[EscapedSize(sizeof(MG::ConName) - 1)];
  char RemoteUserId[EscapedSize(sizeof(MG::RemoteUserId) - 1)];
  char PartnerName[EscapedSize(sizeof(MG::PartnerName) - 1)];
};

void ShowNames(const MG* block, ShownNames* shown) {
  EscapeText(shown->QMgrName, block->QMgrName);
  EscapeText(shown->ChannelName, block->ChannelName);
  EscapeText(shown->ConName, block->ConName);
  EscapeText(shown->RemoteUserId, block->RemoteUserId);
  EscapeText(shown->PartnerName, block->PartnerName);
}

// The bytes of a fixed MQCXP field up to its first NUL, escaped.
template <std::size_t N, std::size_t M>
const char* ShowField(char (&shown)[N], const MQCHAR (&field)[M]) {
  static_assert(N >= EscapedSize(M));
  EscapeText(shown, std::string_view(field, ::strnlen(field, M)));
  return shown;
}

// Writes the refusal line of rule, which names reason's switch for the type switch;
// under audit, prefixed so that it says the channel would be refused by the rule.
void LogRefusal(PMQCXP parms, const MG* block, const ShownNames& shown, const AdmissionRule& rule,
                bool audit) {
  const LogIniFileParms* log = block->pLogIniFileParms;
  const char* ruleKey = RuleKey(rule, parms->ExitReason);
  DecisionRecord record;
  MakeDecisionRecord(&record, audit ? kEventWouldRefuse : kEventRefused, parms, block, &rule);
  // Each format twice, plain and after the audit prefix, so that the compiler checks
  // both against their arguments.
#define TALVEK_LOG_REFUSAL(format, ...)                                                   \
  do {                                                                                    \
    if (audit) {                                                                          \
      LOG_RECORD_IF(log, LOG_ERROR, LABEL_ERROR, record.members, record.count,            \
                    TALVEK_AUDIT_PREFIX format "\n", ruleKey, __VA_ARGS__);               \
    } else {                                                                              \
      LOG_RECORD_IF(log, LOG_ERROR, LABEL_ERROR, record.members, record.count,            \
                    format TALVEK_REFUSAL_END, __VA_ARGS__,                               \
                    static_cast<long>(rule.feedback));                                    \
    }                                                                                     \
  } while (0)
  switch (rule.id) {
    case RULE_TYPE_SWITCH: {
      char reasonName[64];
      TALVEK_LOG_REFUSAL(TALVEK_REFUSAL_TYPE_OFF, GetExitReason(parms->ExitReason, reasonName),
                         shown.QMgrName, shown.ChannelName, shown.ConName, shown.RemoteUserId);
      break;
    }
    case RULE_BLOCK_IP:
      TALVEK_LOG_REFUSAL(TALVEK_REFUSAL_BLOCK_IP, shown.QMgrName, shown.ChannelName,
                         shown.ConName, shown.RemoteUserId);
      break;
    case RULE_ALLOW_IP:
      TALVEK_LOG_REFUSAL(TALVEK_REFUSAL_ALLOW_IP, shown.QMgrName, shown.ChannelName,
                         shown.ConName, shown.RemoteUserId);
      break;
    case RULE_NAMING_STANDARD:
      TALVEK_LOG_REFUSAL(TALVEK_REFUSAL_NAMING_STANDARD, shown.QMgrName, shown.ChannelName,
                         shown.ConName, shown.RemoteUserId);
      break;
    case RULE_PARTNER:
      TALVEK_LOG_REFUSAL(TALVEK_REFUSAL_PARTNER, shown.QMgrName, shown.ChannelName,
                         shown.ConName, shown.PartnerName);
      break;
  }
#undef TALVEK_LOG_REFUSAL
}

AdmissionDecision Decided(const AdmissionRule& rule, bool audit) {
  AdmissionDecision d{};
  d.rule = static_cast<unsigned char>(&rule - kAdmissionRules + 1);
  d.flags = static_cast<unsigned char>(DECISION_MADE | (audit ? DECISION_WOULD_REFUSE : 0));
  return d;
}

// Refuses the call after the refusal line of rule, and tells the queue manager
// which rule refused it through Feedback.
AdmissionDecision Refuse(PMQCXP parms, const MG* block, const ShownNames& shown,
                         const AdmissionRule& rule) {
  parms->ExitResponse = MQXCC_SUPPRESS_FUNCTION;
  parms->Feedback = rule.feedback;
  LogRefusal(parms, block, shown, rule, false);
  return Decided(rule, false);
}

constexpr std::size_t kReasonCount = kAutoReasonCount;

// The keys each rule reads, as positions in kKeyBindings, found once when the module
// is built rather than by name at every call: its switch, its global list and, for
// each reason (in the order of kAutoReasons), the type's own list; -1 for none.
struct RuleBindings {
  int onSwitch;
  int list;
  int perType[kReasonCount];
};

constexpr RuleBindings BindingsOf(const AdmissionRule& rule) {
  RuleBindings b{};
  b.onSwitch = rule.onSwitch != nullptr ? FindIniKey(rule.onSwitch) : -1;
  const char* base = rule.key != nullptr ? rule.key : rule.name;
  const int list = base != nullptr ? FindIniKey(base) : -1;
  b.list = list >= 0 && kIniKeys[list].kind == KEY_PATTERN_LIST ? list : -1;
  for (std::size_t r = 0; r < kReasonCount; ++r) {
    b.perType[r] = b.list >= 0 ? FindPerTypeKey(base, kAutoReasons[r].reason) : -1;
  }
  return b;
}

constexpr auto kRuleBindings = [] {
  std::array<RuleBindings, std::size(kAdmissionRules)> all{};
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = BindingsOf(kAdmissionRules[i]);
  return all;
}();

// Every list rule has its list, and each switch it names is bound.
constexpr bool RuleBindingsComplete() {
  for (std::size_t i = 0; i < kRuleBindings.size(); ++i) {
    const AdmissionRuleId id = kAdmissionRules[i].id;
    const bool hasList = id == RULE_BLOCK_IP || id == RULE_ALLOW_IP || id == RULE_NAMING_STANDARD;
    if (hasList != (kRuleBindings[i].list >= 0)) return false;
    if ((kAdmissionRules[i].onSwitch != nullptr) != (kRuleBindings[i].onSwitch >= 0)) return false;
  }
  // The type switch rule reads each reason's switch where its key is bound.
  for (std::size_t r = 0; r < kReasonCount; ++r) {
    const int key = FindIniKey(kAutoReasons[r].switchKey);
    if (key < 0 || kKeyBindings[key].offset != offsetof(MG, TypeSwitches) + r) return false;
  }
  return true;
}
static_assert(RuleBindingsComplete());

// The binding of a rule's list for the call's channel type: the type's own form when
// that is present (read only under the rule's switch), else the global list. A
// per-type list cut to nothing is still the type's list: an empty list admits
// nothing.
const KeyBinding& ListFor(const MG* block, const RuleBindings& b, std::size_t reason) {
  const int perType = b.perType[reason];
  if (perType >= 0 && (block->PresentKeys & PresentBit(kKeyBindings[perType])) != 0) {
    return kKeyBindings[perType];
  }
  return kKeyBindings[b.list];
}

// True when the list bound by list cannot be read as written: its rule refuses,
// after a line that says which list.
bool Unreadable(const KeyBinding& list, const MG* block) {
  if ((block->UnreadableKeys & PresentBit(list)) == 0) return false;
  LOG_IF(block->pLogIniFileParms, LOG_ERROR, LABEL_ERROR,
         "%s cannot be read as written (see the error at initialisation): its rule refuses "
         "the channel\n",
         list.row->name);
  return true;
}

// True when the connection name matches the block list bound by list (present and
// not empty), or the list cannot be read as written.
bool Blocked(const KeyBinding& list, const MG* block, bool asDefined,
             const AdmissionRule& rule) {
  if (Unreadable(list, block)) return true;
  const char* text = TextOf(block, list);
  return text[0] != '\0' &&
         FilterConnectionAgainstList(block->ConName, asDefined, ConnectionEntries::kAny, text,
                                     rule.filterLabel, block->pLogIniFileParms) == 0;
}

// True when rule admits the call of reason (its row in kAutoReasons): its switch is
// off, or what it matches passes. The partner rule is decided with the per-channel
// file (ProcessChad).
bool Admits(const AdmissionRule& rule, std::size_t reason, MG* block) {
  // A connection name as the remote definition writes it may be a list of entries,
  // each with a port or a host name.
  const bool asDefined = !kAutoReasons[reason].inbound;
  const RuleBindings& b = kRuleBindings[rule.id];
  switch (rule.id) {
    case RULE_TYPE_SWITCH:
      // Each reason row's Allow... switch is its letter of TypeSwitches.
      return block->TypeSwitches[reason] == 'Y';
    case RULE_BLOCK_IP: {
      // The type's own block list adds to the global one: both are checked.
      const int perType = b.perType[reason];
      return !Blocked(kKeyBindings[b.list], block, asDefined, rule) &&
             (perType < 0 || !Blocked(kKeyBindings[perType], block, asDefined, rule));
    }
    case RULE_ALLOW_IP: {
      // A list marked unreadable refuses even with its switch read as off: the
      // switch itself may be what could not be read.
      const KeyBinding& list = ListFor(block, b, reason);
      if (Unreadable(list, block)) return false;
      if (SwitchOf(block, kKeyBindings[b.onSwitch]) != 'Y') return true;
      return FilterConnectionAgainstList(block->ConName, asDefined, ConnectionEntries::kEvery,
                                         TextOf(block, list), rule.filterLabel,
                                         block->pLogIniFileParms) == 0;
    }
    case RULE_NAMING_STANDARD: {
      const KeyBinding& list = ListFor(block, b, reason);
      if (Unreadable(list, block)) return false;
      if (SwitchOf(block, kKeyBindings[b.onSwitch]) != 'Y') return true;
      return FilterStringAgainstPattern(block->ChannelName, TextOf(block, list),
                                        rule.filterLabel, block->pLogIniFileParms) == 0;
    }
    case RULE_PARTNER:
      return true;
  }
  return true;
}

// The room the change record's line takes in a log line: the logger's own line less
// its prefix, so that the line is formatted on the stack and never allocates; a
// longer record is cut with "...".
constexpr std::size_t kChangeLineSize = LOG_LINE_SIZE - 512;

// The information line of what the overrides changed, at level N and above; its
// record names the rule of the admission's own record.
void LogChangeRecord(PMQCXP parms, const MG* block, const DefinitionFields& proposed,
                     PMQCD definition, const AdmissionRule* rule) {
  DefinitionFields final;
  TakeDefinitionFields(*definition, &final);
  const ChangeRecordIdentity identity{block->QMgrName, block->ChannelName, block->ConName,
                                      block->RemoteUserId};
  char line[kChangeLineSize];
  if (FormatChangeRecord(line, identity, proposed, final) == 0) return;
  DecisionRecord record;
  MakeDecisionRecord(&record, kEventChanged, parms, block, rule);
  ChangedField fields[CHANGE_RECORD_FIELD_COUNT];
  AddChanges(&record, fields, ListChangedFields(proposed, final, fields));
  LOG_RECORD_IF(block->pLogIniFileParms, LOG_NORMAL, LABEL_INFO, record.members, record.count,
                "%s\n", line);
}

// Captures the channel's identity into the block, with the names also escaped into
// shown for the call's lines.
void GetExitInfo(PMQCXP parms, PMQCD definition, MG* block, ShownNames* shown) {
  const LogIniFileParms* log = block->pLogIniFileParms;
  if (log->LogMode > LOG_DEBUG) {
    LOG_IF(log, LOG_DEBUG, LABEL_INFO, "GetExitInfo()\n");
    if (const AutoReasonRow* r = FindAutoReason(parms->ExitReason)) {
      LOG_IF(log, LOG_DEBUG, LABEL_INFO, "%s", r->banner);
    }
  }

  CopyFieldText(block->QMgrName, definition->QMgrName);
  CopyFieldText(block->ChannelName, definition->ChannelName);
  // Fields a structure's version does not have are not read: they are empty.
  block->ConName[0] = '\0';
  block->RemoteUserId[0] = '\0';
  block->PartnerName[0] = '\0';
  if (definition->Version >= MQCD_VERSION_2) {
    CopyFieldText(block->ConName, definition->ConnectionName);
  }
  if (parms->Version >= MQCXP_VERSION_3) {
    CopyFieldText(block->PartnerName, parms->PartnerName);
  }
  if (definition->Version >= MQCD_VERSION_2) {
    CopyFieldText(block->RemoteUserId, definition->RemoteUserIdentifier);
  }
  ShowNames(block, shown);

  if (log->LogMode > LOG_VERBOSE) {
    char typeName[64];
    LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "QMgrName = %s\n", shown->QMgrName);
    LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "ChannelName = %s\n", shown->ChannelName);
    LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "ChannelType = %s\n",
           GetChannelType(definition->ChannelType, typeName));
    LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "ConName = %s\n", shown->ConName);
    LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "PartnerName = %s\n", shown->PartnerName);
    LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "RemoteUserId = %s\n", shown->RemoteUserId);
    if (parms->Version > MQCXP_VERSION_8) {
      char product[EscapedSize(sizeof parms->RemoteProduct)];
      char version[EscapedSize(sizeof parms->RemoteVersion)];
      LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "RemoteProduct = '%-4s' : RemoteVersion = '%-8s'\n",
             ShowField(product, parms->RemoteProduct), ShowField(version, parms->RemoteVersion));
    }
    LOG_IF(log, LOG_VERBOSE, LABEL_INFO, "--------------\n");
  }
}

}  // namespace

AdmissionDecision ProcessAutoDefinition(PMQCXP parms, PMQCD definition, MG* block) {
  ShownNames shown;
  GetExitInfo(parms, definition, block, &shown);
  const LogIniFileParms* log = block->pLogIniFileParms;
  const bool audit = block->AuditOnly == 'Y';

  // CE only sends the automatic-definition reasons here; the first rule that refuses
  // decides. Under audit every rule is tried, each that would refuse says so, and
  // the first of them is the record's rule.
  AdmissionDecision decision{};
  decision.flags = DECISION_MADE;
  const AutoReasonRow* row = FindAutoReason(parms->ExitReason);
  if (row == nullptr) return Refuse(parms, block, shown, kAdmissionRules[RULE_TYPE_SWITCH]);
  const std::size_t reason = static_cast<std::size_t>(row - kAutoReasons);
  for (const AdmissionRule& rule : kAdmissionRules) {
    if (Admits(rule, reason, block)) continue;
    if (!audit) return Refuse(parms, block, shown, rule);
    LogRefusal(parms, block, shown, rule, true);
    if (decision.rule == 0) decision = Decided(rule, true);
  }

  // What the overrides change is recorded at level N and above: the fields as
  // proposed are taken only when the overrides are about to be written.
  OverrideRecord overrides;
  const bool recordChanges = log->LogMode > LOG_NORMAL;
  if (ProcessChad(parms, definition, block, recordChanges ? &overrides : nullptr) != EXIT_OK) {
    const AdmissionRule& partner = kAdmissionRules[RULE_PARTNER];
    if (!audit) return Refuse(parms, block, shown, partner);
    LogRefusal(parms, block, shown, partner, true);
    if (decision.rule == 0) decision = Decided(partner, true);
  }
  // Under audit, the admission's record names the first rule that would refuse.
  DecisionRecord record;
  MakeDecisionRecord(&record, kEventAllowed, parms, block, DecidingRule(decision));
  LOG_RECORD_IF(log, LOG_NORMAL, LABEL_INFO, record.members, record.count,
                "Allowing automatic channel creation: " TALVEK_IDENTITY_FORMAT "\n",
                shown.QMgrName, shown.ChannelName, shown.ConName, shown.RemoteUserId);
  if (overrides.taken) {
    LogChangeRecord(parms, block, overrides.proposed, definition, DecidingRule(decision));
  }
  parms->ExitResponse = MQXCC_OK;
  return decision;
}

// The admission rules of an automatic definition: the per-type switch, the
// connection-name patterns and the naming standard, in that order; the first
// refusal decides.
#include <cstring>
#include <string_view>

#include "common/fixed.hpp"
#include "common/zetcmn.hpp"
#include "common/zetio.hpp"
#include "exit/config_keys.hpp"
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

// Refuses the call after the refusal line of rule, which names reason's switch for
// the type switch.
const AdmissionRule* Refuse(PMQCXP parms, const MG* block, const ShownNames& shown,
                            const AdmissionRule& rule) {
  parms->ExitResponse = MQXCC_SUPPRESS_FUNCTION;
  const LogIniFileParms* log = block->pLogIniFileParms;
  switch (rule.id) {
    case RULE_TYPE_SWITCH: {
      char reasonName[64];
      LOG_IF(log, LOG_ERROR, LABEL_ERROR, TALVEK_REFUSAL_TYPE_OFF,
             GetExitReason(parms->ExitReason, reasonName), shown.QMgrName, shown.ChannelName,
             shown.ConName, shown.RemoteUserId);
      break;
    }
    case RULE_ALLOW_IP:
      LOG_IF(log, LOG_ERROR, LABEL_ERROR, TALVEK_REFUSAL_ALLOW_IP, shown.QMgrName,
             shown.ChannelName, shown.ConName, shown.RemoteUserId);
      break;
    case RULE_NAMING_STANDARD:
      LOG_IF(log, LOG_ERROR, LABEL_ERROR, TALVEK_REFUSAL_NAMING_STANDARD, shown.QMgrName,
             shown.ChannelName, shown.ConName, shown.RemoteUserId);
      break;
  }
  return &rule;
}

// True when rule admits the call: its switch is off, or what it matches passes.
bool Admits(const AdmissionRule& rule, PMQCXP parms, MG* block) {
  if (rule.id == RULE_TYPE_SWITCH) {
    const AutoReasonRow* reason = FindAutoReason(parms->ExitReason);
    return reason != nullptr && SwitchNamed(block, reason->switchKey) == 'Y';
  }
  if (SwitchNamed(block, rule.onSwitch) != 'Y') return true;
  const char* subject = rule.id == RULE_ALLOW_IP ? block->ConName : block->ChannelName;
  return FilterStringAgainstPattern(subject, TextOf(block, BindingOf(rule.key)), rule.filterLabel,
                                    block->pLogIniFileParms) == 0;
}

// GetExitInfo, with the names also escaped into shown for the call's lines.
void CaptureIdentity(PMQCXP parms, PMQCD definition, MG* block, ShownNames* shown) {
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

int GetExitInfo(PMQCXP parms, PMQCD definition, MG* block) {
  ShownNames shown;
  CaptureIdentity(parms, definition, block, &shown);
  return EXIT_OK;
}

const AdmissionRule* ProcessAutoDefinition(PMQCXP parms, PMQCD definition, MG* block) {
  ShownNames shown;
  CaptureIdentity(parms, definition, block, &shown);
  const LogIniFileParms* log = block->pLogIniFileParms;

  // CE only sends the automatic-definition reasons here; the first rule that refuses
  // decides.
  for (const AdmissionRule& rule : kAdmissionRules) {
    if (!Admits(rule, parms, block)) return Refuse(parms, block, shown, rule);
  }

  ProcessChad(parms, definition, block);
  LOG_IF(log, LOG_NORMAL, LABEL_INFO,
         "Allowing automatic channel creation: QMgr='%s' ChlName='%s' ConName='%s' "
         "RemoteUserID='%s'\n",
         shown.QMgrName, shown.ChannelName, shown.ConName, shown.RemoteUserId);
  parms->ExitResponse = MQXCC_OK;
  return nullptr;
}

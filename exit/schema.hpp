// What the exit knows, written once for the module and its tools: the automatic-
// definition reasons, the keys of talvek.ini and of a per-channel file, and the
// admission rules, each as one row of a table. Header-only and constexpr; it sees
// only the common library and the MQ layer, never the exit's block, so that
// talvek-check, the simulator and the configuration check read the same rows the
// module reads. The module binds the rows to the fields of its block in
// exit/config_keys.hpp.
#pragma once

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string_view>

#include "common/zetcmn/pattern.hpp"
#include "common/zetini.hpp"
#include "common/zetlogini.hpp"
#include "mq/mqi.hpp"
#include "mq/zetmq.hpp"

// ---- Field widths -----------------------------------------------------------------
// Characters of a pattern list the exit keeps (AllowIP, NamingStandard): one kept
// line of the configuration engine.
inline constexpr std::size_t kPatternListSize = INI_SLOT_SIZE;
inline constexpr std::size_t kPatternListCapacity = kPatternListSize - 1;
// Widest exit-list entry the exit reads or writes. The queue manager says how wide
// the entries of its lists are (ExitNameLength, ExitDataLength); an exit name is at
// most 128 characters on every platform and its data 32, so a width beyond this
// bound, or one of 0 or less, is not a width of a real list: such an entry is left
// alone rather than read or written over memory the definition may not have.
inline constexpr MQLONG kMaxExitListEntryWidth = 1024;
constexpr bool IsExitListEntryWidth(MQLONG width) {
  return width > 0 && width <= kMaxExitListEntryWidth;
}
// The exit's own directory (TALVEK_HOME with its final '/').
inline constexpr std::size_t kExitPathSize = 129;

// ---- Automatic-definition reasons -----------------------------------------------
// One row per reason the queue manager calls the exit with to define a channel.
struct AutoReasonRow {
  MQLONG reason;
  MQLONG channelType;
  const char* reasonName;  // as the MQ layer names the value
  const char* switchKey;   // the talvek.ini switch that admits the type
  const char* suffix;      // of its per-channel file
  const char* typeWord;    // the channel type on a command line
  const char* typeAlias;   // another accepted spelling, or null
  const char* banner;      // the exit's trace line at level D
  const char* channels;    // the channels in a sentence
  const char* typeKey;     // the suffix of its per-type keys ("AllowIP.<typeKey>")
  // Started by the partner: the queue manager gives the exit the partner's network
  // address alone as the connection name (no host name, no port). Otherwise the
  // connection name is the remote definition's as written there.
  bool inbound;
};

// The MQ layer's name of reason.
constexpr const char* MqReasonName(MQLONG reason) {
  for (const IntStringPair& p : EXIT_REASONS) {
    if (p.value == reason) return p.name;
  }
  return nullptr;
}

inline constexpr AutoReasonRow kAutoReasons[] = {
    {MQXR_AUTO_CLUSSDR, MQCHT_CLUSSDR, MqReasonName(MQXR_AUTO_CLUSSDR), "AllowClusSdr",
     ".clussdr.ini", "CLUSSDR", nullptr, "-*-* MQXR_AUTO_CLUSSDR *-*-\n", "cluster-sender",
     "ClusSdr", false},
    {MQXR_AUTO_CLUSRCVR, MQCHT_CLUSRCVR, MqReasonName(MQXR_AUTO_CLUSRCVR), "AllowClusRcvr",
     ".clusrcvr.ini", "CLUSRCVR", nullptr, "-*-* MQXR_AUTO_CLUSRCVR *-*-\n", "cluster-receiver",
     "ClusRcvr", true},
    {MQXR_AUTO_RECEIVER, MQCHT_RECEIVER, MqReasonName(MQXR_AUTO_RECEIVER), "AllowRcvr",
     ".receiver.ini", "RCVR", "RECEIVER", "-*-* MQXR_AUTO_RECEIVER *-*-\n", "receiver",
     "Rcvr", true},
    {MQXR_AUTO_SVRCONN, MQCHT_SVRCONN, MqReasonName(MQXR_AUTO_SVRCONN), "AllowSvrConn",
     ".svrconn.ini", "SVRCONN", nullptr, "-*-* MQXR_AUTO_SVRCONN *-*-\n", "server-connection",
     "SvrConn", true},
};

// The row of reason, or null for a reason that is no automatic definition.
constexpr const AutoReasonRow* FindAutoReason(MQLONG reason) {
  for (const AutoReasonRow& r : kAutoReasons) {
    if (r.reason == reason) return &r;
  }
  return nullptr;
}

constexpr const AutoReasonRow* FindAutoReasonByChannelType(MQLONG channelType) {
  for (const AutoReasonRow& r : kAutoReasons) {
    if (r.channelType == channelType) return &r;
  }
  return nullptr;
}

// The row whose type word (or its alias) is word, or null.
constexpr const AutoReasonRow* FindAutoReasonByTypeWord(std::string_view word) {
  for (const AutoReasonRow& r : kAutoReasons) {
    if (word == r.typeWord || (r.typeAlias != nullptr && word == r.typeAlias)) return &r;
  }
  return nullptr;
}

// The row whose per-channel file name ends in its suffix, or null.
constexpr const AutoReasonRow* FindAutoReasonBySuffix(std::string_view fileName) {
  for (const AutoReasonRow& r : kAutoReasons) {
    if (fileName.ends_with(r.suffix)) return &r;
  }
  return nullptr;
}

constexpr std::size_t LongestSuffix() {
  std::size_t longest = 0;
  for (const AutoReasonRow& r : kAutoReasons) {
    const std::size_t n = std::string_view(r.suffix).size();
    if (n > longest) longest = n;
  }
  return longest;
}
// Longest per-channel file suffix (".clusrcvr.ini").
inline constexpr std::size_t kLongestChlSuffix = LongestSuffix();

// The base name of a per-channel file when the queue manager's name cannot serve.
inline constexpr char kChlIniFallbackName[] = "talvek";
// The section every channel falls back on for its exit keys.
inline constexpr char kChlDefaultSection[] = "default";

// The longest per-channel directory, its final '/' included: one that leaves room
// for every per-channel file name (a queue manager name and the longest suffix)
// within the file names the configuration engine opens.
inline constexpr std::size_t kMaxChadIniFilePath =
    INI_MAX_FILE_NAME - MQ_Q_MGR_NAME_LENGTH - kLongestChlSuffix;
// The per-channel directory as the exit keeps it (before the check above).
inline constexpr std::size_t kChadIniFilePathSize = INI_MAX_FILE_NAME + 1;

// ---- Keys of talvek.ini ----------------------------------------------------------
// The log keys are rows of LOG_INI_KEYS in the common library; these are the
// exit's own.
enum IniKeyKind : int {
  KEY_SWITCH,        // one letter of kSwitchChoices, kSwitchFallback for any other
  KEY_DIRECTORY,     // a directory; refused, not cut, when it leaves no room
  KEY_PATTERN_LIST,  // a ';'-separated pattern list
};

// What a key is to the exit besides its kind.
enum IniKeyFlags : unsigned {
  KEY_OVERRIDE = 1u << 0,   // a Set... switch: writes fields of the definition
  KEY_ADMISSION = 1u << 1,  // a type switch: admits a reason's channels
  KEY_RULE = 1u << 2,       // the switch of an admission rule's list
  KEY_SHOWN_OFF = 1u << 3,  // reported even when the switch it is read under is off
  KEY_PER_TYPE = 1u << 4,   // "<list>.<typeKey>": the list for one reason's channels
  KEY_NETWORKS = 1u << 5,   // an address list: an entry holding '/' is a network
  KEY_SHOWN_SET = 1u << 6,  // reported only when set (a switch: Y; a list: present)
};

inline constexpr char kSwitchChoices[] = "YN";
inline constexpr char kSwitchFallback = 'N';

struct IniKeyRow {
  const char* name;
  IniKeyKind kind;
  std::size_t capacity;   // characters kept of the value; 0 for a switch
  const char* readUnder;  // the switch that must be Y for the key to be read, or null
  unsigned flags;
  const char* subject;    // a pattern list: what it is matched against
};

// In the order the exit reads them.
inline constexpr IniKeyRow kIniKeys[] = {
    {"UseChadIniFilePath", KEY_SWITCH, 0, nullptr, 0, nullptr},
    {"ChadIniFilePath", KEY_DIRECTORY, kMaxChadIniFilePath, "UseChadIniFilePath", KEY_SHOWN_OFF,
     nullptr},
    {"SetConnectionName", KEY_SWITCH, 0, nullptr, KEY_OVERRIDE, nullptr},
    {"SetMCAUser", KEY_SWITCH, 0, nullptr, KEY_OVERRIDE, nullptr},
    {"SetSecurityExit", KEY_SWITCH, 0, nullptr, KEY_OVERRIDE, nullptr},
    {"SetMessageExit", KEY_SWITCH, 0, nullptr, KEY_OVERRIDE, nullptr},
    {"SetSendExit", KEY_SWITCH, 0, nullptr, KEY_OVERRIDE, nullptr},
    {"SetReceiveExit", KEY_SWITCH, 0, nullptr, KEY_OVERRIDE, nullptr},
    {"AllowClusRcvr", KEY_SWITCH, 0, nullptr, KEY_ADMISSION, nullptr},
    {"AllowClusSdr", KEY_SWITCH, 0, nullptr, KEY_ADMISSION, nullptr},
    {"AllowRcvr", KEY_SWITCH, 0, nullptr, KEY_ADMISSION, nullptr},
    {"AllowSvrConn", KEY_SWITCH, 0, nullptr, KEY_ADMISSION, nullptr},
    {"UseAllowIP", KEY_SWITCH, 0, nullptr, KEY_RULE, nullptr},
    {"AllowIP", KEY_PATTERN_LIST, kPatternListCapacity, "UseAllowIP", KEY_NETWORKS,
     "connection name"},
    {"UseNamingStandard", KEY_SWITCH, 0, nullptr, KEY_RULE, nullptr},
    {"NamingStandard", KEY_PATTERN_LIST, kPatternListCapacity, "UseNamingStandard", 0,
     "channel name"},
    // The policy keys: with none of them present the exit decides and logs as
    // without them. A per-type AllowIP or NamingStandard present replaces the
    // global list for its type; a per-type BlockIP adds to the global one.
    {"AllowIP.ClusSdr", KEY_PATTERN_LIST, kPatternListCapacity, "UseAllowIP",
     KEY_PER_TYPE | KEY_NETWORKS | KEY_SHOWN_SET, "connection name"},
    {"AllowIP.ClusRcvr", KEY_PATTERN_LIST, kPatternListCapacity, "UseAllowIP",
     KEY_PER_TYPE | KEY_NETWORKS | KEY_SHOWN_SET, "connection name"},
    {"AllowIP.Rcvr", KEY_PATTERN_LIST, kPatternListCapacity, "UseAllowIP",
     KEY_PER_TYPE | KEY_NETWORKS | KEY_SHOWN_SET, "connection name"},
    {"AllowIP.SvrConn", KEY_PATTERN_LIST, kPatternListCapacity, "UseAllowIP",
     KEY_PER_TYPE | KEY_NETWORKS | KEY_SHOWN_SET, "connection name"},
    {"NamingStandard.ClusSdr", KEY_PATTERN_LIST, kPatternListCapacity, "UseNamingStandard",
     KEY_PER_TYPE | KEY_SHOWN_SET, "channel name"},
    {"NamingStandard.ClusRcvr", KEY_PATTERN_LIST, kPatternListCapacity, "UseNamingStandard",
     KEY_PER_TYPE | KEY_SHOWN_SET, "channel name"},
    {"NamingStandard.Rcvr", KEY_PATTERN_LIST, kPatternListCapacity, "UseNamingStandard",
     KEY_PER_TYPE | KEY_SHOWN_SET, "channel name"},
    {"NamingStandard.SvrConn", KEY_PATTERN_LIST, kPatternListCapacity, "UseNamingStandard",
     KEY_PER_TYPE | KEY_SHOWN_SET, "channel name"},
    {"BlockIP", KEY_PATTERN_LIST, kPatternListCapacity, nullptr, KEY_NETWORKS | KEY_SHOWN_SET,
     "connection name"},
    {"BlockIP.ClusSdr", KEY_PATTERN_LIST, kPatternListCapacity, nullptr,
     KEY_PER_TYPE | KEY_NETWORKS | KEY_SHOWN_SET, "connection name"},
    {"BlockIP.ClusRcvr", KEY_PATTERN_LIST, kPatternListCapacity, nullptr,
     KEY_PER_TYPE | KEY_NETWORKS | KEY_SHOWN_SET, "connection name"},
    {"BlockIP.Rcvr", KEY_PATTERN_LIST, kPatternListCapacity, nullptr,
     KEY_PER_TYPE | KEY_NETWORKS | KEY_SHOWN_SET, "connection name"},
    {"BlockIP.SvrConn", KEY_PATTERN_LIST, kPatternListCapacity, nullptr,
     KEY_PER_TYPE | KEY_NETWORKS | KEY_SHOWN_SET, "connection name"},
    {"AuditOnly", KEY_SWITCH, 0, nullptr, KEY_SHOWN_SET, nullptr},
    {"RefusePartnerMismatch", KEY_SWITCH, 0, nullptr, KEY_SHOWN_SET, nullptr},
};
inline constexpr std::size_t kIniKeyCount = std::size(kIniKeys);

constexpr int FindIniKey(std::string_view name) {
  for (std::size_t i = 0; i < kIniKeyCount; ++i) {
    if (name == kIniKeys[i].name) return static_cast<int>(i);
  }
  return -1;
}

// The key "<base>.<typeKey of reason>", or -1 (no such row, or no such reason).
// (No pointer to a row here: the sanitizer build cannot compare one with null at
// compile time.)
constexpr int FindPerTypeKey(std::string_view base, MQLONG reason) {
  std::string_view type;
  for (const AutoReasonRow& r : kAutoReasons) {
    if (r.reason == reason) type = r.typeKey;
  }
  if (type.empty()) return -1;
  for (std::size_t i = 0; i < kIniKeyCount; ++i) {
    const std::string_view name(kIniKeys[i].name);
    if ((kIniKeys[i].flags & KEY_PER_TYPE) != 0 && name.size() == base.size() + 1 + type.size() &&
        name.starts_with(base) && name[base.size()] == '.' && name.ends_with(type)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The list a per-type key is the form of ("AllowIP" for "AllowIP.SvrConn"); the
// name itself for any other key.
constexpr std::string_view PerTypeBase(std::string_view name) {
  const std::size_t dot = name.find('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

constexpr std::size_t CountIniKeys(unsigned flag) {
  std::size_t n = 0;
  for (const IniKeyRow& k : kIniKeys) n += (k.flags & flag) != 0 ? 1 : 0;
  return n;
}
inline constexpr std::size_t kOverrideSwitchCount = CountIniKeys(KEY_OVERRIDE);
inline constexpr std::size_t kAdmissionSwitchCount = CountIniKeys(KEY_ADMISSION);

// The position of the switch named name among the keys with flag, or -1.
constexpr int IniKeyOrdinal(std::string_view name, unsigned flag) {
  int n = 0;
  for (const IniKeyRow& k : kIniKeys) {
    if ((k.flags & flag) == 0) continue;
    if (name == k.name) return n;
    ++n;
  }
  return -1;
}

// Every key a row reads under, and every reason's switch, is a switch of the table;
// each reason has its own type switch.
constexpr bool IniKeysConsistent() {
  for (const IniKeyRow& k : kIniKeys) {
    if (k.readUnder == nullptr) continue;
    const int on = FindIniKey(k.readUnder);
    if (on < 0 || kIniKeys[on].kind != KEY_SWITCH) return false;
  }
  for (const AutoReasonRow& r : kAutoReasons) {
    if (IniKeyOrdinal(r.switchKey, KEY_ADMISSION) < 0) return false;
  }
  for (const AutoReasonRow& r : kAutoReasons) {
    if (r.reasonName == nullptr) return false;
    // The type switch is "Allow" and the per-type suffix.
    const std::string_view sw(r.switchKey);
    if (!sw.starts_with("Allow") || sw.substr(5) != r.typeKey) return false;
  }
  // Each per-type key is the form of a list of the table, read under the same
  // switch, for exactly one reason; each such list has a form for every reason.
  for (const IniKeyRow& k : kIniKeys) {
    if ((k.flags & KEY_PER_TYPE) == 0) continue;
    const int base = FindIniKey(PerTypeBase(k.name));
    if (base < 0 || kIniKeys[base].kind != KEY_PATTERN_LIST || kIniKeys[base].kind != k.kind ||
        (kIniKeys[base].flags & KEY_NETWORKS) != (k.flags & KEY_NETWORKS)) {
      return false;
    }
    const char* under = kIniKeys[base].readUnder;
    if ((under == nullptr) != (k.readUnder == nullptr) ||
        (under != nullptr && std::string_view(under) != k.readUnder)) {
      return false;
    }
    int forms = 0;
    for (const AutoReasonRow& r : kAutoReasons) {
      forms += FindPerTypeKey(PerTypeBase(k.name), r.reason) >= 0 ? 1 : 0;
    }
    if (forms != static_cast<int>(std::size(kAutoReasons))) return false;
  }
  return kAdmissionSwitchCount == std::size(kAutoReasons);
}
static_assert(IniKeysConsistent());

// ---- Keys of a per-channel file ----------------------------------------------------
inline constexpr char kPartnerKey[] = "Partner";
inline constexpr char kConNameKey[] = "ConName";
inline constexpr char kMCAUserKey[] = "MCAUser";
inline constexpr char kScyExitKey[] = "ScyExit";
inline constexpr char kScyDataKey[] = "ScyData";
inline constexpr char kMsgExitKey[] = "MsgExit";
inline constexpr char kMsgDataKey[] = "MsgData";
inline constexpr char kSendExitKey[] = "SendExit";
inline constexpr char kSendDataKey[] = "SendData";
inline constexpr char kRcvExitKey[] = "RcvExit";
inline constexpr char kRcvDataKey[] = "RcvData";

// What a per-channel key is to the exit besides its width.
enum ChannelKeyFlags : unsigned {
  CHL_IN_DEFAULT = 1u << 0,      // also read from kChlDefaultSection
  CHL_PATTERNS = 1u << 1,        // a ';'-separated pattern list
  CHL_BLANKS_EXIT = 1u << 2,     // an exit name whose absence blanks it and its data (next row)
  CHL_NOT_SVRCONN = 1u << 3,     // not valid on a server-connection channel
};

// A key of a channel's section.
struct ChannelKeyRow {
  const char* name;
  std::size_t capacity;   // characters the field holds: the MQ field's width
  unsigned flags;
  const char* setSwitch;  // the override switch under which it is written; null: always read
};

inline constexpr ChannelKeyRow kChannelKeys[] = {
    {kPartnerKey, MQ_PARTNER_NAME_LENGTH, CHL_PATTERNS, nullptr},
    {kConNameKey, MQ_CONN_NAME_LENGTH, 0, "SetConnectionName"},
    {kMCAUserKey, MQ_USER_ID_LENGTH, 0, "SetMCAUser"},
    {kScyExitKey, MQ_EXIT_NAME_LENGTH, CHL_IN_DEFAULT, "SetSecurityExit"},
    {kScyDataKey, MQ_EXIT_DATA_LENGTH, CHL_IN_DEFAULT, "SetSecurityExit"},
    {kMsgExitKey, MQ_EXIT_NAME_LENGTH, CHL_IN_DEFAULT | CHL_BLANKS_EXIT | CHL_NOT_SVRCONN,
     "SetMessageExit"},
    {kMsgDataKey, MQ_EXIT_DATA_LENGTH, CHL_IN_DEFAULT, "SetMessageExit"},
    {kSendExitKey, MQ_EXIT_NAME_LENGTH, CHL_IN_DEFAULT | CHL_BLANKS_EXIT, "SetSendExit"},
    {kSendDataKey, MQ_EXIT_DATA_LENGTH, CHL_IN_DEFAULT, "SetSendExit"},
    {kRcvExitKey, MQ_EXIT_NAME_LENGTH, CHL_IN_DEFAULT | CHL_BLANKS_EXIT, "SetReceiveExit"},
    {kRcvDataKey, MQ_EXIT_DATA_LENGTH, CHL_IN_DEFAULT, "SetReceiveExit"},
};
inline constexpr std::size_t kChannelKeyCount = std::size(kChannelKeys);

constexpr int FindChannelKey(std::string_view name) {
  for (std::size_t i = 0; i < kChannelKeyCount; ++i) {
    if (name == kChannelKeys[i].name) return static_cast<int>(i);
  }
  return -1;
}

// The bit that stands for key in a set of per-channel keys; 0 for no key of the table.
constexpr unsigned ChannelKeyBit(std::string_view key) {
  const int i = FindChannelKey(key);
  return i < 0 ? 0 : 1u << i;
}
static_assert(kChannelKeyCount <= sizeof(unsigned) * 8);

// Every Set... switch of a per-channel key is an override switch of talvek.ini, and
// an exit that blanks is followed by its data under the same switch.
constexpr bool ChannelKeysConsistent() {
  for (std::size_t i = 0; i < kChannelKeyCount; ++i) {
    const ChannelKeyRow& k = kChannelKeys[i];
    if (k.setSwitch != nullptr && IniKeyOrdinal(k.setSwitch, KEY_OVERRIDE) < 0) return false;
    if ((k.flags & CHL_BLANKS_EXIT) != 0 &&
        (i + 1 >= kChannelKeyCount ||
         std::string_view(kChannelKeys[i + 1].setSwitch) != k.setSwitch)) {
      return false;
    }
  }
  return true;
}
static_assert(ChannelKeysConsistent());

// ---- Pattern lists -------------------------------------------------------------------
// A list switched on without a list, or with an empty one, uses this pattern, which
// matches every name.
inline constexpr const char* kMatchEverything = PATTERN_MATCH_EVERYTHING;

// The length of the ';'-separated pattern list to keep so that it holds at most
// capacity characters: list.size() when it fits, else the position of the last ';'
// that fits (0 when none does), so that a pattern is kept whole or dropped whole.
// (No substr: its range check would pull the C++ runtime into the module.)
constexpr std::size_t FitPatternList(std::string_view list, std::size_t capacity) {
  if (list.size() <= capacity) return list.size();
  for (std::size_t i = capacity + 1; i > 0; --i) {
    if (list[i - 1] == ';') return i - 1;
  }
  return 0;
}

// What FitPatternList(list, ...) returning kept drops: the text after the ';' it cut
// at, without leading blanks (the whole list when kept is 0 and it has no ';').
constexpr std::string_view DroppedPatterns(std::string_view list, std::size_t kept) {
  if (kept >= list.size()) return {};
  std::size_t from = list[kept] == ';' ? kept + 1 : kept;
  while (from < list.size() && list[from] == ' ') ++from;
  return std::string_view(list.data() + from, list.size() - from);
}
static_assert(FitPatternList("a;bb;ccc", 8) == 8 && FitPatternList("a;bb;ccc", 7) == 4 &&
              FitPatternList("a;bb;ccc", 4) == 4 && FitPatternList("a;bb;ccc", 3) == 1 &&
              FitPatternList("abc;d", 2) == 0);

// ---- Admission rules ------------------------------------------------------------------
// The refusal line of each rule: the exit writes it with these formats (macros, so
// that the compiler checks each call's arguments against its format). Tools learn
// the rule that decided from the decision record below, never from these lines.
// Each format is the line without its end: a refusal line ends with the feedback
// code the exit gives the queue manager (TALVEK_REFUSAL_END), a line under AuditOnly,
// which refuses nothing, with the line feed alone.
#define TALVEK_REFUSAL_IDENTITY "QMgr='%s' ChlName='%s' ConName='%s' RemoteUserID='%s'"
#define TALVEK_REFUSAL_TYPE_OFF \
  "Automatic channel creation for %s is turned off: " TALVEK_REFUSAL_IDENTITY
#define TALVEK_REFUSAL_PATTERN(label) \
  "Failed " label " Regular Expression for " TALVEK_REFUSAL_IDENTITY
#define TALVEK_REFUSAL_BLOCK_IP "Failed BlockIP for " TALVEK_REFUSAL_IDENTITY
#define TALVEK_REFUSAL_ALLOW_IP TALVEK_REFUSAL_PATTERN("IP Address")
#define TALVEK_REFUSAL_NAMING_STANDARD TALVEK_REFUSAL_PATTERN("NamingStandard")
#define TALVEK_REFUSAL_PARTNER \
  "Failed Partner Name for QMgr='%s' ChlName='%s' ConName='%s' PartnerName='%s'"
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
  // The Feedback of MQCXP when the rule refuses a channel, which the queue manager's
  // channel auto-definition event carries: MQFB_APPL_FIRST and the rule's number,
  // written out so that a published code never changes.
  MQLONG feedback;
};

inline constexpr AdmissionRule kAdmissionRules[] = {
    {RULE_TYPE_SWITCH, nullptr, nullptr, nullptr, TALVEK_REFUSAL_TYPE_OFF, nullptr, 65537},
    // Active when BlockIP (or the type's BlockIP.<type>) is present and not empty.
    {RULE_BLOCK_IP, nullptr, nullptr, "BlockIP", TALVEK_REFUSAL_BLOCK_IP, "BlockIP", 65538},
    {RULE_ALLOW_IP, "AllowIP", "UseAllowIP", "IP Address", TALVEK_REFUSAL_ALLOW_IP, "AllowIP",
     65539},
    {RULE_NAMING_STANDARD, "NamingStandard", "UseNamingStandard", "ChannelName",
     TALVEK_REFUSAL_NAMING_STANDARD, "NamingStandard", 65540},
    // Decided with the per-channel file, after the rules above admitted the channel.
    {RULE_PARTNER, nullptr, nullptr, "Partner Name", TALVEK_REFUSAL_PARTNER,
     "RefusePartnerMismatch", 65541},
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
              "each rule sits at its id, names a key, and its list is a key read under its switch");

// The key that names rule for a channel of reason: the rule's key, or the reason's
// type switch ("" for a reason that is no automatic definition).
constexpr const char* RuleKey(const AdmissionRule& rule, MQLONG reason) {
  if (rule.name != nullptr) return rule.name;
  const AutoReasonRow* r = FindAutoReason(reason);
  return r != nullptr ? r->switchKey : "";
}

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
inline constexpr std::size_t kDecisionOffset = sizeof(void*);
static_assert(kDecisionOffset + sizeof(AdmissionDecision) <= MQ_EXIT_USER_AREA_LENGTH,
              "the decision record fits after the block's address in the exit user area");
static_assert(std::size(kAdmissionRules) < 255);

inline AdmissionDecision DecisionOf(const MQCXP& parms) {
  AdmissionDecision d;
  std::memcpy(&d, parms.ExitUserArea + kDecisionOffset, sizeof d);
  return d;
}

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

// The keys of talvek.ini, the widths of the values the exit keeps, and how a pattern
// list is fitted to its width. Part of the schema (exit/schema.hpp).
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "common/zetcmn/pattern.hpp"
#include "common/zetini.hpp"
#include "exit/schema_reasons.hpp"
#include "mq/mqi.hpp"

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

// A row of kIniKeysWritten that stands for the type switches of the reason rows
// (their switchKey), in place, in the order of their names.
constexpr IniKeyRow TypeSwitches() {
  return {"Allow<type>", KEY_SWITCH, 0, nullptr, KEY_ADMISSION, nullptr};
}

// A row of kIniKeysWritten that stands for the per-type forms of the list named
// list, one per reason row, in place: "<list>.<typeKey>", read as the list is (its
// kind, width, switch and subject), and reported only when set.
constexpr IniKeyRow PerTypeForms(const char* list) {
  return {list, KEY_PATTERN_LIST, 0, nullptr, KEY_PER_TYPE, nullptr};
}

// In the order the exit reads them (and lint reports them), type switches and
// per-type forms in place.
inline constexpr IniKeyRow kIniKeysWritten[] = {
    {"UseChadIniFilePath", KEY_SWITCH, 0, nullptr, 0, nullptr},
    {"ChadIniFilePath", KEY_DIRECTORY, kMaxChadIniFilePath, "UseChadIniFilePath", KEY_SHOWN_OFF,
     nullptr},
    {"SetConnectionName", KEY_SWITCH, 0, nullptr, KEY_OVERRIDE, nullptr},
    {"SetMCAUser", KEY_SWITCH, 0, nullptr, KEY_OVERRIDE, nullptr},
    {"SetSecurityExit", KEY_SWITCH, 0, nullptr, KEY_OVERRIDE, nullptr},
    {"SetMessageExit", KEY_SWITCH, 0, nullptr, KEY_OVERRIDE, nullptr},
    {"SetSendExit", KEY_SWITCH, 0, nullptr, KEY_OVERRIDE, nullptr},
    {"SetReceiveExit", KEY_SWITCH, 0, nullptr, KEY_OVERRIDE, nullptr},
    TypeSwitches(),
    {"UseAllowIP", KEY_SWITCH, 0, nullptr, KEY_RULE, nullptr},
    {"AllowIP", KEY_PATTERN_LIST, kPatternListCapacity, "UseAllowIP", KEY_NETWORKS,
     "connection name"},
    {"UseNamingStandard", KEY_SWITCH, 0, nullptr, KEY_RULE, nullptr},
    {"NamingStandard", KEY_PATTERN_LIST, kPatternListCapacity, "UseNamingStandard", 0,
     "channel name"},
    // The policy keys: with none of them present the exit decides and logs as
    // without them. A per-type AllowIP or NamingStandard present replaces the
    // global list for its type; a per-type BlockIP adds to the global one.
    PerTypeForms("AllowIP"),
    PerTypeForms("NamingStandard"),
    {"BlockIP", KEY_PATTERN_LIST, kPatternListCapacity, nullptr, KEY_NETWORKS | KEY_SHOWN_SET,
     "connection name"},
    PerTypeForms("BlockIP"),
    {"AuditOnly", KEY_SWITCH, 0, nullptr, KEY_SHOWN_SET, nullptr},
    {"RefusePartnerMismatch", KEY_SWITCH, 0, nullptr, KEY_SHOWN_SET, nullptr},
};

// The rows of kIniKeysWritten with flag (the TypeSwitches or PerTypeForms rows).
constexpr std::size_t CountWrittenRows(unsigned flag) {
  std::size_t n = 0;
  for (const IniKeyRow& k : kIniKeysWritten) n += (k.flags & flag) != 0 ? 1 : 0;
  return n;
}
// The lists with per-type forms, in the order of their PerTypeForms rows.
inline constexpr std::size_t kPerTypeListCount = CountWrittenRows(KEY_PER_TYPE);
static_assert(CountWrittenRows(KEY_ADMISSION) == 1);
inline constexpr std::size_t kIniKeyCount =
    std::size(kIniKeysWritten) + (kPerTypeListCount + 1) * (kAutoReasonCount - 1);

// The row of kIniKeysWritten named name that stands for itself, or -1.
constexpr int FindWrittenKey(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kIniKeysWritten); ++i) {
    if ((kIniKeysWritten[i].flags & (KEY_PER_TYPE | KEY_ADMISSION)) == 0 &&
        name == kIniKeysWritten[i].name) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The names of the per-type keys, [list][reason row]: "<list>.<typeKey>".
constexpr std::size_t LongestPerTypeKey() {
  std::size_t list = 0, type = 0;
  for (const IniKeyRow& k : kIniKeysWritten) {
    if ((k.flags & KEY_PER_TYPE) != 0 && std::string_view(k.name).size() > list) {
      list = std::string_view(k.name).size();
    }
  }
  for (const AutoReasonRow& r : kAutoReasons) {
    if (std::string_view(r.typeKey).size() > type) type = std::string_view(r.typeKey).size();
  }
  return list + 1 + type;
}
struct PerTypeKeyNames {
  char name[kPerTypeListCount][kAutoReasonCount][LongestPerTypeKey() + 1];
};
constexpr PerTypeKeyNames MakePerTypeKeyNames() {
  PerTypeKeyNames out{};
  std::size_t l = 0;
  for (const IniKeyRow& k : kIniKeysWritten) {
    if ((k.flags & KEY_PER_TYPE) == 0) continue;
    for (std::size_t r = 0; r < kAutoReasonCount; ++r) {
      char* w = out.name[l][r];
      for (char c : std::string_view(k.name)) *w++ = c;
      *w++ = '.';
      for (char c : std::string_view(kAutoReasons[r].typeKey)) *w++ = c;
      *w = '\0';
    }
    ++l;
  }
  return out;
}
inline constexpr PerTypeKeyNames kPerTypeKeyNames = MakePerTypeKeyNames();

// The reason row whose type switch comes at position n in the order of the
// switches' names.
constexpr std::size_t TypeSwitchRow(std::size_t n) {
  for (std::size_t r = 0; r < kAutoReasonCount; ++r) {
    std::size_t before = 0;
    for (const AutoReasonRow& other : kAutoReasons) {
      before += std::string_view(other.switchKey) < kAutoReasons[r].switchKey ? 1 : 0;
    }
    if (before == n) return r;
  }
  return kAutoReasonCount;
}

// kIniKeysWritten with the TypeSwitches row replaced by the switches and each
// PerTypeForms row by its forms.
struct IniKeyTable {
  IniKeyRow rows[kIniKeyCount];
};
constexpr IniKeyTable MakeIniKeys() {
  IniKeyTable out{};
  std::size_t n = 0, l = 0;
  for (const IniKeyRow& k : kIniKeysWritten) {
    if ((k.flags & KEY_ADMISSION) != 0) {
      for (std::size_t s = 0; s < kAutoReasonCount; ++s) {
        out.rows[n++] = {kAutoReasons[TypeSwitchRow(s)].switchKey, KEY_SWITCH, 0, nullptr,
                         KEY_ADMISSION, nullptr};
      }
      continue;
    }
    if ((k.flags & KEY_PER_TYPE) == 0) {
      out.rows[n++] = k;
      continue;
    }
    const IniKeyRow& list = kIniKeysWritten[FindWrittenKey(k.name)];
    for (std::size_t r = 0; r < kAutoReasonCount; ++r) {
      out.rows[n++] = {kPerTypeKeyNames.name[l][r], list.kind, list.capacity, list.readUnder,
                       KEY_PER_TYPE | KEY_SHOWN_SET | (list.flags & KEY_NETWORKS), list.subject};
    }
    ++l;
  }
  return out;
}
inline constexpr IniKeyTable kIniKeyTable = MakeIniKeys();
// The keys of talvek.ini, in the order the exit reads them.
inline constexpr const IniKeyRow (&kIniKeys)[kIniKeyCount] = kIniKeyTable.rows;

constexpr int FindIniKey(std::string_view name) {
  for (std::size_t i = 0; i < kIniKeyCount; ++i) {
    if (name == kIniKeys[i].name) return static_cast<int>(i);
  }
  return -1;
}

// The list a per-type key is the form of ("AllowIP" for "AllowIP.SvrConn"); the
// name itself for any other key.
// (No find: it compares a pointer into the name with null, which the sanitizer
// build cannot do at compile time for a generated name.)
constexpr std::string_view PerTypeBase(std::string_view name) {
  std::size_t dot = 0;
  while (dot < name.size() && name[dot] != '.') ++dot;
  return std::string_view(name.data(), dot);
}

// Which per-type list (the position of its PerTypeForms row among them) and which
// reason row kIniKeys[i] is the form of; list -1 for any other key.
struct PerTypeForm {
  int list;
  int reason;
};
constexpr PerTypeForm PerTypeFormOf(std::size_t i) {
  if ((kIniKeys[i].flags & KEY_PER_TYPE) == 0) return {-1, -1};
  for (std::size_t l = 0; l < kPerTypeListCount; ++l) {
    for (std::size_t r = 0; r < kAutoReasonCount; ++r) {
      if (std::string_view(kIniKeys[i].name) == kPerTypeKeyNames.name[l][r]) {
        return {static_cast<int>(l), static_cast<int>(r)};
      }
    }
  }
  return {-1, -1};
}

// The key "<base>.<typeKey of reason>", or -1 (no such list, or no such reason).
// (No pointer to a row here: the sanitizer build cannot compare one with null at
// compile time.)
constexpr int FindPerTypeKey(std::string_view base, MQLONG reason) {
  for (std::size_t i = 0; i < kIniKeyCount; ++i) {
    const PerTypeForm f = PerTypeFormOf(i);
    if (f.list >= 0 && kAutoReasons[f.reason].reason == reason &&
        PerTypeBase(kIniKeys[i].name) == base) {
      return static_cast<int>(i);
    }
  }
  return -1;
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
    if (std::string_view(r.typeKey).find('.') != std::string_view::npos) return false;
    // The type switch is "Allow" and the per-type suffix.
    const std::string_view sw(r.switchKey);
    if (!sw.starts_with("Allow") || sw.substr(5) != r.typeKey) return false;
  }
  // Each PerTypeForms row names a list of the table whose name holds no '.'.
  for (const IniKeyRow& k : kIniKeysWritten) {
    if ((k.flags & KEY_PER_TYPE) == 0) continue;
    if (FindWrittenKey(k.name) < 0 || std::string_view(k.name).find('.') != std::string_view::npos) {
      return false;
    }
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

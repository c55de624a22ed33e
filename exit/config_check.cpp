// The configuration check. One pass over the file's records with the line rules of
// the configuration engine (comment lines skipped, key lines recognised and their
// values taken as every lookup takes them, sections bounded by the next header),
// and the list filter's own tokeniser for pattern lists, so that what it reports is
// what the lookups and the filter do.
#include "exit/config_check.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "common/filestat.hpp"
#include "common/zetcmn/pattern.hpp"
#include "common/zetcmn/pattern_lint.hpp"
#include "common/zetini.hpp"
#include "common/zetio.hpp"
#include "common/zetlogini.hpp"
#include "exit/config_check_internal.hpp"
#include "exit/paths.hpp"
#include "exit/schema.hpp"

namespace config_check {
namespace {

[[maybe_unused]] constexpr char kUnit[] = "talvek";  // the check itself logs nothing

constexpr std::size_t kKeyCount = LOG_INI_KEYS_SIZE + kIniKeyCount;
constexpr std::size_t kLogFileCapacity = sizeof(LogIniFileParms::LogFile) - 1;

// Every key the exit reads from talvek.ini, from the tables that the reading itself
// uses.
constexpr std::array<KnownKey, kKeyCount> MakeKnownKeys() {
  std::array<KnownKey, kKeyCount> keys{};
  std::size_t n = 0;
  for (const LogIniKey& k : LOG_INI_KEYS) {
    keys[n++] = {k.key, k.choices, k.fallback, &k == &LOG_KEY_LOG_FILE ? kLogFileCapacity : 0,
                 false};
  }
  for (const IniKeyRow& k : kIniKeys) {
    if (k.kind == KEY_SWITCH) {
      keys[n++] = {k.name, kSwitchChoices, kSwitchFallback, 0, false};
    } else {
      keys[n++] = {k.name, nullptr, 0, k.capacity, k.kind == KEY_DIRECTORY};
    }
  }
  return keys;
}

constexpr std::array<KnownKey, kKeyCount> kKnownKeys = MakeKnownKeys();

// The keys of a channel's section, in the order of kChannelKeys.
constexpr std::array<KnownKey, kChannelKeyCount> MakeChannelKeys() {
  std::array<KnownKey, kChannelKeyCount> keys{};
  for (std::size_t i = 0; i < kChannelKeyCount; ++i) {
    keys[i] = {kChannelKeys[i].name, nullptr, 0, kChannelKeys[i].capacity, false};
  }
  return keys;
}

constexpr std::array<KnownKey, kChannelKeyCount> kChannelKnownKeys = MakeChannelKeys();

constexpr KeySet kConfigKeySet = {kKnownKeys.data(), kKnownKeys.size()};
constexpr KeySet kChannelKeySet = {kChannelKnownKeys.data(), kChannelKnownKeys.size()};

// What the first line of a key held (only the first line of a key counts).
struct KeySeen {
  int line;         // 0: no line of the key
  bool hasValue;    // the lookup found a value (an '=' and text after it)
  char setting;     // a switch: the letter the exit works with
};

int FindKey(const KeySet& set, std::string_view key) {
  for (std::size_t i = 0; i < set.count; ++i) {
    if (key == set.keys[i].key) return static_cast<int>(i);
  }
  return -1;
}

// The key of set whose key line record is, or -1.
int FindKeyLine(const KeySet& set, const char* record) {
  for (std::size_t i = 0; i < set.count; ++i) {
    if (IniIsKeyLine(record, set.keys[i].key)) return static_cast<int>(i);
  }
  return -1;
}

// "Y or N", "Q, N, V or D".
void DescribeChoices(const char* choices, char (&out)[32]) {
  std::size_t n = std::strlen(choices);
  std::size_t w = 0;
  for (std::size_t i = 0; i < n && w + 6 < sizeof out; ++i) {
    if (i > 0) {
      const char* sep = i + 1 == n ? " or " : ", ";
      for (const char* s = sep; *s != '\0'; ++s) out[w++] = *s;
    }
    out[w++] = choices[i];
  }
  out[w] = '\0';
}

// The number of pattern lists of talvek.ini, and the position of kIniKeys[i] among
// them.
constexpr std::size_t kListCount = [] {
  std::size_t n = 0;
  for (const IniKeyRow& k : kIniKeys) n += k.kind == KEY_PATTERN_LIST ? 1 : 0;
  return n;
}();

constexpr std::size_t ListOrdinal(std::size_t i) {
  std::size_t n = 0;
  for (std::size_t j = 0; j < i; ++j) n += kIniKeys[j].kind == KEY_PATTERN_LIST ? 1 : 0;
  return n;
}

// The first value of each pattern list, in the order of kIniKeys, for the check of
// its entries once the switches are known.
struct KeptLists {
  char text[kListCount][INI_SLOT_SIZE];
};

// Appends name to the ", "-separated names in out (w characters so far), as far as
// it fits.
template <std::size_t N>
void AppendName(char (&out)[N], std::size_t& w, const char* name) {
  const int n = std::snprintf(out + w, N - w, "%s%s", w > 0 ? ", " : "", name);
  if (n > 0 && w + static_cast<std::size_t>(n) < N) w += static_cast<std::size_t>(n);
}

// talvek.ini: its keys without sections. With lists (not null) it keeps each
// pattern list's value and checks its entries; without, it reads no entry (the
// exit, which logs none of those findings, keeps no copy of its lists).
class ConfigChecker : public Checker {
 public:
  ConfigChecker(const char* path, FindingSink sink, void* ctx, KeptLists* lists)
      : Checker(path, sink, ctx), lists_(lists) {}

  // One kept record (not a comment, not empty) of physical line lineNo; fullRecord
  // when the line goes on in the next record, continuation when this record is such
  // a rest (the lookups read it as a line of its own).
  void CheckRecord(const char* record, int lineNo, bool firstRecord, bool fullRecord,
                   bool continuation) {
    const int i = FindKeyLine(kConfigKeySet, record);
    if (i >= 0) {
      const std::size_t k = static_cast<std::size_t>(i);
      if (seen_[k].line == 0) {
        FirstKeyLine(k, record, lineNo, fullRecord);
      } else {
        Report(CONFIG_DUPLICATE_KEY, lineNo, kKnownKeys[k].key,
               "%s is given again; line %d counts and this line is ignored", kKnownKeys[k].key,
               seen_[k].line);
      }
      return;
    }
    // Section headers are allowed and change nothing: every key is read from the
    // whole file.
    if (continuation || record[0] == '[') return;
    CheckOtherLine(kConfigKeySet, record, lineNo, firstRecord, "in talvek.ini");
  }

  // The rules that depend on several keys, once the whole file is read.
  void Finish() {
    CheckPatternLists();
    CheckBackupCount();
    CheckClusterSwitches();
    CheckAuditOnly();
  }

 private:
  const KeySeen& Seen(const char* key) const {
    return seen_[static_cast<std::size_t>(FindKey(kConfigKeySet, key))];
  }

  // The lists the exit reads, each as its rule takes it. A rule switched on with
  // nothing to match uses the lookup's default "*", which admits every name: said of
  // its global list (unless every type has its own) and of a per-type list given
  // empty. A per-type list under a switch that is off is never read. Otherwise each
  // entry of a list in effect, when the lists are kept.
  void CheckPatternLists() {
    for (std::size_t i = 0; i < kIniKeyCount; ++i) {
      const IniKeyRow& k = kIniKeys[i];
      if (k.kind != KEY_PATTERN_LIST) continue;
      const KeySeen& values = Seen(k.name);
      const bool perType = (k.flags & KEY_PER_TYPE) != 0;
      if (k.readUnder != nullptr && Setting(k.readUnder) != 'Y') {
        if (perType && values.line != 0) {
          Report(CONFIG_RULE_OFF, values.line, k.name,
                 "%s is given, but %s is %s: the exit never reads it", k.name, k.readUnder,
                 Seen(k.readUnder).line != 0 ? "N" : "missing (N)");
        }
        continue;
      }
      if (values.hasValue) {
        if (lists_ == nullptr) continue;
        char portTypes[64] = "";
        const bool addresses = (k.flags & KEY_NETWORKS) != 0;
        if (addresses) PortTypes(i, portTypes);
        CheckPatternList(lists_->text[ListOrdinal(i)], values.line, k.name, addresses, portTypes);
        continue;
      }
      if (k.readUnder == nullptr) continue;  // a block list without entries blocks nothing
      if (perType) {
        if (values.line == 0) continue;
        const std::string_view base = PerTypeBase(k.name);
        Report(CONFIG_TYPE_LIST_EMPTY, values.line, k.name,
               "%s is Y but %s is empty; the pattern \"%s\" admits every %s of %s channels, "
               "whatever %.*s says",
               k.readUnder, k.name, kMatchEverything, k.subject, TypeOfKey(i)->channels,
               static_cast<int>(base.size()), base.data());
        continue;
      }
      char without[64] = "";
      if (!TypesWithoutOwnList(i, without)) continue;  // each type has its own
      const KeySeen& on = Seen(k.readUnder);
      Report(CONFIG_EMPTY_PATTERN_LIST, values.line != 0 ? values.line : on.line, k.name,
             "%s is Y but %s is %s; the pattern \"%s\" admits every %s%s%s%s", k.readUnder,
             k.name, values.line != 0 ? "empty" : "missing", kMatchEverything, k.subject,
             without[0] != '\0' ? " of the channel types without a list of their own (" : "",
             without, without[0] != '\0' ? ")" : "");
    }
  }

  // The row of the type whose per-type key is kIniKeys[i], or null for another key.
  static const AutoReasonRow* TypeOfKey(std::size_t i) {
    if ((kIniKeys[i].flags & KEY_PER_TYPE) == 0) return nullptr;
    for (const AutoReasonRow& type : kAutoReasons) {
      if (FindPerTypeKey(PerTypeBase(kIniKeys[i].name), type.reason) == static_cast<int>(i)) {
        return &type;
      }
    }
    return nullptr;
  }

  // True when the list kIniKeys[i] decides for type: its own per-type key, or a
  // global list that the type has no per-type key of its own in place of (a block
  // list decides for every type: its per-type forms add to it).
  bool ListServes(std::size_t i, const AutoReasonRow& type) const {
    const IniKeyRow& k = kIniKeys[i];
    if ((k.flags & KEY_PER_TYPE) != 0) return TypeOfKey(i) == &type;
    if (k.readUnder == nullptr) return true;
    const int own = FindPerTypeKey(k.name, type.reason);
    return own < 0 || Seen(kIniKeys[own].name).line == 0;
  }

  // Names, in out, the type switches of the types without their own per-type form
  // of the list kIniKeys[i], when some type has one ("" when none has); false when
  // every type has its own.
  bool TypesWithoutOwnList(std::size_t i, char (&out)[64]) const {
    std::size_t served = 0;
    std::size_t w = 0;
    for (const AutoReasonRow& type : kAutoReasons) {
      if (!ListServes(i, type)) continue;
      ++served;
      AppendName(out, w, type.switchKey);
    }
    if (served == std::size(kAutoReasons)) out[0] = '\0';
    return served > 0;
  }

  // With the exit switched on, a cluster type at N has every channel of that type the
  // exit is called for suppressed, and a suppressed channel cannot start: a note for
  // each, whether the switch says N, is missing or has a value the exit takes as N.
  void CheckClusterSwitches() {
    for (const AutoReasonRow& type : kAutoReasons) {
      if (type.channelType != MQCHT_CLUSSDR && type.channelType != MQCHT_CLUSRCVR) continue;
      const char* key = type.switchKey;
      if (Setting(key) != 'N') continue;
      const int line = Seen(key).line;
      Report(CONFIG_CLUSTER_SUPPRESSED, line, key,
             "%s is %s, so the exit suppresses every %s channel it is called for and a "
             "suppressed channel cannot start: %s channels of this queue manager will not start",
             key, line != 0 ? "N" : "missing (N)", type.channels, type.channels);
    }
  }

  // Audit mode refuses nothing: said every time, so that it is not left on.
  void CheckAuditOnly() {
    constexpr int kAudit = FindIniKey("AuditOnly");
    static_assert(kAudit >= 0 && kIniKeys[kAudit].kind == KEY_SWITCH);
    const char* key = kIniKeys[kAudit].name;
    if (Setting(key) != 'Y') return;
    Report(CONFIG_AUDIT_ONLY, Seen(key).line, key,
           "%s is Y: the exit refuses no channel; each channel a rule would refuse is admitted, "
           "with an error line naming the rule. Remove it (or set it to N) once the policy is "
           "tried",
           key);
  }

  // The admission switches that are Y of the types the list kIniKeys[i] decides
  // for, but for cluster-senders': the types whose connection name is an address
  // without a port.
  void PortTypes(std::size_t i, char (&out)[64]) const {
    std::size_t w = 0;
    for (const AutoReasonRow& type : kAutoReasons) {
      if (type.reason == MQXR_AUTO_CLUSSDR || Setting(type.switchKey) != 'Y' ||
          !ListServes(i, type)) {
        continue;
      }
      AppendName(out, w, type.switchKey);
    }
  }

 public:
  // The letter the exit works with for the switch key.
  char Setting(const char* key) const {
    const KeySeen& seen = Seen(key);
    return seen.line != 0 ? seen.setting : kSwitchFallback;
  }

  void Settings(ConfigCheckSettings* out) const {
    for (const IniKeyRow& k : kIniKeys) {
      if ((k.flags & KEY_OVERRIDE) != 0) {
        out->overrides[IniKeyOrdinal(k.name, KEY_OVERRIDE)] = Setting(k.name);
      } else if ((k.flags & KEY_ADMISSION) != 0) {
        out->admissions[IniKeyOrdinal(k.name, KEY_ADMISSION)] = Setting(k.name);
      }
    }
    out->logFileLine = Seen(LOG_KEY_LOG_FILE.key).line;
  }

 private:
  // BackupLogFileCount is read when daily rotation is on (also by default).
  void CheckBackupCount() {
    const KeySeen& rotate = Seen(LOG_KEY_ROTATE.key);
    const KeySeen& backups = Seen(LOG_KEY_BACKUPS.key);
    const char rotation = rotate.line != 0 ? rotate.setting : LOG_KEY_ROTATE.fallback;
    if (rotation != 'Y' || !backups.hasValue) return;
    std::string_view v(backups_);
    const int n = IniIntValue(v);
    std::size_t digits = v[0] == '+' || v[0] == '-' ? 1 : 0;
    const bool sign = digits == 1;
    while (digits < v.size() && v[digits] >= '0' && v[digits] <= '9') ++digits;
    const bool whole = digits == v.size() && digits > (sign ? 1u : 0u);
    if (n < LOG_BACKUPS_MIN || n > LOG_BACKUPS_MAX) {
      Report(CONFIG_NUMBER_RANGE, backups.line, LOG_KEY_BACKUPS.key,
             "%s = '%.*s' is outside %d to %d; %d is used", LOG_KEY_BACKUPS.key, kShownValue,
             backups_, LOG_BACKUPS_MIN, LOG_BACKUPS_MAX, LOG_BACKUPS_DEFAULT);
    } else if (!whole) {
      Report(CONFIG_NUMBER_RANGE, backups.line, LOG_KEY_BACKUPS.key,
             "%s = '%.*s' is not a number as written; %d is used", LOG_KEY_BACKUPS.key,
             kShownValue, backups_, n);
    }
  }

  void FirstKeyLine(std::size_t i, const char* record, int lineNo, bool fullRecord) {
    const KnownKey& k = kKnownKeys[i];
    char value[INI_SLOT_SIZE];
    std::string_view v = IniKeyLineValue(record, value);
    KeySeen& s = seen_[i];
    s.line = lineNo;
    s.hasValue = !v.empty();
    if (v.empty()) NoEquals(k, record, lineNo);
    if (k.choices == nullptr) {
      if (v.empty()) return;
      TextKeyLine(k, v, lineNo, fullRecord);
      return;
    }
    s.setting = k.fallback;
    if (v.empty()) return;  // no value: the key's default, as if the line were absent
    char c = IniCharValue(v, '\0');
    if (c != '\0' && std::strchr(k.choices, c) != nullptr) {
      s.setting = c;
      return;
    }
    char choices[32];
    DescribeChoices(k.choices, choices);
    Report(CONFIG_SWITCH_VALUE, lineNo, k.key,
           "%s = '%.*s' is not accepted (one character: %s); %c is used", k.key, kShownValue,
           value, choices, k.fallback);
  }

  // The first value of a key that is not a switch: kept for the rules of Finish,
  // and checked against what the exit keeps of it.
  void TextKeyLine(const KnownKey& k, std::string_view v, int lineNo, bool fullRecord) {
    const int row = FindIniKey(k.key);
    if (lists_ != nullptr && row >= 0 && kIniKeys[row].kind == KEY_PATTERN_LIST) {
      CopyText(lists_->text[ListOrdinal(static_cast<std::size_t>(row))], v);
    }
    // Keys are told apart by their text: the same key name reached through two
    // tables need not be one address once the compiler has folded the tables.
    if (std::string_view(k.key) == LOG_KEY_BACKUPS.key) CopyText(backups_, v);
    if (k.directory && !fullRecord) {
      // A directory with no room left for its final '/' and the per-channel file
      // names after it is refused, not cut.
      if (!ChadDirectoryFits(v)) {
        Report(CONFIG_VALUE_CUT, lineNo, k.key,
               "%s is longer than %d characters with its final '/', which leaves no room for "
               "the per-channel file names (at most %d characters); the exit's directory is used",
               k.key, static_cast<int>(k.capacity), INI_MAX_FILE_NAME);
      }
      return;
    }
    CheckLength(k, v, lineNo, fullRecord);
  }

  template <std::size_t N>
  static void CopyText(char (&dst)[N], std::string_view v) {
    const std::size_t n = v.size() < N - 1 ? v.size() : N - 1;
    std::memcpy(dst, v.data(), n);
    dst[n] = '\0';
  }

  KeySeen seen_[kKeyCount] = {};
  KeptLists* lists_ = nullptr;  // where the lists' values are kept, or none
  char backups_[32] = {};
};

// A per-channel file: a section per channel and "default".
class ChannelChecker : public Checker {
 public:
  ChannelChecker(const char* path, const char* channel, const ConfigCheckSettings* settings,
                 FindingSink sink, void* ctx)
      : Checker(path, sink, ctx), channel_(channel), reason_(FileReason(path)),
        settings_(settings) {}

  void CheckRecord(const char* record, int lineNo, bool firstRecord, bool fullRecord,
                   bool continuation) {
    if (continuation) return;
    if (record[0] == '[') {
      SectionHeader(record, lineNo);
      return;
    }
    // Lines under a section header the exit can never match are not read at all.
    if (section_ == kUnmatchable) return;
    const int i = FindKeyLine(kChannelKeySet, record);
    if (i < 0) {
      CheckOtherLine(kChannelKeySet, record, lineNo, firstRecord,
                     section_ == kNone ? "in a per-channel file" : "in a section");
      return;
    }
    const std::size_t k = static_cast<std::size_t>(i);
    const ChannelKeyRow& key = kChannelKeys[k];
    if (section_ == kNone) {
      Report(CONFIG_KEY_OUTSIDE_SECTION, lineNo, key.name,
             "%s is outside any section; the exit reads keys only from a channel's section and "
             "[%s]",
             key.name, kChlDefaultSection);
      return;
    }
    if (section_ == kDefault && (key.flags & CHL_IN_DEFAULT) == 0) {
      Report(CONFIG_UNKNOWN_KEY, lineNo, key.name,
             "%s is not read from [%s], only from a channel's own section", key.name,
             kChlDefaultSection);
      return;
    }
    if (seen_[k] != 0) {
      Report(CONFIG_DUPLICATE_KEY, lineNo, key.name,
             "%s is given again in this section; line %d counts and this line is ignored",
             key.name, seen_[k]);
      return;
    }
    seen_[k] = lineNo;
    char value[INI_SLOT_SIZE];
    std::string_view v = IniKeyLineValue(record, value);
    if (v.empty()) NoEquals(kChannelKnownKeys[k], record, lineNo);
    const char setting = OverrideSetting(key.setSwitch);
    if (setting != 'Y') {
      Report(CONFIG_OVERRIDE_OFF, lineNo, key.name,
             "%s is given, but %s is %c in talvek.ini: the exit never writes it", key.name,
             key.setSwitch, setting);
    }
    if (v.empty()) return;
    if (section_ == kDefault) defaultGives_[k] = true;
    if (fullRecord || v.size() <= key.capacity) {
      CheckLength(kChannelKnownKeys[k], v, lineNo, fullRecord);
    } else if ((key.flags & CHL_PATTERNS) != 0) {
      const std::string_view dropped = DroppedPatterns(v, FitPatternList(v, key.capacity));
      Report(CONFIG_VALUE_CUT, lineNo, key.name,
             "%s is %d characters long, more than the %d of its field; the exit drops the "
             "patterns after its last ';' that fits: '%.*s'",
             key.name, static_cast<int>(v.size()), static_cast<int>(key.capacity),
             Shown(dropped), dropped.data());
    } else {
      Report(CONFIG_VALUE_CUT, lineNo, key.name,
             "%s is %d characters long, more than the %d of its field; the exit does not use "
             "it and what it sets stays as proposed",
             key.name, static_cast<int>(v.size()), static_cast<int>(key.capacity));
    }
    CheckForType(key, lineNo);
    if ((key.flags & CHL_PATTERNS) != 0) {
      // The filter sees what the field keeps: the patterns that fit whole.
      value[FitPatternList(v, key.capacity)] = '\0';
      CheckPatternList(value, lineNo, key.name, false);
    }
  }

  // Exits switched on that [default] gives no name for: a channel without its own
  // has them blanked. An empty security exit keeps the proposed one.
  void Finish() {
    if (settings_ == nullptr) return;
    for (std::size_t k = 0; k < kChannelKeyCount; ++k) {
      const ChannelKeyRow& key = kChannelKeys[k];
      if ((key.flags & CHL_BLANKS_EXIT) == 0) continue;
      if (OverrideSetting(key.setSwitch) != 'Y' || defaultGives_[k]) continue;
      const ChannelKeyRow& data = kChannelKeys[k + 1];
      Report(CONFIG_EXIT_BLANKED, defaultLine_, key.name,
             "%s is Y and [%s] gives no %s: every channel whose own section gives none has %s "
             "and %s blanked",
             key.setSwitch, kChlDefaultSection, key.name, key.name, data.name);
    }
  }

 private:
  enum Section { kNone, kChannel, kDefault, kUnmatchable };

  // The letter of the override switch sw as talvek.ini sets it; 'Y' when the key
  // has no switch or the settings are not known.
  char OverrideSetting(const char* sw) const {
    if (settings_ == nullptr || sw == nullptr) return 'Y';
    return settings_->overrides[IniKeyOrdinal(sw, KEY_OVERRIDE)];
  }

  // A section whose header is "[name]"; the lookups match the header exactly and
  // use the first one, and a section ends at the next line starting with '['.
  void SectionHeader(const char* record, int lineNo) {
    for (int& line : seen_) line = 0;
    const std::size_t length = std::strlen(record);
    if (length < 2 || record[length - 1] != ']') {
      Report(CONFIG_UNKNOWN_KEY, lineNo, nullptr,
             "'%.*s' is no section header (no ']' at its end); its keys are not read",
             kShownValue, record);
      section_ = kUnmatchable;
      return;
    }
    std::string_view name(record + 1, length - 2);
    section_ = name == kChlDefaultSection ? kDefault : kChannel;
    if (section_ == kDefault && defaultLine_ == 0) defaultLine_ = lineNo;
    char text[INI_SLOT_SIZE];
    std::snprintf(text, sizeof text, "%.*s", static_cast<int>(name.size()), name.data());
    if (IsPattern(text) != 0) {
      Report(CONFIG_SECTION_PATTERN, lineNo, nullptr,
             "section [%.*s] holds wildcard characters, but the exit finds a channel's section "
             "by its exact name, and no channel name holds them; its keys are never read",
             Shown(name), name.data());
      section_ = kUnmatchable;
      return;
    }

    const std::uint64_t hash = Hash(name);
    for (int h = 0; h < sectionCount_; ++h) {
      if (sections_[h].hash != hash) continue;
      Report(CONFIG_DUPLICATE_KEY, lineNo, nullptr,
             "section [%.*s] is given again; the one at line %d counts and this one is not read",
             Shown(name), name.data(), sections_[h].line);
      section_ = kUnmatchable;
      return;
    }
    if (sectionCount_ < kMaxSections) sections_[sectionCount_++] = {hash, lineNo};

    const std::string_view expected[] = {channel_ != nullptr ? channel_ : "", kChlDefaultSection};
    for (std::string_view e : expected) {
      if (e.empty() || name == e || !EqualIgnoringCase(name, e)) continue;
      Report(CONFIG_SECTION_CASE, lineNo, nullptr,
             "section [%.*s] differs from [%.*s] only in case; the exit looks for [%.*s] and does "
             "not read this one",
             Shown(name), name.data(), Shown(e), e.data(), Shown(e), e.data());
    }
  }

  // The automatic-definition reason whose files end as path does, or 0.
  static MQLONG FileReason(const char* path) {
    const AutoReasonRow* row = FindAutoReasonBySuffix(path);
    return row != nullptr ? row->reason : 0;
  }

  // What a key with a value means for the file's channel type. A server-connection
  // channel takes no message exit, and its partner name is the client's logged-on
  // user identifier (said once per file).
  void CheckForType(const ChannelKeyRow& key, int lineNo) {
    if (reason_ != MQXR_AUTO_SVRCONN) return;
    if ((key.flags & CHL_NOT_SVRCONN) != 0) {
      Report(CONFIG_NOT_FOR_TYPE, lineNo, key.name,
             "%s in a svrconn file: a message exit is not valid on a server-connection channel",
             key.name);
    } else if (std::string_view(key.name) == kPartnerKey && !partnerNoted_) {
      partnerNoted_ = true;
      Report(CONFIG_PARTNER_USER, lineNo, key.name,
             "%s in a svrconn file matches user identifiers: the partner name of a "
             "server-connection channel is the client's logged-on user identifier, not a queue "
             "manager name",
             key.name);
    }
  }

  // FNV-1a: the sections are told apart by their names' hashes.
  static std::uint64_t Hash(std::string_view s) {
    std::uint64_t h = 14695981039346656037ull;
    for (char c : s) {
      h ^= static_cast<unsigned char>(c);
      h *= 1099511628211ull;
    }
    return h;
  }

  struct SectionSeen {
    std::uint64_t hash;
    int line;
  };
  // Sections beyond this many are not checked for repeats.
  static constexpr int kMaxSections = 256;

  const char* channel_;
  const MQLONG reason_;
  const ConfigCheckSettings* settings_;
  bool partnerNoted_ = false;
  Section section_ = kNone;
  int seen_[kChannelKeyCount] = {};
  bool defaultGives_[kChannelKeyCount] = {};  // [default] gives the key a value
  int defaultLine_ = 0;                        // the first [default] header
  SectionSeen sections_[kMaxSections] = {};
  int sectionCount_ = 0;
};

// Opens path for reading as the lookups do and feeds every kept record to check,
// then calls its Finish. An unreadable file is one finding, with consequence.
template <typename FileChecker>
int CheckRecords(const char* path, FileChecker& check, const char* consequence,
                 const LogIniFileParms* parms) {
  char text[256];
  // Non-blocking, so that a named pipe in the file's place cannot hold the caller.
  int fd;
  do {
    fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    check.FileUnreadable(ErrorText(errno, text), consequence);
    return check.count();
  }
  struct stat st;
  const bool statted = FileStatusFd(fd, &st) == 0;
  if (!statted || !S_ISREG(st.st_mode)) {
    int err = statted ? (S_ISDIR(st.st_mode) ? EISDIR : 0) : errno;
    close(fd);
    check.FileUnreadable(err != 0 ? ErrorText(err, text) : "not a regular file", consequence);
    return check.count();
  }
  MyFile file;
  file.fp = fdopen(fd, "r");
  if (file.fp == nullptr) {
    int err = errno;
    close(fd);
    check.FileUnreadable(ErrorText(err, text), consequence);
    return check.count();
  }
  file.iRecLen = MYFILE_MAX_RECLEN;

  int lineNo = 1;
  bool firstRecord = true;
  bool continuation = false;
  while (!std::feof(file.fp)) {
    errno = 0;
    int len = Myfread(&file, parms);
    if (len < 0) {
      int err = errno;
      check.Report(CONFIG_FILE_UNREADABLE, lineNo, nullptr,
                   "a read failed (%s); the lines from here on are not read",
                   ErrorText(err, text));
      break;
    }
    const int recordLine = lineNo;
    // A record as long as the reader takes continues on the same line of the file.
    const bool fullRecord = len >= MYFILE_MAX_RECLEN;
    if (!fullRecord) ++lineNo;
    if (len > 0 && !IniIsCommentLine(file.data)) {
      check.CheckRecord(file.data, recordLine, firstRecord, fullRecord, continuation);
    }
    continuation = fullRecord;
    firstRecord = false;
  }
  // A file whose last line has no line end may have been cut short by a copy.
  char last = '\n';
  if (std::ferror(file.fp) == 0 && st.st_size > 0 &&
      pread(fileno(file.fp), &last, 1, st.st_size - 1) == 1 && last != '\n') {
    check.Report(CONFIG_NO_LINE_END, lineNo > 1 ? lineNo - 1 : 1, nullptr,
                 "the last line has no line end; the file may have been cut short");
  }
  std::fclose(file.fp);
  check.Finish();
  return check.count();
}

}  // namespace
}  // namespace config_check

using config_check::ChannelChecker;
using config_check::CheckRecords;
using config_check::ConfigChecker;
using config_check::KeptLists;

int CheckConfigFile(const char* path, FindingSink sink, void* ctx, const LogIniFileParms* parms) {
  const char* name = path != nullptr ? path : "";
  ConfigChecker check(name, sink, ctx, nullptr);
  return CheckRecords(name, check, "every automatic definition is refused", parms);
}

int CheckConfigFileSettings(const char* path, FindingSink sink, void* ctx,
                            const LogIniFileParms* parms, ConfigCheckSettings* settings) {
  const char* name = path != nullptr ? path : "";
  static_assert(sizeof(KeptLists) < 64 * 1024, "the kept lists fit a tool's stack");
  KeptLists lists;
  ConfigChecker check(name, sink, ctx, &lists);
  const int count = CheckRecords(name, check, "every automatic definition is refused", parms);
  check.Settings(settings);
  return count;
}

int CheckChannelFile(const char* path, const char* channel, FindingSink sink, void* ctx,
                     const LogIniFileParms* parms) {
  return CheckChannelFileSettings(path, channel, nullptr, sink, ctx, parms);
}

int CheckChannelFileSettings(const char* path, const char* channel,
                             const ConfigCheckSettings* settings, FindingSink sink, void* ctx,
                             const LogIniFileParms* parms) {
  const char* name = path != nullptr ? path : "";
  ChannelChecker check(name, channel, settings, sink, ctx);
  return CheckRecords(name, check, "no definition takes values from it", parms);
}

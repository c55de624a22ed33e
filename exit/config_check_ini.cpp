// The check of talvek.ini: its keys without sections, read with the line rules of
// the configuration engine (comment lines skipped, key lines recognised and their
// values taken as every lookup takes them), and the list filter's own tokeniser for
// its pattern lists, so that what it reports is what the lookups and the filter do.
#include "exit/config_check.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "common/zetcmn/address_list.hpp"
#include "common/zetcmn/pattern_lint.hpp"
#include "common/zetini.hpp"
#include "common/zetio.hpp"
#include "common/zetlogini.hpp"
#include "exit/config_check_internal.hpp"
#include "exit/paths.hpp"
#include "exit/schema.hpp"

namespace config_check {
namespace {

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

constexpr KeySet kConfigKeySet = {kKnownKeys.data(), kKnownKeys.size()};

// What the first line of a key held (only the first line of a key counts).
struct KeySeen {
  int line;          // 0: no line of the key
  bool hasValue;     // the lookup found a value (an '=' and text after it)
  char setting;      // a switch: the letter the exit works with
  bool cut;          // the line goes on past a record: the value read stops inside it
  bool noEquals;     // the line has no '=': no value is read from it
  bool badSwitch;    // a switch whose line holds a value it does not accept, or no '='
  const char* text;  // the stored line (valid while the checked handle is)
};

// True for the switch that turns an admission rule on (UseAllowIP, ...,
// RefusePartnerMismatch): one that cannot be read as written must not turn its
// rule off.
constexpr bool IsRuleSwitch(std::string_view key) {
  for (const AdmissionRule& r : kAdmissionRules) {
    if (r.onSwitch != nullptr && key == r.onSwitch) return true;
    if (r.id == RULE_PARTNER && key == r.name) return true;
  }
  return false;
}

int FindKey(const KeySet& set, std::string_view key) {
  for (std::size_t i = 0; i < set.count; ++i) {
    if (key == set.keys[i].key) return static_cast<int>(i);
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
    if (firstRecord) {
      // A list whose line a byte-order mark hides is not read as written.
      const Resembled r = Resemble(kConfigKeySet, record, true);
      if (r.how == RESEMBLES_WRITTEN && r.mark) {
        const std::size_t k = static_cast<std::size_t>(r.key);
        const int row = FindIniKey(kKnownKeys[k].key);
        if (row >= 0 && kIniKeys[row].kind == KEY_PATTERN_LIST && seen_[k].line == 0) {
          hiddenByMark_ = record;
          seen_[k] = {lineNo, false, 0, false, false, false, record};
        }
      }
    }
    CheckOtherLine(kConfigKeySet, record, lineNo, firstRecord, "in talvek.ini");
  }

  // The rules that depend on several keys, once the whole file is read.
  void Finish() {
    CheckPatternLists();
    CheckBackupCount();
    CheckClusterSwitches();
    CheckClusterHostNames();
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
      if (k.readUnder != nullptr && Seen(k.readUnder).badSwitch) {
        // The rule's switch cannot be read as written: its rule refuses, as one whose
        // list cannot be read does, rather than being switched off.
        unreadable_ |= std::uint64_t{1} << i;
        if (!perType) {
          char types[64];
          ServedTypes(i, types);
          Report(CONFIG_RULE_UNREADABLE, Seen(k.readUnder).line, k.readUnder,
                 "%s cannot be read as written (Y or N): the rule %s refuses every %s channel "
                 "until the line is mended",
                 k.readUnder, RuleOfList(k), types[0] != '\0' ? types : "(none)");
        }
        continue;
      }
      if (k.readUnder != nullptr && Setting(k.readUnder) != 'Y') {
        if (perType && values.line != 0) {
          Report(CONFIG_RULE_OFF, values.line, k.name,
                 "%s is given, but %s is %s: the exit never reads it", k.name, k.readUnder,
                 Seen(k.readUnder).line != 0 ? "N" : "missing (N)");
        } else if (values.line != 0) {
          ListLineAsBefore(kKnownKeys[static_cast<std::size_t>(FindKey(kConfigKeySet, k.name))],
                           values);
        }
        continue;
      }
      // A rule that cannot read its list refuses; the entries of a whole line are
      // checked all the same, each finding naming what is wrong with one.
      if (values.line != 0 && Unreadable(i, values) && (values.cut || !values.hasValue)) continue;
      if (values.hasValue) {
        if (lists_ == nullptr) continue;
        ListTypes types;
        const bool addresses = (k.flags & KEY_NETWORKS) != 0;
        if (addresses) AddressTypes(i, &types);
        CheckPatternList(lists_->text[ListOrdinal(i)], values.line, k.name,
                         addresses ? &types.use : nullptr);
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

  // A list's first line whose rule does not read it: what the lookups make of it.
  void ListLineAsBefore(const KnownKey& k, const KeySeen& seen) {
    if (seen.noEquals) {
      NoEquals(k, seen.text, seen.line);
      return;
    }
    char value[INI_SLOT_SIZE];
    const std::string_view v = IniKeyLineValue(seen.text, value);
    if (!v.empty()) CheckLength(k, v, seen.line, seen.cut);
  }

  // The list kIniKeys[i], in force, whose first line seen the rule cannot read as
  // written: cut, without '=', or with a malformed entry, or hidden behind a
  // byte-order mark. The rule then refuses every channel of the types the list
  // decides for: said here, and marked in unreadable_. False when it can be read.
  bool Unreadable(std::size_t i, const KeySeen& seen) {
    const IniKeyRow& k = kIniKeys[i];
    char value[INI_SLOT_SIZE];
    const std::string_view v = seen.noEquals ? std::string_view() : IniKeyLineValue(seen.text, value);
    char why[320];
    std::string_view entry;
    const char* fault = nullptr;
    if (seen.text == hiddenByMark_) {
      std::snprintf(why, sizeof why, "a UTF-8 byte-order mark stands before %s", k.name);
    } else if (seen.noEquals) {
      std::snprintf(why, sizeof why, "%s has no '='", k.name);
    } else if (seen.cut) {
      std::snprintf(why, sizeof why, "the line is longer than %d characters, so %s would be read cut",
                    MYFILE_MAX_RECLEN, k.name);
    } else if (!v.empty() &&
               FindMalformedEntry(value, (k.flags & KEY_NETWORKS) != 0, k.readUnder == nullptr,
                                  &entry, &fault)) {
      std::snprintf(why, sizeof why, "%s entry '%.*s' cannot be read as written: %s", k.name,
                    Shown(entry), entry.data(), fault);
    } else {
      return false;
    }
    unreadable_ |= std::uint64_t{1} << i;
    char types[64];
    ServedTypes(i, types);
    Report(CONFIG_RULE_UNREADABLE, seen.line, k.name,
           "%s; the rule %s refuses every %s channel until the line is mended", why,
           RuleOfList(k), types[0] != '\0' ? types : "(none)");
    return true;
  }

  // The channel types the list kIniKeys[i] decides for, as "receiver, ..." ("" for
  // none).
  void ServedTypes(std::size_t i, char (&types)[64]) const {
    types[0] = '\0';
    std::size_t w = 0;
    for (const AutoReasonRow& type : kAutoReasons) {
      if (ListServes(i, type)) AppendName(types, w, type.channels);
    }
  }

  // The admission rule a list belongs to, by its key.
  static const char* RuleOfList(const IniKeyRow& k) {
    const std::string_view base = PerTypeBase(k.name);
    for (const AdmissionRule& r : kAdmissionRules) {
      if (r.name != nullptr && base == r.name) return r.name;
    }
    return k.name;
  }

  // The row of the type whose per-type key is kIniKeys[i], or null for another key.
  static const AutoReasonRow* TypeOfKey(std::size_t i) {
    const PerTypeForm form = PerTypeFormOf(i);
    return form.list < 0 ? nullptr : &kAutoReasons[form.reason];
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
      if (!type.cluster) continue;
      const char* key = type.switchKey;
      if (Setting(key) != 'N') continue;
      const int line = Seen(key).line;
      Report(CONFIG_CLUSTER_SUPPRESSED, line, key,
             "%s is %s, so the exit suppresses every %s channel it is called for and a "
             "suppressed channel cannot start: %s channels of this queue manager will not start",
             key, line != 0 ? "N" : "missing (N)", type.channels, type.channels);
    }
  }

  // A connection name as the remote definition writes it (a cluster-sender's) may
  // name hosts, which no network can check: under a block list holding a network,
  // such a channel is refused. Said in advance for each such type admitted.
  void CheckClusterHostNames() {
    for (const AutoReasonRow& type : kAutoReasons) {
      if (!type.inbound && Setting(type.switchKey) == 'Y') CheckHostNames(type);
    }
  }

  void CheckHostNames(const AutoReasonRow& type) {
    for (std::size_t i = 0; i < kIniKeyCount; ++i) {
      const IniKeyRow& k = kIniKeys[i];
      if (k.kind != KEY_PATTERN_LIST || k.readUnder != nullptr || (k.flags & KEY_NETWORKS) == 0 ||
          !ListServes(i, type) || (unreadable_ & (std::uint64_t{1} << i)) != 0) {
        continue;
      }
      const KeySeen& seen = Seen(k.name);
      if (seen.line == 0 || !seen.hasValue) continue;
      char value[INI_SLOT_SIZE];
      IniKeyLineValue(seen.text, value);
      if (!ListHasNetwork(value)) continue;
      Report(CONFIG_CLUSTER_HOST_NAMES, seen.line, k.name,
             "%s holds a network and %s is Y: a %s channel whose connection name names a host "
             "cannot be checked against a network and is refused; give such hosts by address, "
             "or put the network in the block lists of the other types only",
             k.name, type.switchKey, type.channels);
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

  // The channel types of an address list, named for the pattern lint.
  struct ListTypes {
    char inbound[96] = "";
    char inboundOn[64] = "";
    AddressListTypes use = {inbound, inboundOn, false, kInboundChannels.text,
                            kAsDefinedChannels.text};
  };

  // The types the address list kIniKeys[i] decides for: those it serves whose type
  // switch is Y, or, when none is, every type it serves (so that a list is still
  // judged by what it is written for). Which of them are inbound comes from their
  // rows.
  void AddressTypes(std::size_t i, ListTypes* out) const {
    bool anyOn = false;
    for (const AutoReasonRow& type : kAutoReasons) {
      anyOn |= ListServes(i, type) && Setting(type.switchKey) == 'Y';
    }
    std::size_t w = 0, on = 0;
    for (const AutoReasonRow& type : kAutoReasons) {
      const bool switchedOn = Setting(type.switchKey) == 'Y';
      if (!ListServes(i, type) || (anyOn && !switchedOn)) continue;
      if (!type.inbound) {
        out->use.asDefined = true;
        continue;
      }
      AppendName(out->inbound, w, type.channels);
      if (switchedOn) AppendName(out->inboundOn, on, type.switchKey);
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
    for (std::size_t i = 0; i < kIniKeyCount; ++i) out->keyLines[i] = Seen(kIniKeys[i].name).line;
    out->unreadableRules = unreadable_;
    out->refusePartnerMismatch = Setting(kAdmissionRules[RULE_PARTNER].name);
    // A partner rule's switch that cannot be read as written refuses a mismatch.
    if (Seen(kAdmissionRules[RULE_PARTNER].name).badSwitch) out->refusePartnerMismatch = 'Y';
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
    s.cut = fullRecord;
    s.noEquals = std::strchr(record, '=') == nullptr;
    s.badSwitch = false;
    s.text = record;
    // A list's line that cannot be read as written is weighed with its rule's
    // switch, once the whole file is read.
    const int row = FindIniKey(k.key);
    if (row >= 0 && kIniKeys[row].kind == KEY_PATTERN_LIST) {
      if (!v.empty() && lists_ != nullptr) {
        CopyText(lists_->text[ListOrdinal(static_cast<std::size_t>(row))], v);
      }
      return;
    }
    if (v.empty()) NoEquals(k, record, lineNo);
    if (k.choices != nullptr && s.noEquals && IsRuleSwitch(k.key)) s.badSwitch = true;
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
    if (IsRuleSwitch(k.key)) {
      s.badSwitch = true;  // weighed with its rule's lists once the whole file is read
      const bool partner = std::string_view(k.key) == kAdmissionRules[RULE_PARTNER].name;
      Report(CONFIG_SWITCH_VALUE, lineNo, k.key, "%s = '%.*s' is not accepted (one character: %s)%s",
             k.key, kShownValue, value, choices,
             partner ? "; Y is used: a partner that matches no Partner pattern is refused" : "");
      return;
    }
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
    if (std::string_view(k.key) == LOG_KEY_LOG_FORMAT.key && !IsLogFormatValue(v)) {
      Report(CONFIG_SWITCH_VALUE, lineNo, k.key,
             "%s = '%.*s' is not accepted (%s or %s); %s is used", k.key, Shown(v), v.data(),
             LOG_FORMAT_JSON_VALUE, LOG_FORMAT_TEXT_VALUE, LOG_FORMAT_TEXT_VALUE);
      return;
    }
    if (k.directory && !fullRecord) {
      // A directory with no room left for its final '/' and the per-channel file
      // names after it is refused, not cut.
      if (!ChadDirectoryFits(v)) {
        Report(CONFIG_VALUE_CUT, lineNo, k.key,
               TALVEK_CHAD_TOO_LONG "the exit's directory is used",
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
  std::uint64_t unreadable_ = 0;         // bit i: kIniKeys[i] refuses (Unreadable)
  const char* hiddenByMark_ = nullptr;   // a first line a byte-order mark hides
};

constexpr char kConfigConsequence[] = "every automatic definition is refused";

}  // namespace
}  // namespace config_check

void DescribeReadingMarks(unsigned marks, bool utf8, char (&out)[160]) {
  std::size_t w = 0;
  out[0] = '\0';
  for (auto [mark, text] : {std::pair{utf8 ? INI_MARK_UTF8_BOM : 0u, "a UTF-8 byte-order mark"},
                            std::pair{static_cast<unsigned>(INI_MARK_UTF16_BOM),
                                      "a UTF-16 byte-order mark"},
                            std::pair{static_cast<unsigned>(INI_MARK_NUL), "NUL bytes"},
                            std::pair{static_cast<unsigned>(INI_MARK_CR_ONLY),
                                      "carriage returns without a line feed"}}) {
    if ((marks & mark) != 0) config_check::AppendName(out, w, text);
  }
}

using config_check::CheckLines;
using config_check::ConfigChecker;
using config_check::KeptLists;
using config_check::LoadedFile;

namespace {

// The check of a loaded talvek.ini; lists (null in the module, whose stack does not
// hold them) keeps the lists' values for the tools.
int CheckLoaded(const IniFile* ini, const IniReading* reading, const char* path, FindingSink sink,
                void* ctx, KeptLists* lists, ConfigCheckSettings* settings) {
  ConfigChecker check(path != nullptr ? path : "", sink, ctx, lists);
  bool unusable = false;
  const int count = CheckLines(ini, *reading, check, config_check::kConfigConsequence,
                               config_check::kConfigConsequence, false, &unusable);
  if (settings != nullptr) {
    check.Settings(settings);
    settings->unusable = unusable;
  }
  return count;
}

}  // namespace

int CheckLoadedConfig(const IniFile* ini, const IniReading* reading, const char* path,
                      FindingSink sink, void* ctx, ConfigCheckSettings* settings) {
  return CheckLoaded(ini, reading, path, sink, ctx, nullptr, settings);
}

int CheckConfigFile(const char* path, FindingSink sink, void* ctx, const LogIniFileParms* parms) {
  const char* name = path != nullptr ? path : "";
  LoadedFile file(name, parms);
  return CheckLoadedConfig(&file.ini, &file.reading, name, sink, ctx, nullptr);
}

int CheckLoadedConfigSettings(const IniFile* ini, const IniReading* reading, const char* path,
                              FindingSink sink, void* ctx, ConfigCheckSettings* settings) {
  static_assert(sizeof(KeptLists) < 64 * 1024, "the kept lists fit a tool's stack");
  KeptLists lists;
  return CheckLoaded(ini, reading, path, sink, ctx, &lists, settings);
}

int CheckConfigFileSettings(const char* path, FindingSink sink, void* ctx,
                            const LogIniFileParms* parms, ConfigCheckSettings* settings) {
  const char* name = path != nullptr ? path : "";
  LoadedFile file(name, parms);
  return CheckLoadedConfigSettings(&file.ini, &file.reading, name, sink, ctx, settings);
}

// The check of a per-channel file: a section per channel and "default", read with
// the line rules of the configuration engine (comment lines skipped, key lines
// recognised and their values taken as every lookup takes them, sections bounded by
// the next header), so that what it reports is what the lookups do.
#include "exit/config_check.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/zetcmn/pattern.hpp"
#include "common/zetcmn/text.hpp"
#include "common/zetini.hpp"
#include "exit/config_check_internal.hpp"
#include "exit/schema.hpp"

namespace config_check {
namespace {

// The keys of a channel's section, in the order of kChannelKeys.
constexpr std::array<KnownKey, kChannelKeyCount> MakeChannelKeys() {
  std::array<KnownKey, kChannelKeyCount> keys{};
  for (std::size_t i = 0; i < kChannelKeyCount; ++i) {
    keys[i] = {kChannelKeys[i].name, nullptr, 0, kChannelKeys[i].capacity, false};
  }
  return keys;
}

constexpr std::array<KnownKey, kChannelKeyCount> kChannelKnownKeys = MakeChannelKeys();

constexpr KeySet kChannelKeySet = {kChannelKnownKeys.data(), kChannelKnownKeys.size()};

// A per-channel file: a section per channel and "default".
class ChannelChecker : public Checker {
 public:
  ChannelChecker(const char* path, const char* channel, const ConfigCheckSettings* settings,
                 FindingSink sink, void* ctx)
      : Checker(path, sink, ctx), channel_(channel), type_(FindAutoReasonBySuffix(path)),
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
                     section_ == kNone ? "in a per-channel file" : "in a section", UsedKeys());
      return;
    }
    const std::size_t k = static_cast<std::size_t>(i);
    const ChannelKeyRow& key = kChannelKeys[k];
    // A line of a key the exit uses that it cannot read as written: the exit does
    // not use the file at all.
    if ((UsedKeys() & (1u << k)) != 0 && seen_[k] == 0 &&
        (fullRecord || std::strchr(record, '=') == nullptr)) {
      seen_[k] = lineNo;
      if (fullRecord) {
        Report(CONFIG_VALUE_CUT, lineNo, key.name,
               "the line is longer than %d characters, so %s would be read cut; %s",
               MYFILE_MAX_RECLEN, key.name, kUnusableChannelFile);
      } else {
        Report(CONFIG_KEY_NO_EQUALS, lineNo, key.name, "%s has no '='; %s", key.name,
               kUnusableChannelFile);
      }
      return;
    }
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
    if (v.empty() && section_ == kChannel && std::string_view(key.name) == kPartnerKey &&
        settings_ != nullptr && settings_->refusePartnerMismatch == 'Y') {
      Report(CONFIG_PARTNER_EMPTY, lineNo, key.name,
             "%s is empty, which checks no partner: although %s is Y, any partner gets this "
             "channel with its overrides",
             key.name, kAdmissionRules[RULE_PARTNER].name);
    }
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
      CheckPatternList(value, lineNo, key.name, nullptr);
    }
  }

  // Exits switched on that [default] gives no name for: a channel without its own
  // has them blanked. An empty security exit keeps the proposed one.
  void Finish() {
    if (settings_ == nullptr) return;
    for (const ExitPairRow& pair : kExitPairs) {
      if (!pair.blanksWhenEmpty) continue;
      if (OverrideSetting(pair.setSwitch) != 'Y' || defaultGives_[FindChannelKey(pair.exit.key)]) {
        continue;
      }
      Report(CONFIG_EXIT_BLANKED, defaultLine_, pair.exit.key,
             "%s is Y and [%s] gives no %s: every channel whose own section gives none has %s "
             "and %s blanked",
             pair.setSwitch, kChlDefaultSection, pair.exit.key, pair.exit.key, pair.data.key);
    }
  }

 private:
  enum Section { kNone, kChannel, kDefault, kUnmatchable };

  // The keys (bit i: kChannelKeys[i]) the exit uses from the lines of the current
  // section: in a channel's section Partner and every key whose switch is Y, in
  // [default] those of them read from there.
  unsigned UsedKeys() const {
    if (section_ != kChannel && section_ != kDefault) return 0;
    unsigned used = 0;
    for (std::size_t k = 0; k < kChannelKeyCount; ++k) {
      if (OverrideSetting(kChannelKeys[k].setSwitch) == 'Y') used |= 1u << k;
    }
    return section_ == kDefault ? used & kChannelKeysInDefault : used;
  }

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
    // A header no channel name can be: the exit finds a channel's section by its
    // exact name.
    const char* what = IsPattern(text) != 0 ? "wildcard characters"
                       : name.find_first_of(" \t") != std::string_view::npos ? "a blank"
                                                                              : nullptr;
    if (what != nullptr) {
      Report(CONFIG_SECTION_PATTERN, lineNo, nullptr,
             "section [%.*s] holds %s, but the exit finds a channel's section by its exact name, "
             "and no channel name holds %s; its keys are never read",
             Shown(name), name.data(), what, what[0] == 'w' ? "them" : "one");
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

  // What a key with a value means for the file's channel type (its row, from the
  // file's suffix): a key that does not apply to the type, and, for a type with a
  // remote user, a partner name that is the client's logged-on user identifier
  // (said once per file).
  void CheckForType(const ChannelKeyRow& key, int lineNo) {
    if (type_ == nullptr) return;
    const std::string_view word = FileWord(*type_);
    for (const KeyNotForType& k : type_->notForType) {
      if (k.key.empty() || k.key != key.name) continue;
      Report(CONFIG_NOT_FOR_TYPE, lineNo, key.name, "%s in a %.*s file: %s is not valid on a %s channel",
             key.name, static_cast<int>(word.size()), word.data(), k.what, type_->channels);
      return;
    }
    if (type_->remoteUser && std::string_view(key.name) == kPartnerKey && !partnerNoted_) {
      partnerNoted_ = true;
      Report(CONFIG_PARTNER_USER, lineNo, key.name,
             "%s in a %.*s file matches user identifiers: the partner name of a %s channel is "
             "the client's logged-on user identifier, not a queue manager name",
             key.name, static_cast<int>(word.size()), word.data(), type_->channels);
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
  const AutoReasonRow* type_;  // the type of the file's channels, or null
  const ConfigCheckSettings* settings_;
  bool partnerNoted_ = false;
  Section section_ = kNone;
  int seen_[kChannelKeyCount] = {};
  bool defaultGives_[kChannelKeyCount] = {};  // [default] gives the key a value
  int defaultLine_ = 0;                        // the first [default] header
  SectionSeen sections_[kMaxSections] = {};
  int sectionCount_ = 0;
};

constexpr char kChannelConsequence[] = "no definition takes values from it";

}  // namespace
}  // namespace config_check

bool FindUnusableChannelLine(const IniFile* ini, const char* channel, unsigned usedKeys,
                             int* line, char (&why)[kUnusableWhySize]) {
  using config_check::kChannelKeySet;
  using config_check::Shown;
  enum { kOther, kChannel, kDefault } section = kOther;
  bool channelSeen = false;
  bool defaultSeen = false;
  unsigned seen = 0;  // keys whose first line in the section has been read
  const std::string_view name(channel != nullptr ? channel : "");
  IniCursor cursor{};
  IniLine l;
  while (IniNextLine(ini, &cursor, &l)) {
    const char* text = l.text;
    if (text[0] == '[' && !l.rest) {
      // The lookups read the first section whose header is the name exactly.
      const std::string_view header(text);
      const auto names = [&header](std::string_view section) {
        return header.size() == section.size() + 2 && header.back() == ']' &&
               header.substr(1, section.size()) == section;
      };
      const bool isChannel = !channelSeen && names(name);
      const bool isDefault = !defaultSeen && names(kChlDefaultSection);
      section = isChannel ? kChannel : isDefault ? kDefault : kOther;
      channelSeen |= isChannel;
      defaultSeen |= isDefault;
      seen = 0;
      continue;
    }
    if (section == kOther) continue;
    const unsigned relevant = section == kDefault ? usedKeys & kChannelKeysInDefault : usedKeys;
    const int k = config_check::FindKeyLine(kChannelKeySet, text);
    const unsigned bit = k >= 0 ? 1u << k : 0;
    *line = l.number;
    if (k >= 0 && (relevant & bit) != 0) {
      const char* key = kChannelKeys[k].name;
      if (l.rest) {
        char shown[EscapedSize(config_check::kShownValue)];
        EscapeText(shown, std::string_view(text, Shown(text)));
        std::snprintf(why, sizeof why,
                      "'%s' is the rest of a line longer than %d characters, which the exit "
                      "would read as %s",
                      shown, MYFILE_MAX_RECLEN, key);
        return true;
      }
      if ((seen & bit) != 0) continue;  // a later line of the key is not read
      seen |= bit;
      if (std::strchr(text, '=') == nullptr) {
        std::snprintf(why, sizeof why, "%s has no '=', so the exit would read no value from it",
                      key);
        return true;
      }
      if (l.cut) {
        std::snprintf(why, sizeof why,
                      "the line of %s is longer than %d characters, so its value would be read "
                      "cut",
                      key, MYFILE_MAX_RECLEN);
        return true;
      }
      continue;
    }
    if (k >= 0 || text[0] == '[') continue;
    const config_check::Resembled r = config_check::Resemble(kChannelKeySet, text, l.number == 1);
    if (r.how == config_check::RESEMBLES_NONE || (relevant & (1u << r.key)) == 0) continue;
    char shown[EscapedSize(config_check::kShownValue)];
    EscapeText(shown, std::string_view(r.token.data(), static_cast<std::size_t>(Shown(r.token))));
    std::snprintf(why, sizeof why, "'%s' is not read as the key %s it resembles", shown,
                  kChannelKeys[r.key].name);
    return true;
  }
  return false;
}

using config_check::ChannelChecker;
using config_check::CheckLines;
using config_check::LoadedFile;

int CheckChannelFile(const char* path, const char* channel, FindingSink sink, void* ctx,
                     const LogIniFileParms* parms) {
  return CheckChannelFileSettings(path, channel, nullptr, sink, ctx, parms);
}

int CheckChannelFileSettings(const char* path, const char* channel,
                             const ConfigCheckSettings* settings, FindingSink sink, void* ctx,
                             const LogIniFileParms* parms) {
  const char* name = path != nullptr ? path : "";
  LoadedFile file(name, parms);
  ChannelChecker check(name, channel, settings, sink, ctx);
  bool unusable = false;
  return CheckLines(&file.ini, file.reading, check, config_check::kChannelConsequence,
                    config_check::kUnusableChannelFile, true, &unusable);
}

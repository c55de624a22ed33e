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

#include "common/zetcmn/pattern.hpp"
#include "common/zetini.hpp"
#include "common/zetio.hpp"
#include "common/zetlogini.hpp"
#include "exit/config_keys.hpp"
#include "exit/paths.hpp"

namespace {

[[maybe_unused]] constexpr char kUnit[] = "talvek";  // the check itself logs nothing

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t kByteOrderMarkLength = 3;
constexpr int kShownValue = 80;  // characters of a value or key quoted in a finding

// The precision that quotes at most kShownValue characters of text.
int Shown(std::string_view text) {
  return text.size() < static_cast<std::size_t>(kShownValue) ? static_cast<int>(text.size())
                                                             : kShownValue;
}

// A key of a file: choices holds the letters a switch accepts (null for any other
// key) and fallback the setting used for a value it does not accept; capacity the
// characters the exit keeps of its value (0: not a text).
struct KnownKey {
  const char* key;
  const char* choices;
  char fallback;
  std::size_t capacity;
};

constexpr std::size_t kKeyCount = LOG_INI_KEYS_SIZE + 2 + std::size(kOverrideSwitches) +
                                  std::size(kAdmissionSwitches) + 2 * std::size(kPatternLists);
constexpr std::size_t kLogFileCapacity = sizeof(LogIniFileParms::LogFile) - 1;
constexpr std::size_t kChadPathCapacity = kMaxChadIniFilePath;

// Every key the exit reads from talvek.ini, from the tables that the reading itself
// uses.
constexpr std::array<KnownKey, kKeyCount> MakeKnownKeys() {
  std::array<KnownKey, kKeyCount> keys{};
  std::size_t n = 0;
  for (const LogIniKey& k : LOG_INI_KEYS) {
    keys[n++] = {k.key, k.choices, k.fallback, &k == &LOG_KEY_LOG_FILE ? kLogFileCapacity : 0};
  }
  keys[n++] = {kChadPathSwitch.key, kSwitchChoices, kSwitchFallback, 0};
  keys[n++] = {kChadPathKey, nullptr, 0, kChadPathCapacity};
  for (const SwitchKey& s : kOverrideSwitches) {
    keys[n++] = {s.key, kSwitchChoices, kSwitchFallback, 0};
  }
  for (const SwitchKey& s : kAdmissionSwitches) {
    keys[n++] = {s.key, kSwitchChoices, kSwitchFallback, 0};
  }
  for (const PatternListKey* list : kPatternLists) {
    keys[n++] = {list->onSwitch.key, kSwitchChoices, kSwitchFallback, 0};
    keys[n++] = {list->listKey, nullptr, 0, sizeof(MG::AllowIP) - 1};
  }
  return keys;
}

constexpr std::array<KnownKey, kKeyCount> kKnownKeys = MakeKnownKeys();

constexpr std::size_t kChannelKeyCount = std::size(kChannelFileKeys);

// The keys of a channel's section, in the order of kChannelFileKeys.
constexpr std::array<KnownKey, kChannelKeyCount> MakeChannelKeys() {
  std::array<KnownKey, kChannelKeyCount> keys{};
  for (std::size_t i = 0; i < kChannelKeyCount; ++i) {
    keys[i] = {kChannelFileKeys[i].key, nullptr, 0, kChannelFileKeys[i].capacity};
  }
  return keys;
}

constexpr std::array<KnownKey, kChannelKeyCount> kChannelKeys = MakeChannelKeys();

// The keys of one kind of file.
struct KeySet {
  const KnownKey* keys;
  std::size_t count;
};

constexpr KeySet kConfigKeySet = {kKnownKeys.data(), kKnownKeys.size()};
constexpr KeySet kChannelKeySet = {kChannelKeys.data(), kChannelKeys.size()};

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

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (AsciiUpper(a[k]) != AsciiUpper(b[k])) return false;
  }
  return true;
}

// The known key that token spells, letters compared without case; -1 for none.
int FindKeyIgnoringCase(const KeySet& set, std::string_view token) {
  for (std::size_t i = 0; i < set.count; ++i) {
    if (EqualIgnoringCase(set.keys[i].key, token)) return static_cast<int>(i);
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

// Length of the pattern element that starts at p (not at its end): an escaped
// character, a set up to its ']', or one character. For a pattern the check has
// passed.
std::size_t ElementLength(const char* p) {
  if (*p == '\\') return p[1] != '\0' ? 2 : 1;
  if (*p != '[') return 1;
  const char* q = p + 1;
  if (*q == '!' || *q == '^') ++q;
  if (*q != ']') {
    while (*q != '\0' && *q != ']') {
      if (*q == '\\' && q[1] != '\0') ++q;
      ++q;
    }
  }
  return static_cast<std::size_t>(q - p) + (*q == ']' ? 1 : 0);
}

bool IsEmptyNegatedSet(const char* element, std::size_t length) {
  return length == 3 && element[0] == '[' && (element[1] == '!' || element[1] == '^');
}

// The element accepts the character c.
bool ElementAccepts(const char* element, std::size_t length, char c) {
  char one[PATTERN_TOKEN_SIZE];
  std::memcpy(one, element, length);
  one[length] = '\0';
  const char text[2] = {c, '\0'};
  return Matche(one, text) == MATCH_VALID;
}

bool IsDigitElement(const char* element, std::size_t length) {
  char c = length == 2 && element[0] == '\\' ? element[1] : length == 1 ? element[0] : '\0';
  return c == '#' ? length == 1 : (c >= '0' && c <= '9');
}

// Shared by the checks of both kinds of file: the findings, the reader of near
// misses and the pattern-list rules.
class Checker {
 public:
  Checker(const char* path, FindingSink sink, void* ctx) : path_(path), sink_(sink), ctx_(ctx) {}

  int count() const { return count_; }

  void Report(ConfigFindingKind kind, int line, const char* key, const char* format, ...)
      __attribute__((format(printf, 5, 6))) {
    ConfigFinding f;
    f.kind = kind;
    f.file = path_;
    f.line = line;
    f.key = key;
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(f.text, sizeof f.text, format, ap);
    va_end(ap);
    ++count_;
    sink_(ctx_, f);
  }

  void FileUnreadable(const char* reason, const char* consequence) {
    Report(CONFIG_FILE_UNREADABLE, 0, nullptr, "cannot be read (%s); %s", reason, consequence);
  }

 protected:
  // A line that no lookup reads as a key of set. A line that differs from a key only
  // in how it is written (a byte-order mark in front, leading blanks, the letters'
  // case, or a tab between the key and its '=') is named as such; any other line
  // with text is an unknown key.
  void CheckOtherLine(const KeySet& set, const char* record, int lineNo, bool firstRecord,
                      const char* where) {
    const char* p = record;
    bool mark = firstRecord && std::strncmp(p, kByteOrderMark, kByteOrderMarkLength) == 0;
    if (mark) p += kByteOrderMarkLength;
    const char* start = p;
    while (*p == ' ' || *p == '\t') ++p;
    const bool indented = p != start;
    if (indented && IniIsCommentLine(p)) {
      Report(CONFIG_COMMENT_INDENTED, lineNo, nullptr,
             "'%.*s' is a comment written with leading blanks: only a '#' or ';' in the first "
             "column starts a comment, and the exit reads this line as no key; the line is "
             "ignored",
             kShownValue, p);
      return;
    }
    const char* end = p;
    while (*end != '\0' && *end != ' ' && *end != '\t' && *end != '=') ++end;
    std::string_view token(p, static_cast<std::size_t>(end - p));
    const int shown = Shown(token);
    int i = FindKeyIgnoringCase(set, token);
    if (i < 0) {
      if (*p == '\0') return;  // blanks only
      // A key followed by ':' (as in other configuration formats) is no key line.
      const std::size_t colon = token.find(':');
      const int k = colon == std::string_view::npos ? -1
                                                    : FindKeyIgnoringCase(set, token.substr(0, colon));
      if (k >= 0) {
        const char* key = set.keys[static_cast<std::size_t>(k)].key;
        Report(CONFIG_UNKNOWN_KEY, lineNo, key,
               "'%.*s' is not read as the key %s (a ':' in place of '='); the line is ignored",
               kShownValue, p, key);
        return;
      }
      if (token.empty()) {
        Report(CONFIG_UNKNOWN_KEY, lineNo, nullptr, "'%.*s' is no key line; the line is ignored",
               kShownValue, p);
      } else {
        Report(CONFIG_UNKNOWN_KEY, lineNo, nullptr,
               "'%.*s' is not a key the exit reads %s; the line is ignored", shown, token.data(),
               where);
      }
      return;
    }
    const char* key = set.keys[static_cast<std::size_t>(i)].key;
    const bool caseDiffers = token != key;
    const bool tab = *end == '\t';
    if (!mark && !indented && !caseDiffers && !tab) {
      // The key itself, but neither '=' nor a blank after it.
      Report(CONFIG_UNKNOWN_KEY, lineNo, key,
             "'%.*s' has no '=' and is not read as the key %s; the line is ignored", kShownValue,
             p, key);
      return;
    }

    ConfigFindingKind kind = mark ? CONFIG_BYTE_ORDER_MARK
                             : indented ? CONFIG_KEY_INDENTED
                             : caseDiffers ? CONFIG_KEY_CASE
                                           : CONFIG_KEY_TAB;
    char why[128] = "";
    std::size_t w = 0;
    for (auto [on, text] : {std::pair{mark, "a UTF-8 byte-order mark before it"},
                            std::pair{indented, "leading blanks"},
                            std::pair{caseDiffers, "letters in another case"},
                            std::pair{tab, "a tab before '='"}}) {
      if (!on) continue;
      int n = std::snprintf(why + w, sizeof why - w, "%s%s", w > 0 ? ", " : "", text);
      if (n > 0) w += static_cast<std::size_t>(n) < sizeof why - w ? static_cast<std::size_t>(n)
                                                                    : sizeof why - 1 - w;
    }
    Report(kind, lineNo, key, "'%.*s' is not read as the key %s (%s); the line is ignored",
           shown, token.data(), key, why);
  }

  // A key line with text after the key but no '=': the lookups read no value from
  // it, and the key keeps its default.
  void NoEquals(const KnownKey& k, const char* record, int lineNo) {
    if (std::strchr(record, '=') != nullptr) return;
    const char* rest = record + std::strlen(k.key);
    while (*rest == ' ' || *rest == '\t') ++rest;
    if (*rest == '\0') return;
    char fallback[40] = "its default";
    if (k.choices != nullptr) std::snprintf(fallback, sizeof fallback, "%c", k.fallback);
    Report(CONFIG_KEY_NO_EQUALS, lineNo, k.key,
           "%s has no '=': the exit reads no value from this line and uses %s; '%s = %.*s' "
           "gives it the value",
           k.key, fallback, k.key, kShownValue, rest);
  }

  // A value longer than the exit keeps: cut by the line reader (a line longer than a
  // record continues as a line of its own) or by its field.
  void CheckLength(const KnownKey& k, std::string_view value, int lineNo, bool fullRecord) {
    if (fullRecord) {
      Report(CONFIG_VALUE_CUT, lineNo, k.key,
             "the line is longer than %d characters; %s is cut to the %d characters on it and "
             "the rest is read as a line of its own",
             MYFILE_MAX_RECLEN, k.key, static_cast<int>(value.size()));
      return;
    }
    if (k.capacity == 0 || value.size() <= k.capacity) return;
    Report(CONFIG_VALUE_CUT, lineNo, k.key,
           "%s is %d characters long; the exit keeps its first %d: '%.*s'", k.key,
           static_cast<int>(value.size()), static_cast<int>(k.capacity),
           Shown(value.substr(0, k.capacity)), value.data());
  }

  // The entries of a ';'-separated list as the list filter takes them. Address
  // lists are matched against connection names: a bare network address for
  // receiver, server-connection and cluster-receiver channels, and for cluster-
  // senders the remote definition's connection name as written there (a host or an
  // address, with or without "(port)", possibly a comma-separated list). portTypes,
  // for an address list, names the switched-on types other than cluster-senders
  // ("" for none).
  void CheckPatternList(const char* list, int lineNo, const char* key, bool addresses,
                        const char* portTypes = "") {
    if (std::strcmp(list, kMatchEverything) == 0) return;  // the filter's global match
    const char* rest = list;
    char token[PATTERN_TOKEN_SIZE];
    int length = 0;
    for (;;) {
      const char* entry = rest;
      const int next = NextListPattern(&rest, token, &length);
      if (next == PATTERN_LIST_END) break;
      if (next == PATTERN_LIST_TOO_LONG) {
        Report(CONFIG_PATTERN_TOO_LONG, lineNo, key,
               "%s entry '%.40s...' is %d characters long, more than the %d a pattern may have; "
               "it matches nothing",
               key, entry, length, PATTERN_TOKEN_SIZE - 1);
        continue;
      }
      CheckPattern(token, lineNo, key, addresses, portTypes);
    }
    // A value is kept without its trailing blanks, and the filter reads nothing
    // after a last ';'.
    std::size_t n = std::strlen(list);
    while (n > 0 && (list[n - 1] == ' ' || list[n - 1] == '\t')) --n;
    if (n > 0 && list[n - 1] == ';') {
      Report(CONFIG_TRAILING_SEPARATOR, lineNo, key,
             "%s ends in ';', after which the exit reads no pattern; remove the ';' or give the "
             "pattern meant after it",
             key);
    }
  }

 private:
  void CheckPattern(const char* pattern, int lineNo, const char* key, bool addresses,
                    const char* portTypes) {
    int code = PATTERN_VALID;
    if (IsValidPattern(pattern, &code) == 0) {
      Report(CONFIG_PATTERN_MALFORMED, lineNo, key, "%s pattern '%s' matches nothing: %s", key,
             pattern, PatternFaultText(code));
      return;
    }
    bool afterDigit = false;  // the element before is a digit
    bool inPort = false;      // a '(' came before: the port's part
    bool port = false;        // a literal '(' then a ')' may follow: a "(port)"
    int colons = 0;           // literal ':' elements
    bool otherColon = false;  // another element that takes ':'
    const char* prefixStar = nullptr;
    for (std::size_t i = 0; pattern[i] != '\0';) {
      const char* e = pattern + i;
      const std::size_t n = ElementLength(e);
      if (IsEmptyNegatedSet(e, n)) {
        Report(CONFIG_PATTERN_MALFORMED, lineNo, key, "%s pattern '%s' matches nothing: %s", key,
               pattern, PatternFaultText(PATTERN_EMPTY));
        return;
      }
      if (n == 1 && *e == '*' && afterDigit && !inPort && prefixStar == nullptr) prefixStar = e;
      afterDigit = IsDigitElement(e, n);
      const char literal = n == 1 ? *e : (n == 2 && e[0] == '\\') ? e[1] : '\0';
      if (literal == '(') inPort = true;
      if (inPort && ElementAccepts(e, n, ')')) port = true;
      if (literal == ':') {
        ++colons;
      } else if (ElementAccepts(e, n, ':')) {
        otherColon = true;
      }
      i += n;
    }
    if (!addresses) return;
    if (pattern[0] == '\0') {
      Report(CONFIG_ADDRESS_UNMATCHABLE, lineNo, key,
             "%s holds an empty pattern, which matches no connection name the queue manager "
             "gives",
             key);
      return;
    }
    if (UnmatchableAddress(pattern, lineNo, key, colons == 1 && !otherColon)) return;
    if (prefixStar != nullptr) {
      const int before = static_cast<int>(prefixStar - pattern);
      const char digit = before > 0 && pattern[before - 1] != '#' ? pattern[before - 1] : '0';
      Report(CONFIG_ADDRESS_PREFIX, lineNo, key,
             "%s pattern '%s' matches more than the address '%.*s': its '*' also takes further "
             "digits (as in %.*s%c); '%.*s; %.*s(*)' matches that address alone, with or "
             "without a port",
             key, pattern, before, pattern, before, pattern, digit, before, pattern, before,
             pattern);
    }
    if (port && portTypes[0] != '\0') {
      Report(CONFIG_ADDRESS_PORT, lineNo, key,
             "%s pattern '%s' has a port, which only a cluster-sender's connection name carries: "
             "the queue manager gives receiver, server-connection and cluster-receiver channels "
             "the partner's address alone, so it admits none of those (%s Y)",
             key, pattern, portTypes);
    }
  }

  // The address patterns that no connection name can match, each with the pattern
  // meant: with a blank, in host:port form, in brackets, a comma list or a network.
  bool UnmatchableAddress(const char* pattern, int lineNo, const char* key, bool hostPort) {
    char advice[PATTERN_TOKEN_SIZE * 2] = "";
    std::size_t w = 0;
    auto put = [&](char c) {
      if (w + 1 < sizeof advice) advice[w++] = c;
      advice[w] = '\0';
    };
    if (std::strpbrk(pattern, " \t") != nullptr) {
      for (const char* p = pattern; *p != '\0'; ++p) {
        if (*p != ' ' && *p != '\t') put(*p);
      }
      Report(CONFIG_ADDRESS_UNMATCHABLE, lineNo, key,
             "%s pattern '%s' holds a blank, which no connection name has; '%s' is the pattern "
             "without it",
             key, pattern, advice);
      return true;
    }
    if (const char* slash = std::strchr(pattern, '/')) {
      NetworkAdvice(pattern, slash, advice);
      Report(CONFIG_ADDRESS_UNMATCHABLE, lineNo, key,
             "%s pattern '%s' is a network, which the exit does not read as one: it is matched "
             "as text, and no connection name holds a '/'; %s",
             key, pattern, advice);
      return true;
    }
    if (std::strchr(pattern, ',') != nullptr) {
      for (const char* p = pattern; *p != '\0'; ++p) {
        if (*p == ',') {
          put(';');
          put(' ');
        } else {
          put(*p);
        }
      }
      Report(CONFIG_ADDRESS_UNMATCHABLE, lineNo, key,
             "%s pattern '%s' holds a ',': only a cluster-sender's connection name written as "
             "that same list could match it; patterns are separated by ';', so '%s' matches "
             "each address",
             key, pattern, advice);
      return true;
    }
    const bool bracketed = pattern[0] == '[' && ElementLength(pattern) == std::strlen(pattern) &&
                           std::strchr(pattern, ':') != nullptr;
    if (bracketed || std::strstr(pattern, "\\[") != nullptr) {
      for (const char* p = pattern; *p != '\0'; ++p) {
        if (*p != '[' && *p != ']' && *p != '\\') put(*p);
      }
      Report(CONFIG_ADDRESS_UNMATCHABLE, lineNo, key,
             "%s pattern '%s' can never match: connection names carry an IPv6 address without "
             "brackets (and in a pattern '[...]' is one character of a set); '%s' matches the "
             "address",
             key, pattern, advice);
      return true;
    }
    if (hostPort) {
      const char* colon = std::strchr(pattern, ':');
      const int host = static_cast<int>(colon - pattern);
      Report(CONFIG_ADDRESS_UNMATCHABLE, lineNo, key,
             "%s pattern '%s' can never match: the queue manager gives receiver, "
             "server-connection and cluster-receiver channels the partner's address alone "
             "('%.*s') and writes a cluster-sender's port in parentheses ('%.*s(%s)')",
             key, pattern, host, pattern, host, pattern, colon + 1);
      return true;
    }
    return false;
  }

  // What to write for the network "a.b.c.d/bits": the wildcard pattern of its
  // addresses for a prefix of whole octets, else a general hint.
  static void NetworkAdvice(const char* pattern, const char* slash, char (&advice)[512]) {
    int octets[4] = {};
    int parts = 0;
    bool digits = true;
    for (const char* p = pattern; p < slash && digits; ++p) {
      if (*p == '.') {
        digits = ++parts < 4;
      } else if (*p >= '0' && *p <= '9') {
        octets[parts] = octets[parts] * 10 + (*p - '0');
        digits = octets[parts] < 256;
      } else {
        digits = false;
      }
    }
    int bits = 0;
    bool number = slash[1] != '\0';
    for (const char* p = slash + 1; *p != '\0' && number; ++p) {
      number = *p >= '0' && *p <= '9' && (bits = bits * 10 + (*p - '0')) <= 32;
    }
    if (digits && parts == 3 && number && bits % 8 == 0 && bits > 0) {
      int w = 0;
      for (int k = 0; k < bits / 8; ++k) {
        w += std::snprintf(advice + w, sizeof advice - static_cast<std::size_t>(w), "%s%d",
                           k > 0 ? "." : "", octets[k]);
      }
      std::snprintf(advice + w, sizeof advice - static_cast<std::size_t>(w), "%s",
                    bits < 32 ? ".*" : "");
      char pat[64];
      std::snprintf(pat, sizeof pat, "%s", advice);
      std::snprintf(advice, sizeof advice, "'%s' matches the addresses of that network", pat);
      return;
    }
    std::snprintf(advice, sizeof advice,
                  "write its addresses as wildcard patterns, such as '10.1.2.*' for 10.1.2.0/24");
  }

  const char* path_;
  FindingSink sink_;
  void* ctx_;
  int count_ = 0;
};

// talvek.ini: its keys without sections.
class ConfigChecker : public Checker {
 public:
  using Checker::Checker;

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
  }

 private:
  const KeySeen& Seen(const char* key) const {
    return seen_[static_cast<std::size_t>(FindKey(kConfigKeySet, key))];
  }

  // Pattern rules switched on with nothing to match: the lookup's default "*"
  // admits every name. Otherwise each pattern of the list in effect.
  void CheckPatternLists() {
    for (std::size_t l = 0; l < std::size(kPatternLists); ++l) {
      const PatternListKey* list = kPatternLists[l];
      const KeySeen& on = Seen(list->onSwitch.key);
      const KeySeen& values = Seen(list->listKey);
      if (on.line == 0 || on.setting != 'Y') continue;
      if (values.hasValue) {
        char portTypes[64] = "";
        if (list == &kAllowIP) PortTypes(portTypes);
        CheckPatternList(lists_[l], values.line, list->listKey, list == &kAllowIP, portTypes);
        continue;
      }
      Report(CONFIG_EMPTY_PATTERN_LIST, values.line != 0 ? values.line : on.line, list->listKey,
             "%s is Y but %s is %s; the pattern \"%s\" admits every %s", list->onSwitch.key,
             list->listKey, values.line != 0 ? "empty" : "missing", kMatchEverything,
             list->subject);
    }
  }

  // With the exit switched on, a cluster type at N has every channel of that type the
  // exit is called for suppressed, and a suppressed channel cannot start: a note for
  // each, whether the switch says N, is missing or has a value the exit takes as N.
  void CheckClusterSwitches() {
    static constexpr struct {
      MQLONG reason;
      const char* channels;
    } kClusterTypes[] = {{MQXR_AUTO_CLUSSDR, "cluster-sender"},
                         {MQXR_AUTO_CLUSRCVR, "cluster-receiver"}};
    for (const auto& type : kClusterTypes) {
      const char* key = AdmissionSwitchFor(type.reason)->key;
      if (Setting(key) != 'N') continue;
      const int line = Seen(key).line;
      Report(CONFIG_CLUSTER_SUPPRESSED, line, key,
             "%s is %s, so the exit suppresses every %s channel it is called for and a "
             "suppressed channel cannot start: %s channels of this queue manager will not start",
             key, line != 0 ? "N" : "missing (N)", type.channels, type.channels);
    }
  }

  // The admission switches that are Y, but for cluster-senders': the types whose
  // connection name is an address without a port.
  void PortTypes(char (&out)[64]) const {
    std::size_t w = 0;
    for (const SwitchKey& s : kAdmissionSwitches) {
      if (std::string_view(s.key) == AdmissionSwitchFor(MQXR_AUTO_CLUSSDR)->key ||
          Setting(s.key) != 'Y') {
        continue;
      }
      const int n = std::snprintf(out + w, sizeof out - w, "%s%s", w > 0 ? ", " : "", s.key);
      if (n > 0 && w + static_cast<std::size_t>(n) < sizeof out) w += static_cast<std::size_t>(n);
    }
  }

 public:
  // The letter the exit works with for the switch key.
  char Setting(const char* key) const {
    const KeySeen& seen = Seen(key);
    return seen.line != 0 ? seen.setting : kSwitchFallback;
  }

  void Settings(ConfigCheckSettings* out) const {
    static_assert(std::size(kOverrideSwitches) == sizeof out->overrides);
    static_assert(std::size(kAdmissionSwitches) == sizeof out->admissions);
    for (std::size_t i = 0; i < std::size(kOverrideSwitches); ++i) {
      out->overrides[i] = Setting(kOverrideSwitches[i].key);
    }
    for (std::size_t i = 0; i < std::size(kAdmissionSwitches); ++i) {
      out->admissions[i] = Setting(kAdmissionSwitches[i].key);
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
    for (std::size_t l = 0; l < std::size(kPatternLists); ++l) {
      if (std::string_view(k.key) == kPatternLists[l]->listKey) CopyText(lists_[l], v);
    }
    // Keys are told apart by their text: the same key name reached through two
    // tables need not be one address once the compiler has folded the tables.
    if (std::string_view(k.key) == LOG_KEY_BACKUPS.key) CopyText(backups_, v);
    if (std::string_view(k.key) == kChadPathKey && !fullRecord) {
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
  char lists_[std::size(kPatternLists)][INI_SLOT_SIZE] = {};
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
    const ChannelFileKey& key = kChannelFileKeys[k];
    if (section_ == kNone) {
      Report(CONFIG_KEY_OUTSIDE_SECTION, lineNo, key.key,
             "%s is outside any section; the exit reads keys only from a channel's section and "
             "[%s]",
             key.key, kChlDefaultSection);
      return;
    }
    if (section_ == kDefault && !key.inDefault) {
      Report(CONFIG_UNKNOWN_KEY, lineNo, key.key,
             "%s is not read from [%s], only from a channel's own section", key.key,
             kChlDefaultSection);
      return;
    }
    if (seen_[k] != 0) {
      Report(CONFIG_DUPLICATE_KEY, lineNo, key.key,
             "%s is given again in this section; line %d counts and this line is ignored",
             key.key, seen_[k]);
      return;
    }
    seen_[k] = lineNo;
    char value[INI_SLOT_SIZE];
    std::string_view v = IniKeyLineValue(record, value);
    if (v.empty()) NoEquals(kChannelKeys[k], record, lineNo);
    const char setting = OverrideSetting(key.setSwitch);
    if (setting != 'Y') {
      Report(CONFIG_OVERRIDE_OFF, lineNo, key.key,
             "%s is given, but %s is %c in talvek.ini: the exit never writes it", key.key,
             OverrideSwitch(key.setSwitch)->key, setting);
    }
    if (v.empty()) return;
    if (section_ == kDefault) defaultGives_[k] = true;
    if (fullRecord || v.size() <= key.capacity) {
      CheckLength(kChannelKeys[k], v, lineNo, fullRecord);
    } else if (key.patterns) {
      const std::string_view dropped = DroppedPatterns(v, FitPatternList(v, key.capacity));
      Report(CONFIG_VALUE_CUT, lineNo, key.key,
             "%s is %d characters long, more than the %d of its field; the exit drops the "
             "patterns after its last ';' that fits: '%.*s'",
             key.key, static_cast<int>(v.size()), static_cast<int>(key.capacity),
             Shown(dropped), dropped.data());
    } else {
      Report(CONFIG_VALUE_CUT, lineNo, key.key,
             "%s is %d characters long, more than the %d of its field; the exit does not use "
             "it and what it sets stays as proposed",
             key.key, static_cast<int>(v.size()), static_cast<int>(key.capacity));
    }
    CheckForType(key, lineNo);
    if (key.patterns) {
      // The filter sees what the field keeps: the patterns that fit whole.
      value[FitPatternList(v, key.capacity)] = '\0';
      CheckPatternList(value, lineNo, key.key, false);
    }
  }

  // Exits switched on that [default] gives no name for: a channel without its own
  // has them blanked. An empty security exit keeps the proposed one.
  void Finish() {
    if (settings_ == nullptr) return;
    for (std::size_t k = 0; k < kChannelKeyCount; ++k) {
      const ChannelFileKey& key = kChannelFileKeys[k];
      const std::string_view name(key.key);
      if (name != kMsgExitKey && name != kSendExitKey && name != kRcvExitKey) continue;
      if (OverrideSetting(key.setSwitch) != 'Y' || defaultGives_[k]) continue;
      const ChannelFileKey& data = kChannelFileKeys[k + 1];
      Report(CONFIG_EXIT_BLANKED, defaultLine_, key.key,
             "%s is Y and [%s] gives no %s: every channel whose own section gives none has %s "
             "and %s blanked",
             OverrideSwitch(key.setSwitch)->key, kChlDefaultSection, key.key, key.key, data.key);
    }
  }

 private:
  enum Section { kNone, kChannel, kDefault, kUnmatchable };

  // The override switch for the field sw, or null.
  static const SwitchKey* OverrideSwitch(char MG::*sw) {
    for (const SwitchKey& s : kOverrideSwitches) {
      if (sw != nullptr && s.field == sw) return &s;
    }
    return nullptr;
  }

  // The letter of the switch for sw as talvek.ini sets it; 'Y' when the key has no
  // switch or the settings are not known.
  char OverrideSetting(char MG::*sw) const {
    if (settings_ == nullptr || sw == nullptr) return 'Y';
    for (std::size_t i = 0; i < std::size(kOverrideSwitches); ++i) {
      if (kOverrideSwitches[i].field == sw) return settings_->overrides[i];
    }
    return 'Y';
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
    const std::string_view name(path);
    for (const ChlIniFileKind& f : kChlIniFiles) {
      if (name.ends_with(f.suffix)) return f.reason;
    }
    return 0;
  }

  // What a key with a value means for the file's channel type. A server-connection
  // channel takes no message exit, and its partner name is the client's logged-on
  // user identifier (said once per file).
  void CheckForType(const ChannelFileKey& key, int lineNo) {
    if (reason_ != MQXR_AUTO_SVRCONN) return;
    if (std::string_view(key.key) == kMsgExitKey) {
      Report(CONFIG_NOT_FOR_TYPE, lineNo, key.key,
             "%s in a svrconn file: a message exit is not valid on a server-connection channel",
             key.key);
    } else if (std::string_view(key.key) == kPartnerKey && !partnerNoted_) {
      partnerNoted_ = true;
      Report(CONFIG_PARTNER_USER, lineNo, key.key,
             "%s in a svrconn file matches user identifiers: the partner name of a "
             "server-connection channel is the client's logged-on user identifier, not a queue "
             "manager name",
             key.key);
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
  const bool statted = fstat(fd, &st) == 0;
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

int CheckConfigFile(const char* path, FindingSink sink, void* ctx, const LogIniFileParms* parms) {
  const char* name = path != nullptr ? path : "";
  ConfigChecker check(name, sink, ctx);
  return CheckRecords(name, check, "every automatic definition is refused", parms);
}

int CheckConfigFileSettings(const char* path, FindingSink sink, void* ctx,
                            const LogIniFileParms* parms, ConfigCheckSettings* settings) {
  const char* name = path != nullptr ? path : "";
  ConfigChecker check(name, sink, ctx);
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

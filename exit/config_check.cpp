// The configuration check. One pass over the file's records with the line rules of
// the configuration engine (comment lines skipped, key lines recognised and their
// values taken as every lookup takes them), so that what it reports is what the
// lookups do.
#include "exit/config_check.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "common/zetini.hpp"
#include "common/zetio.hpp"
#include "common/zetlogini.hpp"
#include "exit/config_keys.hpp"

namespace {

[[maybe_unused]] constexpr char kUnit[] = "talvek";  // the check itself logs nothing

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t kByteOrderMarkLength = 3;
constexpr std::size_t kShownValue = 80;  // characters of a value or key quoted in a finding

// A key of talvek.ini: choices holds the letters a switch accepts (null for any
// other key) and fallback the setting used for a value it does not accept.
struct KnownKey {
  const char* key;
  const char* choices;
  char fallback;
};

constexpr std::size_t kKeyCount = LOG_INI_KEYS_SIZE + 2 + std::size(kOverrideSwitches) +
                                  std::size(kAdmissionSwitches) + 2 * std::size(kPatternLists);

// Every key the exit reads, from the tables that the reading itself uses.
constexpr std::array<KnownKey, kKeyCount> MakeKnownKeys() {
  std::array<KnownKey, kKeyCount> keys{};
  std::size_t n = 0;
  for (const LogIniKey& k : LOG_INI_KEYS) keys[n++] = {k.key, k.choices, k.fallback};
  keys[n++] = {kChadPathSwitch.key, kSwitchChoices, kSwitchFallback};
  keys[n++] = {kChadPathKey, nullptr, 0};
  for (const SwitchKey& s : kOverrideSwitches) keys[n++] = {s.key, kSwitchChoices, kSwitchFallback};
  for (const SwitchKey& s : kAdmissionSwitches) keys[n++] = {s.key, kSwitchChoices, kSwitchFallback};
  for (const PatternListKey* list : kPatternLists) {
    keys[n++] = {list->onSwitch.key, kSwitchChoices, kSwitchFallback};
    keys[n++] = {list->listKey, nullptr, 0};
  }
  return keys;
}

constexpr std::array<KnownKey, kKeyCount> kKnownKeys = MakeKnownKeys();

// What the first line of a key held (only the first line of a key counts).
struct KeySeen {
  int line;         // 0: no line of the key
  bool hasValue;    // the lookup found a value (an '=' and text after it)
  char setting;     // a switch: the letter the exit works with
};

int FindKnownKey(std::string_view key) {
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    if (key == kKnownKeys[i].key) return static_cast<int>(i);
  }
  return -1;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The known key that token spells, letters compared without case; -1 for none.
int FindKeyIgnoringCase(std::string_view token) {
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    std::string_view key = kKnownKeys[i].key;
    if (key.size() != token.size()) continue;
    std::size_t k = 0;
    while (k < key.size() && AsciiUpper(key[k]) == AsciiUpper(token[k])) ++k;
    if (k == key.size()) return static_cast<int>(i);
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

  void FileUnreadable(const char* reason) {
    Report(CONFIG_FILE_UNREADABLE, 0, nullptr,
           "cannot be read (%s); every automatic definition is refused", reason);
  }

  // One kept record (not a comment, not empty) of physical line lineNo.
  void CheckRecord(const char* record, int lineNo, bool firstRecord) {
    for (std::size_t i = 0; i < kKeyCount; ++i) {
      if (!IniIsKeyLine(record, kKnownKeys[i].key)) continue;
      if (seen_[i].line == 0) FirstKeyLine(i, record, lineNo);
      return;
    }
    CheckNearMiss(record, lineNo, firstRecord);
  }

  // Pattern rules switched on with nothing to match: the lookup's default "*"
  // admits every name.
  void CheckPatternLists() {
    for (const PatternListKey* list : kPatternLists) {
      const KeySeen& on = seen_[static_cast<std::size_t>(FindKnownKey(list->onSwitch.key))];
      const KeySeen& values = seen_[static_cast<std::size_t>(FindKnownKey(list->listKey))];
      if (on.line == 0 || on.setting != 'Y' || values.hasValue) continue;
      Report(CONFIG_EMPTY_PATTERN_LIST, values.line != 0 ? values.line : on.line, list->listKey,
             "%s is Y but %s is %s; the pattern \"%s\" admits every %s", list->onSwitch.key,
             list->listKey, values.line != 0 ? "empty" : "missing", kMatchEverything,
             list->subject);
    }
  }

 private:
  void FirstKeyLine(std::size_t i, const char* record, int lineNo) {
    const KnownKey& k = kKnownKeys[i];
    char value[INI_SLOT_SIZE];
    std::string_view v = IniKeyLineValue(record, value);
    KeySeen& s = seen_[i];
    s.line = lineNo;
    s.hasValue = !v.empty();
    if (k.choices == nullptr) return;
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
           "%s = '%.*s' is not accepted (one character: %s); %c is used", k.key,
           static_cast<int>(kShownValue), value, choices, k.fallback);
  }

  // A line that no lookup reads as a key but that differs from one only in how it
  // is written: a byte-order mark in front, leading blanks, the letters' case, or a
  // tab between the key and its '='.
  void CheckNearMiss(const char* record, int lineNo, bool firstRecord) {
    const char* p = record;
    bool mark = firstRecord && std::strncmp(p, kByteOrderMark, kByteOrderMarkLength) == 0;
    if (mark) p += kByteOrderMarkLength;
    const char* start = p;
    while (*p == ' ' || *p == '\t') ++p;
    const bool indented = p != start;
    const char* end = p;
    while (*end != '\0' && *end != ' ' && *end != '\t' && *end != '=') ++end;
    std::string_view token(p, static_cast<std::size_t>(end - p));
    int i = FindKeyIgnoringCase(token);
    if (i < 0) return;
    const char* key = kKnownKeys[static_cast<std::size_t>(i)].key;
    const bool caseDiffers = token != key;
    const bool tab = *end == '\t';
    if (!mark && !indented && !caseDiffers && !tab) return;  // e.g. a key with no '='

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
    const int shown = token.size() < kShownValue ? static_cast<int>(token.size()) : kShownValue;
    Report(kind, lineNo, key, "'%.*s' is not read as the key %s (%s); the line is ignored",
           shown, token.data(), key, why);
  }

  const char* path_;
  FindingSink sink_;
  void* ctx_;
  int count_ = 0;
  KeySeen seen_[kKeyCount] = {};
};

}  // namespace

int CheckConfigFile(const char* path, FindingSink sink, void* ctx, const LogIniFileParms* parms) {
  const char* name = path != nullptr ? path : "";
  Checker check(name, sink, ctx);
  char text[256];

  // Non-blocking, so that a named pipe in the file's place cannot hold the caller.
  int fd;
  do {
    fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    check.FileUnreadable(ErrorText(errno, text));
    return check.count();
  }
  struct stat st;
  const bool statted = fstat(fd, &st) == 0;
  if (!statted || !S_ISREG(st.st_mode)) {
    int err = statted ? (S_ISDIR(st.st_mode) ? EISDIR : 0) : errno;
    close(fd);
    check.FileUnreadable(err != 0 ? ErrorText(err, text) : "not a regular file");
    return check.count();
  }
  MyFile file;
  file.fp = fdopen(fd, "r");
  if (file.fp == nullptr) {
    int err = errno;
    close(fd);
    check.FileUnreadable(ErrorText(err, text));
    return check.count();
  }
  file.iRecLen = MYFILE_MAX_RECLEN;

  int lineNo = 1;
  bool firstRecord = true;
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
    if (len < MYFILE_MAX_RECLEN) ++lineNo;
    if (len > 0 && !IniIsCommentLine(file.data)) {
      check.CheckRecord(file.data, recordLine, firstRecord);
    }
    firstRecord = false;
  }
  std::fclose(file.fp);
  check.CheckPatternLists();
  return check.count();
}

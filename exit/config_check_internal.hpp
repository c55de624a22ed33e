// The parts of the configuration check that its files share: the keys of a file,
// the findings, and the checker both grammars build on. Private to the check.
#pragma once

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "common/zetcmn/pattern_lint.hpp"
#include "common/zetini.hpp"
#include "common/zetio.hpp"
#include "exit/config_check.hpp"

namespace config_check {

constexpr int kShownValue = 80;  // characters of a value or key quoted in a finding
// What the exit does with a per-channel file it cannot read as written.
inline constexpr char kUnusableChannelFile[] =
    "the exit does not use this file: the definitions it would change stay as proposed, and "
    "under RefusePartnerMismatch = Y their channels are refused";

// The precision that quotes at most kShownValue characters of text.
inline int Shown(std::string_view text) {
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
  bool directory;  // refused, not cut, when it leaves no room for the file names
};

// The keys of one kind of file.
struct KeySet {
  const KnownKey* keys;
  std::size_t count;
};

// a and b are equal but for the case of their ASCII letters.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// How a line that is no key line of a set resembles one of its keys.
enum Resemblance : int {
  RESEMBLES_NONE,
  RESEMBLES_WRITTEN,   // the key itself, written so that no lookup reads it (a
                       // byte-order mark before it, leading blanks, a tab before '=',
                       // letters in another case)
  RESEMBLES_COLON,     // the key (letters in any case) followed by ':'
  RESEMBLES_NO_EQUALS, // the key alone, with neither '=' nor a blank after it
  RESEMBLES_SPELLING,  // another word for a channel type, or one or two letters off
};
struct Resembled {
  Resemblance how;
  int key;           // index in the set, -1 for RESEMBLES_NONE
  bool mark;         // RESEMBLES_WRITTEN: a UTF-8 byte-order mark before it
  bool indented;     // leading blanks or tabs
  bool caseDiffers;  // letters in another case
  bool tab;          // a tab right after the key
  std::string_view token;  // the word of the line taken for a key
};
// The key of set that line (a kept line that is no key line of set, not a header)
// resembles, and how; firstLine when it is the file's first line (where a byte-order
// mark can stand). The one reading of near misses, for the exit's findings, its
// per-channel files and lint alike.
Resembled Resemble(const KeySet& set, const char* line, bool firstLine);
// "block" for a block-list key, "partner" for Partner and the switch that refuses a
// partner mismatch; null for any other key: which check a near miss of key leaves
// out.
const char* CheckNotInForce(const char* key);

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
  // with text is an unknown key. (config_check_lexing.cpp)
  // With the bit of the key resembled set in unusable (bit i: set.keys[i]), the
  // finding also says that the exit does not use the file.
  void CheckOtherLine(const KeySet& set, const char* record, int lineNo, bool firstRecord,
                      const char* where, unsigned unusable = 0);

  // A key line with text after the key but no '=': the lookups read no value from
  // it, and the key keeps its default.
  void NoEquals(const KnownKey& k, const char* record, int lineNo);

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

  // The entries of a ';'-separated list as the list filter takes them, each finding
  // of the pattern lint (common/zetcmn/pattern_lint.hpp) at line lineNo; types (not
  // null) for an address list.
  void CheckPatternList(const char* list, int lineNo, const char* key,
                        const AddressListTypes* types) {
    struct Target {
      Checker* self;
      int line;
      const char* key;
    } target = {this, lineNo, key};
    LintPatternList(list, key, types, [](void* ctx, PatternLintKind kind, const char* text) {
      static constexpr ConfigFindingKind kKinds[] = {
          CONFIG_PATTERN_TOO_LONG,    CONFIG_PATTERN_MALFORMED, CONFIG_TRAILING_SEPARATOR,
          CONFIG_ADDRESS_UNMATCHABLE, CONFIG_ADDRESS_PREFIX,    CONFIG_ADDRESS_PORT,
          CONFIG_NETWORK_MALFORMED,   CONFIG_NETWORK_HOST_BITS, CONFIG_LIST_COMMA,
          CONFIG_ADDRESS_RANGE,       CONFIG_INBOUND_PORT,      CONFIG_INBOUND_HOST_NAME,
          CONFIG_ADDRESS_HOST_NAME,
      };
      static_assert(std::size(kKinds) == PATTERN_LINT_KINDS_SIZE);
      // CheckConfigFile, which the exit runs, checks no entry of a list.
      static_assert([] {
        for (ConfigFindingKind k : kKinds) {
          if (CONFIG_FINDING_KINDS[k].loggedAtInit) return false;
        }
        return true;
      }());
      const Target* t = static_cast<const Target*>(ctx);
      t->self->Report(kKinds[kind], t->line, t->key, "%s", text);
    }, &target);
  }

 private:
  const char* path_;
  FindingSink sink_;
  void* ctx_;
  int count_ = 0;
};


// The key of set whose key line record is, or -1.
inline int FindKeyLine(const KeySet& set, const char* record) {
  for (std::size_t i = 0; i < set.count; ++i) {
    if (IniIsKeyLine(record, set.keys[i].key)) return static_cast<int>(i);
  }
  return -1;
}

// Appends name to the ", "-separated names in out (w characters so far), as far as
// it fits.
template <std::size_t N>
void AppendName(char (&out)[N], std::size_t& w, const char* name) {
  const int n = std::snprintf(out + w, N - w, "%s%s", w > 0 ? ", " : "", name);
  if (n > 0 && w + static_cast<std::size_t>(n) < N) w += static_cast<std::size_t>(n);
}

// Feeds every kept line of the loaded handle ini (read as reading says) to check,
// then calls its Finish. A file that could not be read is one finding, with
// consequence; so are marks that hide text from the lines, with marksConsequence.
template <typename FileChecker>
int CheckLines(const IniFile* ini, const IniReading& reading, FileChecker& check,
               const char* consequence, const char* marksConsequence, bool utf8Mark,
               bool* unusable) {
  char text[256];
  if (reading.error != 0) {
    check.FileUnreadable(reading.notRegular && reading.error != EISDIR
                             ? "not a regular file"
                             : ErrorText(reading.error, text),
                         consequence);
    *unusable = true;
    return check.count();
  }
  char marks[160];
  DescribeReadingMarks(reading.marks, utf8Mark, marks);
  if (marks[0] != '\0') {
    *unusable = true;
    check.Report(CONFIG_ENCODING_MARK, 0, nullptr,
                 "holds %s, which hide text from the lines the exit reads; %s", marks,
                 marksConsequence);
  }
  IniCursor cursor{};
  IniLine line;
  while (IniNextLine(ini, &cursor, &line)) {
    check.CheckRecord(line.text, line.number, line.number == 1 && !line.rest, line.cut,
                      line.rest);
  }
  if ((reading.marks & INI_MARK_NO_LINE_END) != 0) {
    check.Report(CONFIG_NO_LINE_END, reading.lines > 0 ? reading.lines : 1, nullptr,
                 "the last line has no line end; the file may have been cut short");
  }
  check.Finish();
  return check.count();
}

// Loads path with the engine's reader for a tool's check, quietly.
struct LoadedFile {
  explicit LoadedFile(const char* path, const LogIniFileParms* parms) : parms_(parms) {
    ini.TrackModTime = 'N';
    LogIniFileParms quiet = {};
    IniInitFileReading(parms != nullptr && parms->LogMode > LOG_VERBOSE ? parms : &quiet, path,
                       &ini, &reading);
  }
  ~LoadedFile() {
    LogIniFileParms quiet = {};
    IniTermFile(&quiet, &ini);
  }
  IniFile ini = {};
  IniReading reading = {};
  const LogIniFileParms* parms_;
};

}  // namespace config_check

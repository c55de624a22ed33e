// The parts of the configuration check that its files share: the keys of a file,
// the findings, and the checker both grammars build on. Private to the check.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "common/zetcmn/pattern_lint.hpp"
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

}  // namespace config_check

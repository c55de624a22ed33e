#include "common/zetcmn/pattern.hpp"

#include <array>
#include <cstring>
#include <utility>

#include "common/zetcmn/strings.hpp"
#include "common/zetcmn/text.hpp"
#include "common/zetio.hpp"

namespace {

constexpr char kUnit[] = "common/zetcmn";

constexpr char kListSeparator = ';';
constexpr char kListSeparators[] = ";";
static_assert(PATTERN_TOKEN_SIZE == 256, "the over-long pattern message names the limit");

// C-locale classes, whatever locale the host process has set.
constexpr bool IsDecimalDigit(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= '0' && u <= '9';
}
constexpr bool IsAsciiLetter(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// The characters that the matcher's main loop treats other than as literals.
constexpr auto kMatcherSpecial = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {'*', '?', '#', '@', '\\', '['}) table[c] = true;
  return table;
}();

// Set bounds and the text character compare as signed 8-bit values.
constexpr signed char Signed8(char c) { return static_cast<signed char>(c); }

// Matches one set against the text character c. p points just past the '['. On
// acceptance returns MATCH_VALID with *p left on the set's closing ']'; otherwise
// returns MATCH_RANGE or MATCH_PATTERN.
int MatchSet(const char** pp, char c) {
  const char* p = *pp;
  bool negated = false;
  if (*p == '!' || *p == '^') {
    negated = true;
    ++p;
  }
  if (*p == ']') return MATCH_PATTERN;

  const signed char sc = Signed8(c);
  bool accepted = false;
  while (*p != ']') {
    if (*p == '\\') ++p;
    if (*p == '\0') return MATCH_PATTERN;
    signed char lo = Signed8(*p);
    signed char hi = lo;
    ++p;
    if (*p == '-') {
      ++p;
      if (*p == '\0' || *p == ']') return MATCH_PATTERN;
      if (*p == '\\') {
        ++p;
        if (*p == '\0') return MATCH_PATTERN;
      }
      hi = Signed8(*p);
      ++p;
    }
    if (lo > hi) std::swap(lo, hi);
    if (sc >= lo && sc <= hi) {
      accepted = true;
      break;
    }
  }

  if (negated == accepted) return MATCH_RANGE;
  if (accepted) {
    // Skip the remaining items; an escaped ']' does not close the set.
    while (*p != ']') {
      if (*p == '\0') return MATCH_PATTERN;
      if (*p == '\\') {
        ++p;
        if (*p == '\0') return MATCH_PATTERN;
      }
      ++p;
    }
  }
  *pp = p;
  return MATCH_VALID;
}

// Steps over one character of a set (an item or a range bound), escaped or not.
// False, with the check code set, when the pattern ends inside it or right after.
bool SkipSetCharacter(const char** p, int* code) {
  if (**p == '\\') {
    ++*p;
    if (**p == '\0') {
      *code = PATTERN_ESC;
      return false;
    }
  }
  ++*p;
  if (**p == '\0') {
    *code = PATTERN_CLOSE;
    return false;
  }
  return true;
}

}  // namespace

int IsPattern(const char* text) { return std::strpbrk(text, "#*?@[\\") != nullptr ? 1 : 0; }

int IsValidPattern(const char* pattern, int* code) {
  *code = PATTERN_VALID;
  const char* p = pattern;
  while (*p != '\0') {
    if (*p == '\\') {
      ++p;
      if (*p == '\0') {
        *code = PATTERN_ESC;
        return 0;
      }
      ++p;
      continue;
    }
    if (*p != '[') {
      ++p;
      continue;
    }
    ++p;
    if (*p == ']') {
      *code = PATTERN_EMPTY;
      return 0;
    }
    if (*p == '\0') {
      *code = PATTERN_CLOSE;
      return 0;
    }
    // Invariant at the head of this loop: *p is not the end of the pattern.
    while (*p != ']') {
      if (!SkipSetCharacter(&p, code)) return 0;
      if (*p == '-') {
        ++p;
        if (*p == '\0' || *p == ']') {
          *code = PATTERN_RANGE;
          return 0;
        }
        if (!SkipSetCharacter(&p, code)) return 0;
      }
    }
    ++p;
  }
  return 1;
}

int Matche(const char* pattern, const char* text) {
  const char* p = pattern;
  const char* t = text;
  for (; *p != '\0'; ++p, ++t) {
    if (*t == '\0') return (p[0] == '*' && p[1] == '\0') ? MATCH_VALID : MATCH_ABORT;
    if (!kMatcherSpecial[static_cast<unsigned char>(*p)]) {
      if (*p != *t) return MATCH_LITERAL;
      continue;
    }
    switch (*p) {
      case '*':
        return MatcheAfterStar(p, t);
      case '?':
        break;
      case '#':
        if (!IsDecimalDigit(*t)) return MATCH_LITERAL;
        break;
      case '@':
        if (!IsAsciiLetter(*t)) return MATCH_LITERAL;
        break;
      case '\\':
        ++p;
        if (*p == '\0') return MATCH_PATTERN;
        if (*p != *t) return MATCH_LITERAL;
        break;
      case '[': {
        ++p;
        const int r = MatchSet(&p, *t);
        if (r != MATCH_VALID) return r;
        break;
      }
      default:
        if (*p != *t) return MATCH_LITERAL;
        break;
    }
  }
  return *t == '\0' ? MATCH_VALID : MATCH_END;
}

// Every path out of here returns MATCH_VALID, MATCH_ABORT or MATCH_PATTERN, and a
// caller's star stops at the first of those: once the rest after a later star has
// failed, moving an earlier star on cannot help, since every other element takes
// exactly one character. That bounds the work by the pattern length times the text
// length, however many stars there are.
int MatcheAfterStar(const char* pattern, const char* text) {
  const char* p = pattern;
  const char* t = text;
  while (*p == '*' || *p == '?') {
    if (*p == '?') {
      if (*t == '\0') return MATCH_ABORT;
      ++t;
    }
    ++p;
  }
  if (*p == '\0') return MATCH_VALID;

  char c = *p;
  if (c == '\\') {
    c = p[1];
    if (c == '\0') return MATCH_PATTERN;
  }
  const bool isClass = *p == '[' || *p == '#' || *p == '@';

  if (!isClass) {
    // Only positions holding c can start a match; c is never NUL, so the text's end
    // is not among them.
    for (;; ++t) {
      if (*t != c) {
        t = std::strchr(t, c);
        if (t == nullptr) return MATCH_ABORT;
      }
      const int r = Matche(p, t);
      if (r == MATCH_VALID || r == MATCH_ABORT || r == MATCH_PATTERN) return r;
    }
  }
  // A class is tried at every position, the text's end included (where it gives 3).
  for (;; ++t) {
    const int r = Matche(p, t);
    if (r == MATCH_VALID || r == MATCH_ABORT || r == MATCH_PATTERN) return r;
    if (*t == '\0') break;
  }
  return MATCH_ABORT;
}

int Match(const char* pattern, const char* text) {
  return Matche(pattern, text) == MATCH_VALID ? 1 : 0;
}

namespace {

// The text that a match result's line shows: the matched text escaped (a partner
// sends it), at most kShownTextSize - 1 characters, made only when a line needs it
// and then once for all the patterns of a list.
constexpr std::size_t kShownTextSize = EscapedSize(264);  // a whole connection name
class ShownText {
 public:
  explicit ShownText(const char* text) : text_(text) {}
  const char* get() {
    if (!made_) EscapeText(shown_, text_);
    made_ = true;
    return shown_;
  }

 private:
  const char* text_;
  bool made_ = false;
  char shown_[kShownTextSize];
};

// Matches text against pattern and explains the result at level V and up; 0 on a
// match, 8 otherwise.
int MatchAndReport(const char* text, ShownText& shown, const char* pattern, const char* label,
                   const LogIniFileParms* parms) {
  const int r = Matche(pattern, text);
  if (parms->LogMode <= LOG_VERBOSE) return r == MATCH_VALID ? 0 : 8;
  const char* shownText = shown.get();
  switch (r) {
    case MATCH_VALID:
      LOG_IF(parms, LOG_VERBOSE, LABEL_INFO, "Regular expression matched %s of %s to pattern: %s\n",
             label, shownText, pattern);
      return 0;
    case MATCH_END:
      LOG_IF(parms, LOG_VERBOSE, LABEL_WARNING,
             "Regular expression failed on early pattern termination : %s is %s and pattern is %s\n",
             label, shownText, pattern);
      break;
    case MATCH_ABORT:
      LOG_IF(parms, LOG_VERBOSE, LABEL_WARNING,
             "Regular expression failed on early text termination : %s is %s and pattern is %s\n",
             label, shownText, pattern);
      break;
    case MATCH_RANGE:
      LOG_IF(parms, LOG_VERBOSE, LABEL_WARNING,
             "Regular expression failed on [..] : %s is %s and pattern is %s\n", label, shownText,
             pattern);
      break;
    case MATCH_LITERAL:
      LOG_IF(parms, LOG_VERBOSE, LABEL_INFO,
             "Regular expression failed on literal: %s is %s and pattern is %s\n", label, shownText,
             pattern);
      break;
    default:
      if (parms->LogMode > LOG_VERBOSE) {
        int code = PATTERN_VALID;
        IsValidPattern(pattern, &code);
        switch (code) {
          case PATTERN_EMPTY:
            LOG_IF(parms, LOG_VERBOSE, LABEL_ERROR,
                   "Regular expression failed because construct is empty : %s is %s and pattern "
                   "is %s\n",
                   label, shownText, pattern);
            break;
          case PATTERN_CLOSE:
            LOG_IF(parms, LOG_VERBOSE, LABEL_ERROR,
                   "Regular expression failed because the construct is open : %s is %s and "
                   "pattern is %s\n",
                   label, shownText, pattern);
            break;
          case PATTERN_RANGE:
            LOG_IF(parms, LOG_VERBOSE, LABEL_ERROR,
                   "Regular expression failed with no end range in construct : %s is %s and "
                   "pattern is %s\n",
                   label, shownText, pattern);
            break;
          case PATTERN_ESC:
            LOG_IF(parms, LOG_VERBOSE, LABEL_ERROR,
                   "Regular expression failed with literal escape at the end of the pattern : %s "
                   "is %s and pattern is %s\n",
                   label, shownText, pattern);
            break;
          default:
            LOG_IF(parms, LOG_VERBOSE, LABEL_ERROR,
                   "Regular expression internal failure on pattern : %s is %s and pattern is %s\n",
                   label, shownText, pattern);
            break;
        }
      }
      break;
  }
  return 8;
}

}  // namespace

int MatcheWrapper(const char* text, const char* pattern, const char* label,
                  const LogIniFileParms* parms) {
  ShownText shown(text);
  return MatchAndReport(text, shown, pattern, label, parms);
}

int FilterStringAgainstPattern(const char* text, const char* patternList, const char* label,
                               const LogIniFileParms* parms) {
  return FilterStringAgainstList(text, patternList, label, parms, nullptr, nullptr);
}

int FilterStringAgainstList(const char* text, const char* patternList, const char* label,
                            const LogIniFileParms* parms, ListEntryMatcher entryMatcher,
                            const void* context) {
  int result = 8;
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "FilterStringAgainstPattern()\n");
  ShownText shown(text);

  if (std::strcmp(patternList, PATTERN_MATCH_EVERYTHING) == 0) {
    LOG_IF(parms, LOG_VERBOSE, LABEL_INFO, "Global match for %s '%s'\n", label, shown.get());
    return 0;
  }

  char token[PATTERN_TOKEN_SIZE];
  const char* rest = patternList;
  int length = 0;
  while (result != 0) {
    const char* entry = rest;
    const int next = NextListPattern(&rest, token, &length);
    if (next == PATTERN_LIST_END) break;
    if (next == PATTERN_LIST_TOO_LONG) {
      // Matching a piece of an over-long pattern could accept what the whole pattern
      // refuses, so the whole entry matches nothing.
      LOG_IF(parms, LOG_ERROR, LABEL_ERROR,
             "Regular expression failed because the pattern is longer than 255 characters : "
             "%s is %s and pattern is %.255s...\n",
             label, shown.get(), entry);
      continue;
    }
    const int own =
        entryMatcher != nullptr ? entryMatcher(token, text, label, parms, context)
                                : LIST_ENTRY_PATTERN;
    result = own != LIST_ENTRY_PATTERN ? own : MatchAndReport(text, shown, token, label, parms);
  }
  return result;
}

int NextListPattern(const char** rest, char (&token)[PATTERN_TOKEN_SIZE], int* length) {
  const char* s = *rest;
  const std::size_t n = std::strcspn(s, kListSeparators);
  *length = static_cast<int>(n);
  if (n >= sizeof token) {
    token[0] = '\0';
    s += n;
    while (*s == kListSeparator) ++s;
    *rest = s;
    return PATTERN_LIST_TOO_LONG;
  }
  if (*s == '\0') return PATTERN_LIST_END;
  const char* next = s + n;
  while (*next == kListSeparator) ++next;
  *rest = next;
  // The n characters before the separator fit the token, trimmed as Trim trims: the
  // white space around them dropped (one copy), and only a pattern with white space
  // inside left to Trim.
  auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t from = 0, end = n;
  while (from < end && space(s[from])) ++from;
  while (end > from && space(s[end - 1])) --end;
  std::memcpy(token, s + from, end - from);
  token[end - from] = '\0';
  for (std::size_t i = from; i < end; ++i) {
    if (space(s[i])) {
      Trim(token);
      break;
    }
  }
  return PATTERN_LIST_TOKEN;
}

const char* PatternFaultText(int code) {
  switch (code) {
    case PATTERN_VALID: return "";
    case PATTERN_ESC: return "a '\\' ends the pattern";
    case PATTERN_RANGE: return "a range in a set has no upper bound";
    case PATTERN_CLOSE: return "a set is not closed by ']'";
    case PATTERN_EMPTY: return "a set is empty";
    default: return "the pattern is malformed";
  }
}

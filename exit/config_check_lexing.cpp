// The configuration check's reading of near misses: lines that are not read as the
// key they resemble (a byte-order mark, blanks, the letters' case, a tab, a ':'
// or no '='), and comments written with leading blanks.
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "common/zetini.hpp"
#include "exit/config_check_internal.hpp"

namespace config_check {

namespace {

// The bytes EF BB BF; the literal also carries a terminating null, so the length to compare and
// skip is kept apart as 3.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t kByteOrderMarkLength = 3;

// Maps only a to z, whatever the locale; bytes of multi-byte characters pass through unchanged.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (AsciiUpper(a[k]) != AsciiUpper(b[k])) return false;
  }
  return true;
}

namespace {

// The known key that token spells, letters compared without case; -1 for none.
int FindKeyIgnoringCase(const KeySet& set, std::string_view token) {
  for (std::size_t i = 0; i < set.count; ++i) {
    if (EqualIgnoringCase(set.keys[i].key, token)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// Peels the line from the left (mark, blanks, token), then looks the token up without case. Each
// path ends in at most one finding, and a line of blanks alone in none.
void Checker::CheckOtherLine(const KeySet& set, const char* record, int lineNo,
                             bool firstRecord, const char* where) {
  const char* p = record;
  // The comparison stops at a null, so a record shorter than three bytes is not read past its end.
  bool mark = firstRecord && std::strncmp(p, kByteOrderMark, kByteOrderMarkLength) == 0;
  if (mark) p += kByteOrderMarkLength;
  // Taken after the mark, so that the mark itself does not count as indentation.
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
  // A view into record with no null at its end: printing it needs the precision from Shown, which
  // is 7 for a 7-character token and 80 for one of 100.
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
    // The token is empty but the line is not: it starts with '='.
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

  // One kind is reported per line, the first that applies in this order; the text built below
  // still names every difference.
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
    // snprintf returns the length it wanted, not what it wrote. Capping w at 127 keeps the
    // remaining size at least 1, where it would otherwise wrap around. All four reasons together
    // take 92 characters.
    if (n > 0) w += static_cast<std::size_t>(n) < sizeof why - w ? static_cast<std::size_t>(n)
                                                                  : sizeof why - 1 - w;
  }
  Report(kind, lineNo, key, "'%.*s' is not read as the key %s (%s); the line is ignored",
         shown, token.data(), key, why);
}

void Checker::NoEquals(const KnownKey& k, const char* record, int lineNo) {
  if (std::strchr(record, '=') != nullptr) return;
  // Relies on record starting with the key's exact spelling; otherwise this would skip the wrong
  // text or run past the end.
  const char* rest = record + std::strlen(k.key);
  while (*rest == ' ' || *rest == '\t') ++rest;
  // A key with nothing but blanks after it gives no finding.
  if (*rest == '\0') return;
  char fallback[40] = "its default";
  // A switch names its actual fallback letter; any other key keeps the general wording.
  if (k.choices != nullptr) std::snprintf(fallback, sizeof fallback, "%c", k.fallback);
  Report(CONFIG_KEY_NO_EQUALS, lineNo, k.key,
         "%s has no '=': the exit reads no value from this line and uses %s; '%s = %.*s' "
         "gives it the value",
         k.key, fallback, k.key, kShownValue, rest);
}

}  // namespace config_check

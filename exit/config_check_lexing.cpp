// The configuration check's reading of near misses: lines that are not read as the
// key they resemble (a byte-order mark, blanks, the letters' case, a tab, a ':'
// or no '='), and comments written with leading blanks.
#include "exit/config_check_internal.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "common/zetcmn/text.hpp"
#include "common/zetini.hpp"

namespace config_check {

namespace {

// The bytes EF BB BF; the literal also carries a terminating null, so the length to compare and
// skip is kept apart as 3.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t kByteOrderMarkLength = 3;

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

// Longest word compared for spelling: no key is near a longer one.
constexpr std::size_t kLongestWord = 64;

// Other words for the channel types of the keys, in lower case, longest first, and
// the type's word in the keys. The receiver's alias is its row's.
struct TypeSpelling {
  const char* written;
  const char* meant;
};
constexpr TypeSpelling kTypeSpellings[] = {
    {"server-connection", "svrconn"}, {"serverconnection", "svrconn"},
    {"clusterreceiver", "clusrcvr"},  {"clustersender", "clussdr"},
    {"clusterrcvr", "clusrcvr"},      {"clustersdr", "clussdr"},
    {"serverconn", "svrconn"},        {"receiver", "rcvr"},
    {"cluster", "clus"},              {"sender", "sdr"},
};
// Each word meant is a type's per-type key in lower case, or a part of one.
constexpr bool SpellingsMeanTypeKeys() {
  for (const TypeSpelling& s : kTypeSpellings) {
    bool found = false;
    for (const AutoReasonRow& r : kAutoReasons) {
      const std::string_view key(r.typeKey);
      for (std::size_t at = 0; at + std::string_view(s.meant).size() <= key.size(); ++at) {
        bool same = true;
        for (std::size_t i = 0; s.meant[i] != '\0'; ++i) {
          same &= AsciiLower(key[at + i]) == s.meant[i];
        }
        found |= same;
      }
    }
    if (!found) return false;
  }
  return true;
}
static_assert(SpellingsMeanTypeKeys());

// word in lower case with the other words for a channel type replaced by the keys'
// word, into out; its length (0 when word is longer than kLongestWord).
std::size_t Normalised(std::string_view word, char (&out)[kLongestWord + 1]) {
  if (word.size() > kLongestWord) return 0;
  char lower[kLongestWord + 1];
  for (std::size_t i = 0; i < word.size(); ++i) lower[i] = AsciiLower(word[i]);
  const std::string_view text(lower, word.size());
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const TypeSpelling& t : kTypeSpellings) {
      const std::string_view w(t.written);
      if (text.substr(i).starts_with(w)) {
        for (const char* m = t.meant; *m != '\0'; ++m) out[n++] = *m;
        i += w.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out[n++] = text[i++];
  }
  out[n] = '\0';
  return n;
}

// The edit distance of a and b (insertions, deletions, substitutions and swaps of
// two neighbours), or 3 when it is more than 2.
int DistanceUpToTwo(std::string_view a, std::string_view b) {
  if (a.size() > b.size() + 2 || b.size() > a.size() + 2) return 3;
  int prev2[kLongestWord + 2], prev[kLongestWord + 2], cur[kLongestWord + 2];
  for (std::size_t j = 0; j <= b.size(); ++j) prev[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    cur[0] = static_cast<int>(i);
    int best = cur[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      int d = std::min(std::min(prev[j] + 1, cur[j - 1] + 1), prev[j - 1] + cost);
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d = std::min(d, prev2[j - 2] + 1);
      }
      cur[j] = d;
      best = std::min(best, d);
    }
    if (best > 2) return 3;
    for (std::size_t j = 0; j <= b.size(); ++j) {
      prev2[j] = prev[j];
      prev[j] = cur[j];
    }
  }
  return std::min(prev[b.size()], 3);
}

// The key of set nearest to token by spelling (another word for a channel type,
// one or two letters off), or -1.
int NearestBySpelling(const KeySet& set, std::string_view token) {
  char word[kLongestWord + 1];
  const std::size_t n = Normalised(token, word);
  if (n == 0) return -1;
  int best = -1;
  int bestDistance = 3;
  for (std::size_t i = 0; i < set.count; ++i) {
    char key[kLongestWord + 1];
    const std::size_t k = Normalised(set.keys[i].key, key);
    const int d = DistanceUpToTwo({word, n}, {key, k});
    if (d < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace

Resembled Resemble(const KeySet& set, const char* line, bool firstLine) {
  Resembled r{};
  r.how = RESEMBLES_NONE;
  r.key = -1;
  const char* p = line;
  r.mark = firstLine && std::strncmp(p, kByteOrderMark, kByteOrderMarkLength) == 0;
  if (r.mark) p += kByteOrderMarkLength;
  const char* start = p;
  while (*p == ' ' || *p == '\t') ++p;
  r.indented = p != start;
  const char* end = p;
  while (*end != '\0' && *end != ' ' && *end != '\t' && *end != '=' && *end != ':') ++end;
  r.token = std::string_view(p, static_cast<std::size_t>(end - p));
  if (r.token.empty()) return r;
  r.key = FindKeyIgnoringCase(set, r.token);
  if (r.key >= 0) {
    const char* key = set.keys[static_cast<std::size_t>(r.key)].key;
    r.caseDiffers = r.token != key;
    r.tab = *end == '\t';
    if (*end == ':') {
      r.how = RESEMBLES_COLON;
    } else if (r.mark || r.indented || r.caseDiffers || r.tab) {
      r.how = RESEMBLES_WRITTEN;
    } else {
      r.how = RESEMBLES_NO_EQUALS;
    }
    return r;
  }
  r.key = NearestBySpelling(set, r.token);
  if (r.key >= 0) r.how = RESEMBLES_SPELLING;
  return r;
}

const char* CheckNotInForce(const char* key) {
  const std::string_view k(key);
  if (k == kPartnerKey || k == kAdmissionRules[RULE_PARTNER].name) return "partner";
  if (PerTypeBase(k) == kAdmissionRules[RULE_BLOCK_IP].name) return "block";
  return nullptr;
}

void Checker::CheckOtherLine(const KeySet& set, const char* record, int lineNo,
                             bool firstRecord, const char* where, unsigned unusable) {
  const char* p = record;
  if (firstRecord && std::strncmp(p, kByteOrderMark, kByteOrderMarkLength) == 0) {
    p += kByteOrderMarkLength;
  }
  const char* start = p;
  while (*p == ' ' || *p == '\t') ++p;
  if (p != start && IniIsCommentLine(p)) {
    Report(CONFIG_COMMENT_INDENTED, lineNo, nullptr,
           "'%.*s' is a comment written with leading blanks: only a '#' or ';' in the first "
           "column starts a comment, and the exit reads this line as no key; the line is "
           "ignored",
           kShownValue, p);
    return;
  }
  const Resembled r = Resemble(set, record, firstRecord);
  const std::string_view token = r.token;
  const int shown = Shown(token);
  if (r.how == RESEMBLES_NONE) {
    if (*p == '\0') return;  // blanks only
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
  const char* key = set.keys[static_cast<std::size_t>(r.key)].key;
  // A near miss of a block list or of the partner check leaves that check out.
  // A near miss of a key the exit uses from a per-channel file makes it leave the
  // file unused; one of a block list or of the partner check leaves that check out.
  char unused[320] = "";
  if (r.key < 32 && (unusable & (1u << r.key)) != 0) {
    std::snprintf(unused, sizeof unused, "; %s", kUnusableChannelFile);
  } else if (const char* check = CheckNotInForce(key)) {
    std::snprintf(unused, sizeof unused, "; the %s check it meant is not in force", check);
  }
  switch (r.how) {
    case RESEMBLES_COLON:
      Report(CONFIG_UNKNOWN_KEY, lineNo, key,
             "'%.*s' is not read as the key %s (a ':' in place of '='); the line is ignored%s",
             kShownValue, p, key, unused);
      return;
    case RESEMBLES_NO_EQUALS:
      Report(CONFIG_UNKNOWN_KEY, lineNo, key,
             "'%.*s' has no '=' and is not read as the key %s; the line is ignored%s",
             kShownValue, p, key, unused);
      return;
    case RESEMBLES_SPELLING:
      Report(CONFIG_UNKNOWN_KEY, lineNo, key,
             "'%.*s' is not a key the exit reads %s (did you mean %s?); the line is ignored%s",
             shown, token.data(), where, key, unused);
      return;
    default:
      break;
  }
  ConfigFindingKind kind = r.mark       ? CONFIG_BYTE_ORDER_MARK
                           : r.indented ? CONFIG_KEY_INDENTED
                           : r.caseDiffers ? CONFIG_KEY_CASE
                                           : CONFIG_KEY_TAB;
  char why[128] = "";
  std::size_t w = 0;
  for (auto [on, text] : {std::pair{r.mark, "a UTF-8 byte-order mark before it"},
                          std::pair{r.indented, "leading blanks"},
                          std::pair{r.caseDiffers, "letters in another case"},
                          std::pair{r.tab, "a tab before '='"}}) {
    if (!on) continue;
    int n = std::snprintf(why + w, sizeof why - w, "%s%s", w > 0 ? ", " : "", text);
    if (n > 0) w += static_cast<std::size_t>(n) < sizeof why - w ? static_cast<std::size_t>(n)
                                                                  : sizeof why - 1 - w;
  }
  Report(kind, lineNo, key, "'%.*s' is not read as the key %s (%s); the line is ignored%s",
         shown, token.data(), key, why, unused);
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

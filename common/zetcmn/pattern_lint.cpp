// The pattern lint: what the list filter does with each entry of a ';'-separated
// list, walked with the filter's own tokeniser (NextListPattern), so that an entry
// the filter takes as too long is reported as the filter treats it.
#include "common/zetcmn/pattern_lint.hpp"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/zetcmn/network.hpp"
#include "common/zetcmn/pattern.hpp"

namespace {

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

// A text built in a fixed buffer; what does not fit is dropped.
template <std::size_t N>
struct Text {
  char buf[N] = {};
  std::size_t w = 0;
  void Put(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n && w + 1 < N; ++i) buf[w++] = s[i];
    buf[w] = '\0';
  }
  void Put(const char* s) { Put(s, std::strlen(s)); }
};

// ---- Address ranges ---------------------------------------------------------------
// Neither a pattern nor a network takes a range: "10.20.1-99.*" and
// "10.20.0.0-10.20.255.255" match nothing. What they mean is written as networks or
// as one pattern per range of digits.

std::size_t AddressBytes(const NetAddress& a) { return a.family == NET_FAMILY_IPV4 ? 4 : 16; }

int CompareAddress(const NetAddress& a, const NetAddress& b) {
  return std::memcmp(a.bytes, b.bytes, AddressBytes(a));
}

// The number of low zero bits of a (all its bits when it is zero).
int TrailingZeroBits(const NetAddress& a) {
  const std::size_t n = AddressBytes(a);
  int zeros = 0;
  for (std::size_t i = n; i > 0; --i) {
    const std::uint8_t b = a.bytes[i - 1];
    if (b == 0) {
      zeros += 8;
      continue;
    }
    for (int bit = 0; bit < 8 && ((b >> bit) & 1) == 0; ++bit) ++zeros;
    break;
  }
  return zeros;
}

// a with its low k bits set.
NetAddress WithLowBits(NetAddress a, int k) {
  for (std::size_t i = AddressBytes(a); i > 0 && k > 0; --i, k -= 8) {
    a.bytes[i - 1] |= static_cast<std::uint8_t>(k >= 8 ? 0xFF : (1u << k) - 1);
  }
  return a;
}

// a + 1; false when a is the highest address.
bool NextAddress(NetAddress* a) {
  for (std::size_t i = AddressBytes(*a); i > 0; --i) {
    if (++a->bytes[i - 1] != 0) return true;
  }
  return false;
}

// The fewest networks that together hold exactly the addresses lo to hi (one family),
// as "a/p; b/q" into out, at most max of them; returns how many there are.
template <std::size_t N>
int CoverRange(NetAddress lo, NetAddress hi, int max, Text<N>* out) {
  if (CompareAddress(lo, hi) > 0) {
    const NetAddress t = lo;
    lo = hi;
    hi = t;
  }
  const int bits = static_cast<int>(AddressBytes(lo)) * 8;
  int count = 0;
  for (;;) {
    int k = TrailingZeroBits(lo);
    while (k > 0 && CompareAddress(WithLowBits(lo, k), hi) > 0) --k;
    if (count < max) {
      char text[NET_NETWORK_TEXT_SIZE];
      FormatNetwork(text, Network{lo, bits - k, false});
      if (count > 0) out->Put("; ");
      out->Put(text);
    }
    ++count;
    NetAddress top = WithLowBits(lo, k);
    if (CompareAddress(top, hi) == 0 || !NextAddress(&top)) break;
    lo = top;
  }
  return count;
}

// The patterns for the decimal numbers of one width from lo to hi (each n digits,
// lo <= hi), each written between head and tail into out, "; " between them.
struct RangePatterns {
  Text<PATTERN_LINT_TEXT_SIZE / 2>* out;
  std::string_view head;
  std::string_view tail;
  int count;

  void Emit(const char* middle) {
    if (count++ > 0) out->Put("; ");
    out->Put(head.data(), head.size());
    out->Put(middle);
    out->Put(tail.data(), tail.size());
  }

  // One character from a to b: itself, '#' for every digit, or a set.
  static void Digits(char* middle, std::size_t& m, char a, char b) {
    if (a == b) {
      middle[m++] = a;
    } else if (a == '0' && b == '9') {
      middle[m++] = '#';
    } else {
      middle[m++] = '[';
      middle[m++] = a;
      middle[m++] = '-';
      middle[m++] = b;
      middle[m++] = ']';
    }
  }

  void Fixed(const char* lo, const char* hi, int n, char* middle, std::size_t m) {
    static constexpr char kNines[] = "999";
    static constexpr char kZeros[] = "000";
    if (n == 0) {
      middle[m] = '\0';
      Emit(middle);
      return;
    }
    if (lo[0] == hi[0]) {
      middle[m] = lo[0];
      Fixed(lo + 1, hi + 1, n - 1, middle, m + 1);
      return;
    }
    const bool lowest = std::strspn(lo + 1, "0") >= static_cast<std::size_t>(n - 1);
    const bool highest = std::strspn(hi + 1, "9") >= static_cast<std::size_t>(n - 1);
    char a = lo[0];
    const char b = highest ? hi[0] : static_cast<char>(hi[0] - 1);
    if (!lowest) {
      middle[m] = a++;
      Fixed(lo + 1, kNines, n - 1, middle, m + 1);
    }
    if (a <= b) {
      std::size_t k = m;
      Digits(middle, k, a, b);
      for (int i = 1; i < n; ++i) middle[k++] = '#';
      middle[k] = '\0';
      Emit(middle);
    }
    if (!highest) {
      middle[m] = hi[0];
      Fixed(kZeros, hi + 1, n - 1, middle, m + 1);
    }
  }

  // Every decimal number from lo to hi (0 to 999), written without leading zeros.
  void Numbers(int lo, int hi) {
    static constexpr int kLowest[] = {0, 0, 10, 100};  // of each width
    static constexpr int kHighest[] = {0, 9, 99, 999};
    for (int width = 1; width <= 3; ++width) {
      const int from = lo > kLowest[width] ? lo : kLowest[width];
      const int to = hi < kHighest[width] ? hi : kHighest[width];
      if (from > to) continue;
      char l[8], h[8], middle[32];
      std::snprintf(l, sizeof l, "%0*d", width, from);
      std::snprintf(h, sizeof h, "%0*d", width, to);
      Fixed(l, h, width, middle, 0);
    }
  }
};

// A decimal number of 1 to 3 digits at text[*i], at most 255, moving *i past it.
bool Octet(std::string_view text, std::size_t* i, int* value) {
  std::size_t j = *i;
  int v = 0;
  while (j < text.size() && j - *i < 4 && text[j] >= '0' && text[j] <= '9') v = v * 10 + (text[j++] - '0');
  if (j == *i || j - *i > 3 || v > 255) return false;
  *i = j;
  *value = v;
  return true;
}

// The characters of a network address as a connection name writes it.
constexpr char kAddressCharacters[] = "0123456789abcdefABCDEF.:";

class PatternLinter {
 public:
  PatternLinter(PatternLintSink sink, void* ctx) : sink_(sink), ctx_(ctx) {}

  // LintPatternList.
  void Lint(const char* list, const char* key, const AddressListTypes* types) {
    if (std::strcmp(list, PATTERN_MATCH_EVERYTHING) == 0) return;  // the filter's global match
    const char* rest = list;
    char token[PATTERN_TOKEN_SIZE];
    int length = 0;
    for (;;) {
      const char* entry = rest;
      const int next = NextListPattern(&rest, token, &length);
      if (next == PATTERN_LIST_END) break;
      if (next == PATTERN_LIST_TOO_LONG) {
        Report(PATTERN_LINT_TOO_LONG,
               "%s entry '%.40s...' is %d characters long, more than the %d a pattern may have; "
               "it matches nothing",
               key, entry, length, PATTERN_TOKEN_SIZE - 1);
        continue;
      }
      CheckPattern(token, key, types);
    }
    // A value is kept without its trailing blanks, and the filter reads nothing
    // after a last ';'.
    std::size_t n = std::strlen(list);
    while (n > 0 && (list[n - 1] == ' ' || list[n - 1] == '\t')) --n;
    if (n > 0 && list[n - 1] == ';') {
      Report(PATTERN_LINT_TRAILING_SEPARATOR,
             "%s ends in ';', after which the exit reads no pattern; remove the ';' or give the "
             "pattern meant after it",
             key);
    }
  }

  void CheckPattern(const char* pattern, const char* key, const AddressListTypes* types) {
    const bool addresses = types != nullptr;
    // An address list reads an entry holding '/' as a network, never as a pattern.
    if (addresses && std::strchr(pattern, '/') != nullptr) {
      if (std::strchr(pattern, ',') != nullptr) {
        Comma(pattern, key, types, "nothing, since it is no network");
        return;
      }
      if (BlankSeparated(pattern, key)) return;
      CheckNetwork(pattern, key);
      return;
    }
    int code = PATTERN_VALID;
    if (IsValidPattern(pattern, &code) == 0) {
      Report(PATTERN_LINT_MALFORMED, "%s pattern '%s' matches nothing: %s", key,
             pattern, PatternFaultText(code));
      return;
    }
    bool afterDigit = false;  // the element before is a digit
    bool inPort = false;      // a '(' came before: the port's part
    bool port = false;        // a literal '(' then a ')' may follow: a "(port)"
    std::size_t portAt = std::strlen(pattern);  // the first literal '('
    int colons = 0;           // literal ':' elements
    bool otherColon = false;  // another element that takes ':'
    bool comma = false;       // a literal ','
    bool notAddress = false;  // an element before the port that takes no address character
    const char* prefixStar = nullptr;
    for (std::size_t i = 0; pattern[i] != '\0';) {
      const char* e = pattern + i;
      const std::size_t n = ElementLength(e);
      if (IsEmptyNegatedSet(e, n)) {
        Report(PATTERN_LINT_MALFORMED, "%s pattern '%s' matches nothing: %s", key,
               pattern, PatternFaultText(PATTERN_EMPTY));
        return;
      }
      if (n == 1 && *e == '*' && afterDigit && !inPort && prefixStar == nullptr) prefixStar = e;
      afterDigit = IsDigitElement(e, n);
      const char literal = n == 1 ? *e : (n == 2 && e[0] == '\\') ? e[1] : '\0';
      if (literal == '(' && !inPort) portAt = i;
      if (literal == '(') inPort = true;
      if (inPort && ElementAccepts(e, n, ')')) port = true;
      comma |= n == 1 && *e == ',';
      if (!inPort && !TakesAddressCharacter(e, n)) notAddress = true;
      if (literal == ':') {
        ++colons;
      } else if (ElementAccepts(e, n, ':')) {
        otherColon = true;
      }
      i += n;
    }
    if (comma) {
      char what[PATTERN_LINT_TEXT_SIZE];
      if (addresses) {
        std::snprintf(what, sizeof what, "only a %s's connection name written as that same list",
                      types->allAsDefined);
      } else {
        std::snprintf(what, sizeof what, "only a name holding that ','");
      }
      Comma(pattern, key, types, what);
      return;
    }
    if (!addresses) return;
    if (pattern[0] == '\0') {
      Report(PATTERN_LINT_ADDRESS_UNMATCHABLE,
             "%s holds an empty pattern, which matches no connection name the queue manager "
             "gives",
             key);
      return;
    }
    if (Range(pattern, key)) return;
    if (BlankSeparated(pattern, key)) return;
    if (UnmatchableAddress(pattern, key, types, colons == 1 && !otherColon)) return;
    // A zone ("%eth0") may hold any letter: such a pattern is not judged a host name.
    const bool hostName = notAddress && portAt > 0 &&
                          std::memchr(pattern, '%', portAt) == nullptr;
    if (hostName || port) {
      const char* what = hostName ? "is a host name" : "has a port";
      if (!types->asDefined && types->inbound[0] != '\0') {
        if (hostName) {
          Report(PATTERN_LINT_INBOUND_HOST_NAME,
                 "%s pattern '%s' %s, but %s decides only for %s channels, whose connection "
                 "name is the partner's network address: it never matches; give the partner's "
                 "address or network",
                 key, pattern, what, key, types->inbound);
        } else {
          Report(PATTERN_LINT_INBOUND_PORT,
                 "%s pattern '%s' %s, but %s decides only for %s channels, whose connection "
                 "name is the partner's address alone: it never matches; '%.*s' matches that "
                 "address",
                 key, pattern, what, key, types->inbound, static_cast<int>(portAt), pattern);
        }
        return;
      }
      if (types->asDefined && types->inboundOn[0] != '\0') {
        Report(hostName ? PATTERN_LINT_ADDRESS_HOST_NAME : PATTERN_LINT_ADDRESS_PORT,
               "%s pattern '%s' %s, which only a %s's connection name carries: the queue "
               "manager gives %s channels the partner's address alone, so it matches none of "
               "those (%s Y)",
               key, pattern, what, types->allAsDefined, types->allInbound, types->inboundOn);
      }
      if (hostName) return;
    }
    if (prefixStar != nullptr) {
      const int before = static_cast<int>(prefixStar - pattern);
      const char digit = before > 0 && pattern[before - 1] != '#' ? pattern[before - 1] : '0';
      Report(PATTERN_LINT_ADDRESS_PREFIX,
             "%s pattern '%s' matches more than the address '%.*s': its '*' also takes further "
             "digits (as in %.*s%c); '%.*s; %.*s(*)' matches that address alone, with or "
             "without a port",
             key, pattern, before, pattern, before, pattern, digit, before, pattern, before,
             pattern);
    }
  }

  // An entry holding ',': read whole as one entry, which matches what says. Then
  // each part, as the entry it was meant to be.
  void Comma(const char* entry, const char* key, const AddressListTypes* types,
             const char* what) {
    Text<PATTERN_TOKEN_SIZE * 2> meant;
    for (const char* p = entry; *p != '\0'; ++p) {
      if (*p == ',') {
        meant.Put("; ");
        while (p[1] == ' ') ++p;
      } else {
        meant.Put(p, 1);
      }
    }
    Report(PATTERN_LINT_COMMA,
           "%s entry '%s' holds a ',', but entries are separated by ';': it is read as one entry, "
           "which matches %s; '%s' makes each part an entry of its own",
           key, entry, what, meant.buf);
    for (const char* part = entry; *part != '\0';) {
      const std::size_t n = std::strcspn(part, ",");
      char one[PATTERN_TOKEN_SIZE];
      std::size_t from = 0, to = n;
      while (from < to && (part[from] == ' ' || part[from] == '\t')) ++from;
      while (to > from && (part[to - 1] == ' ' || part[to - 1] == '\t')) --to;
      std::memcpy(one, part + from, to - from);
      one[to - from] = '\0';
      if (one[0] != '\0') CheckPattern(one, key, types);
      part += n + (part[n] == ',' ? 1 : 0);
    }
  }

  // A range of addresses, "10.20.0.0-10.20.255.255", or of one number of an IPv4
  // address, "10.20.1-99.*", read blanks aside, with the networks or the patterns
  // that hold it.
  bool Range(const char* pattern, const char* key) {
    char text[PATTERN_TOKEN_SIZE];
    std::size_t n = 0;
    for (const char* p = pattern; *p != '\0'; ++p) {
      if (*p != ' ' && *p != '\t') text[n++] = *p;
    }
    text[n] = '\0';
    const std::string_view t(text, n);
    const std::size_t dash = t.find('-');
    if (dash == std::string_view::npos) return false;
    NetAddress lo{}, hi{};
    if (t.find('-', dash + 1) == std::string_view::npos && ParseAddress(std::string_view(text, dash), &lo) &&
        ParseAddress(std::string_view(text + dash + 1, n - dash - 1), &hi) && lo.family == hi.family) {
      Text<PATTERN_LINT_TEXT_SIZE / 2> networks;
      const int count = CoverRange(lo, hi, kShownNetworks, &networks);
      Report(PATTERN_LINT_ADDRESS_RANGE,
             "%s entry '%s' is a range of addresses, which an address list does not take: it "
             "matches nothing; write it as the network%s '%s'%s",
             key, pattern, count == 1 ? "" : "s", networks.buf,
             count > kShownNetworks ? " and the further networks up to its last address" : "");
      return true;
    }
    // Octets before the range, the range, and what follows it.
    std::size_t i = 0;
    int octets = 0;
    NetAddress first{}, last{};
    first.family = last.family = NET_FAMILY_IPV4;
    int value = 0;
    for (std::size_t j = i; octets < 3 && Octet(t, &j, &value) && j < t.size() && t[j] == '.';
         i = ++j) {
      first.bytes[octets] = last.bytes[octets] = static_cast<std::uint8_t>(value);
      ++octets;
    }
    const std::size_t start = i;
    int from = 0, to = 0;
    if (!Octet(t, &i, &from) || i >= t.size() || t[i] != '-') return false;
    ++i;
    if (!Octet(t, &i, &to) || (i < t.size() && t[i] != '.')) return false;
    if (from > to) {
      const int swap = from;
      from = to;
      to = swap;
    }
    const std::string_view tail(text + i, n - i);  // (no substr: its range check)
    Text<PATTERN_LINT_TEXT_SIZE / 2> patterns;
    RangePatterns{&patterns, std::string_view(text, start), tail, 0}.Numbers(from, to);
    // The range of one number followed by nothing but '*' is one run of addresses.
    Text<PATTERN_LINT_TEXT_SIZE / 2> networks;
    int count = 0;
    if (tail == ".*" || (tail.empty() && octets == 3)) {
      first.bytes[octets] = static_cast<std::uint8_t>(from);
      last.bytes[octets] = static_cast<std::uint8_t>(to);
      for (int b = octets + 1; b < 4; ++b) last.bytes[b] = 0xFF;
      count = CoverRange(first, last, kShownNetworks, &networks);
    }
    const bool few = count > 0 && count <= kFewNetworks;
    Report(PATTERN_LINT_ADDRESS_RANGE,
           "%s pattern '%s' is a range, which a pattern does not take ('-' stands for itself, "
           "and no address holds it): it matches nothing; write %s%s%s%sone pattern per range: "
           "'%s'",
           key, pattern, few ? (count == 1 ? "the network '" : "the networks '") : "",
           few ? networks.buf : "", few ? "'" : "", few ? " or " : "", patterns.buf);
    return true;
  }

  // A word that reads as a whole entry of an address list: a network, or a whole
  // IPv4 address or pattern (three '.'), or an IPv6 one (two ':' at least).
  static bool LooksLikeEntry(std::string_view word) {
    std::size_t dots = 0, colons = 0;
    for (char c : word) {
      dots += c == '.' ? 1 : 0;
      colons += c == ':' ? 1 : 0;
    }
    return word.find('/') != std::string_view::npos || dots == 3 || colons >= 2;
  }

  // Entries written with blanks between them, "10.1.2.0/24 10.1.3.0/24": read as one
  // entry, which matches nothing. Each word must read as an entry of its own, so that
  // a stray blank inside one entry is left to the blank check, which names the entry
  // without it.
  bool BlankSeparated(const char* entry, const char* key) {
    Text<PATTERN_TOKEN_SIZE * 2> meant;
    int words = 0;
    for (const char* p = entry; *p != '\0';) {
      while (*p == ' ' || *p == '\t') ++p;
      const std::size_t n = std::strcspn(p, " \t");
      if (n == 0) break;
      if (!LooksLikeEntry(std::string_view(p, n))) return false;
      if (words++ > 0) meant.Put("; ");
      meant.Put(p, n);
      p += n;
    }
    if (words < 2) return false;
    Report(PATTERN_LINT_ADDRESS_UNMATCHABLE,
           "%s entry '%s' holds entries separated by blanks, but entries are separated by ';': "
           "it is read as one entry, which matches nothing; '%s' makes each an entry of its own",
           key, entry, meant.buf);
    return true;
  }

  // The element can stand for a character of an address.
  static bool TakesAddressCharacter(const char* e, std::size_t n) {
    for (const char* c = kAddressCharacters; *c != '\0'; ++c) {
      if (ElementAccepts(e, n, *c)) return true;
    }
    return false;
  }

  // The address patterns that no connection name can match, each with the pattern
  // meant: with a blank, in host:port form or in brackets.
  bool UnmatchableAddress(const char* pattern, const char* key, const AddressListTypes* types,
                          bool hostPort) {
    Text<PATTERN_TOKEN_SIZE * 2> advice;
    if (std::strpbrk(pattern, " \t") != nullptr) {
      for (const char* p = pattern; *p != '\0'; ++p) {
        if (*p != ' ' && *p != '\t') advice.Put(p, 1);
      }
      Report(PATTERN_LINT_ADDRESS_UNMATCHABLE,
             "%s pattern '%s' holds a blank, which no connection name has; '%s' is the pattern "
             "without it",
             key, pattern, advice.buf);
      return true;
    }
    const bool bracketed = pattern[0] == '[' && ElementLength(pattern) == std::strlen(pattern) &&
                           std::strchr(pattern, ':') != nullptr;
    if (bracketed || std::strstr(pattern, "\\[") != nullptr) {
      for (const char* p = pattern; *p != '\0'; ++p) {
        if (*p != '[' && *p != ']' && *p != '\\') advice.Put(p, 1);
      }
      Report(PATTERN_LINT_ADDRESS_UNMATCHABLE,
             "%s pattern '%s' can never match: connection names carry an IPv6 address without "
             "brackets (and in a pattern '[...]' is one character of a set); '%s' matches the "
             "address",
             key, pattern, advice.buf);
      return true;
    }
    if (hostPort) {
      const char* colon = std::strchr(pattern, ':');
      const int host = static_cast<int>(colon - pattern);
      Report(PATTERN_LINT_ADDRESS_UNMATCHABLE,
             "%s pattern '%s' can never match: the queue manager gives %s channels the "
             "partner's address alone ('%.*s') and writes a %s's port in parentheses "
             "('%.*s(%s)')",
             key, pattern, types->allInbound, host, pattern, types->allAsDefined, host, pattern,
             colon + 1);
      return true;
    }
    return false;
  }

  // A network entry as the address list reads it: address '/' prefix length, or
  // nothing at all. One with address bits set after its prefix length is read as
  // the larger network that holds it: both that one and the network that starts at
  // the address written are named.
  void CheckNetwork(const char* entry, const char* key) {
    Network network{};
    const int code = ParseNetwork(entry, &network);
    if (code != NETWORK_VALID) {
      // A netmask in place of the prefix length ("10.1.2.0/255.255.255.0"): the
      // prefix length it stands for.
      const char* slash = std::strchr(entry, '/');
      NetAddress mask{};
      const int ones = code == NETWORK_BAD_PREFIX && ParseAddress(slash + 1, &mask) &&
                               mask.family == NET_FAMILY_IPV4
                           ? MaskLength(mask)
                           : -1;
      if (ones >= 0) {
        Report(PATTERN_LINT_NETWORK_MALFORMED,
               "%s network '%s' matches nothing: the part after '/' is a netmask, not a prefix "
               "length; '%.*s/%d' is the network it stands for",
               key, entry, static_cast<int>(slash - entry), entry, ones);
        return;
      }
      Report(PATTERN_LINT_NETWORK_MALFORMED, "%s network '%s' matches nothing: %s", key, entry,
             NetworkFaultText(code));
      return;
    }
    if (!network.hostBitsSet) return;
    char read[NET_NETWORK_TEXT_SIZE];
    FormatNetwork(read, network);
    NetAddress written{};
    ParseAddress(std::string_view(entry, std::strcspn(entry, "/")), &written);
    const int bits = static_cast<int>(AddressBytes(written)) * 8;
    // The shortest prefix length for a network starting at the address, rounded up to
    // whole octets (IPv4) or groups (IPv6), as networks are usually written.
    const int step = written.family == NET_FAMILY_IPV4 ? 8 : 16;
    int prefix = bits - TrailingZeroBits(written);
    prefix = (prefix + step - 1) / step * step;
    char from[NET_NETWORK_TEXT_SIZE];
    FormatNetwork(from, Network{written, prefix, false});
    char size[32], fromSize[32];
    AddressCount(bits - network.prefixLength, size);
    AddressCount(bits - prefix, fromSize);
    Report(PATTERN_LINT_NETWORK_HOST_BITS,
           "%s network '%s' has address bits set after its first %d: the exit reads it as the "
           "network %s, %s addresses; write '%s' if that is meant, or '%s' (%s address%s) for "
           "a network that starts at the address written",
           key, entry, network.prefixLength, read, size, read, from, fromSize,
           prefix == bits ? "" : "es");
  }

  // The number of leading one bits of an IPv4 netmask, or -1 when its ones are not
  // all in front.
  static int MaskLength(const NetAddress& mask) {
    const std::uint32_t m = (std::uint32_t{mask.bytes[0]} << 24) | (std::uint32_t{mask.bytes[1]} << 16) |
                            (std::uint32_t{mask.bytes[2]} << 8) | mask.bytes[3];
    int ones = 0;
    while (ones < 32 && (m & (0x80000000u >> ones)) != 0) ++ones;
    const std::uint32_t expected = ones == 0 ? 0 : 0xFFFFFFFFu << (32 - ones);
    return m == expected ? ones : -1;
  }

  // "4096", or "2^96" beyond what a sentence shows plainly.
  static void AddressCount(int hostBits, char (&out)[32]) {
    if (hostBits <= 32) {
      std::snprintf(out, sizeof out, "%llu", 1ull << hostBits);
    } else {
      std::snprintf(out, sizeof out, "2^%d", hostBits);
    }
  }

 private:
  static constexpr int kShownNetworks = 8;  // a range's networks named at most
  static constexpr int kFewNetworks = 4;    // a number's range named as networks up to

  void Report(PatternLintKind kind, const char* format, ...) __attribute__((format(printf, 3, 4))) {
    char text[PATTERN_LINT_TEXT_SIZE];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    sink_(ctx_, kind, text);
  }

  PatternLintSink sink_;
  void* ctx_;
};

}  // namespace

void LintPatternList(const char* list, const char* key, const AddressListTypes* types,
                     PatternLintSink sink, void* ctx) {
  PatternLinter(sink, ctx).Lint(list, key, types);
}

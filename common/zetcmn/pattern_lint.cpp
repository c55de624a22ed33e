// The pattern lint: what the list filter does with each entry of a ';'-separated
// list, walked with the filter's own tokeniser (NextListPattern), so that an entry
// the filter takes as too long is reported as the filter treats it.
#include "common/zetcmn/pattern_lint.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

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

class PatternLinter {
 public:
  PatternLinter(PatternLintSink sink, void* ctx) : sink_(sink), ctx_(ctx) {}

  // LintPatternList.
  void Lint(const char* list, const char* key, bool addresses, const char* portTypes) {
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
      CheckPattern(token, key, addresses, portTypes);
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

  void CheckPattern(const char* pattern, const char* key, bool addresses,
                    const char* portTypes) {
    // An address list reads an entry holding '/' as a network, never as a pattern.
    if (addresses && std::strchr(pattern, '/') != nullptr) {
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
    int colons = 0;           // literal ':' elements
    bool otherColon = false;  // another element that takes ':'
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
      Report(PATTERN_LINT_ADDRESS_UNMATCHABLE,
             "%s holds an empty pattern, which matches no connection name the queue manager "
             "gives",
             key);
      return;
    }
    if (UnmatchableAddress(pattern, key, colons == 1 && !otherColon)) return;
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
    if (port && portTypes[0] != '\0') {
      Report(PATTERN_LINT_ADDRESS_PORT,
             "%s pattern '%s' has a port, which only a cluster-sender's connection name carries: "
             "the queue manager gives receiver, server-connection and cluster-receiver channels "
             "the partner's address alone, so it matches none of those (%s Y)",
             key, pattern, portTypes);
    }
  }

  // The address patterns that no connection name can match, each with the pattern
  // meant: with a blank, in host:port form, in brackets or a comma list.
  bool UnmatchableAddress(const char* pattern, const char* key, bool hostPort) {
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
      Report(PATTERN_LINT_ADDRESS_UNMATCHABLE,
             "%s pattern '%s' holds a blank, which no connection name has; '%s' is the pattern "
             "without it",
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
      Report(PATTERN_LINT_ADDRESS_UNMATCHABLE,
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
      Report(PATTERN_LINT_ADDRESS_UNMATCHABLE,
             "%s pattern '%s' can never match: connection names carry an IPv6 address without "
             "brackets (and in a pattern '[...]' is one character of a set); '%s' matches the "
             "address",
             key, pattern, advice);
      return true;
    }
    if (hostPort) {
      const char* colon = std::strchr(pattern, ':');
      const int host = static_cast<int>(colon - pattern);
      Report(PATTERN_LINT_ADDRESS_UNMATCHABLE,
             "%s pattern '%s' can never match: the queue manager gives receiver, "
             "server-connection and cluster-receiver channels the partner's address alone "
             "('%.*s') and writes a cluster-sender's port in parentheses ('%.*s(%s)')",
             key, pattern, host, pattern, host, pattern, colon + 1);
      return true;
    }
    return false;
  }

  // A network entry as the address list reads it: address '/' prefix length, or
  // nothing at all.
  void CheckNetwork(const char* entry, const char* key) {
    Network network{};
    const int code = ParseNetwork(entry, &network);
    if (code != NETWORK_VALID) {
      Report(PATTERN_LINT_NETWORK_MALFORMED, "%s network '%s' matches nothing: %s", key, entry,
             NetworkFaultText(code));
      return;
    }
    if (!network.hostBitsSet) return;
    char meant[NET_NETWORK_TEXT_SIZE];
    FormatNetwork(meant, network);
    Report(PATTERN_LINT_NETWORK_HOST_BITS,
           "%s network '%s' has address bits set after its first %d: it stands for the network "
           "%s; write '%s' if that is meant, or a longer prefix length for a smaller network",
           key, entry, network.prefixLength, meant, meant);
  }

 private:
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

void LintPatternList(const char* list, const char* key, bool addresses, const char* portTypes,
                     PatternLintSink sink, void* ctx) {
  PatternLinter(sink, ctx).Lint(list, key, addresses, portTypes != nullptr ? portTypes : "");
}

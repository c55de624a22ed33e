// Generic addresses and channel profiles of channel authentication records (see
// chlauth_address.hpp).
#include "tools/chlauth_address.hpp"

#include <cstdio>
#include <cstring>

#include "common/zetcmn/pattern.hpp"

namespace chlauth {

namespace {

constexpr std::uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
constexpr std::size_t kProfileLength = 20;  // a channel name's characters

std::uint32_t PartMax(int family) { return family == NET_FAMILY_IPV4 ? 0xffu : 0xffffu; }

GenericPart Star(int family) { return {0, PartMax(family), true}; }

// 2: one value, 1: a range, 0: '*'.
int Rank(const GenericPart& p) {
  if (p.star) return 0;
  return p.lo == p.hi ? 2 : 1;
}

Translation Untranslated(std::string reason) {
  return {Outcome::kUntranslated, {}, std::move(reason)};
}
Translation NoAddress(std::string reason) { return {Outcome::kNoAddress, {}, std::move(reason)}; }
Translation Translated(const GenericAddress& g) { return {Outcome::kTranslated, g, ""}; }

// The parts of a generic address of family from the first prefix bits of bytes:
// whole parts fixed, the part the prefix ends in a range, the rest '*'.
GenericAddress FromPrefix(int family, const std::uint8_t* bytes, int prefix) {
  GenericAddress g;
  g.family = family;
  const int bitsPerPart = family == NET_FAMILY_IPV4 ? 8 : 16;
  g.count = family == NET_FAMILY_IPV4 ? 4 : 8;
  for (int i = 0; i < g.count; ++i) {
    const std::uint32_t value =
        family == NET_FAMILY_IPV4 ? bytes[i] : (std::uint32_t{bytes[2 * i]} << 8) | bytes[2 * i + 1];
    const int keep = prefix - bitsPerPart * i;
    if (keep >= bitsPerPart) {
      g.parts[i] = {value, value, false};
    } else if (keep <= 0) {
      g.parts[i] = Star(family);
    } else {
      const std::uint32_t hostMask = (1u << (bitsPerPart - keep)) - 1;
      g.parts[i] = {value & ~hostMask & PartMax(family), (value & ~hostMask) | hostMask, false};
    }
  }
  // An IPv4 network of prefix 0 is every IPv4 address, not every address: its first
  // part is written as the range of all values, so that it stays IPv4.
  if (family == NET_FAMILY_IPV4 && prefix == 0) g.parts[0] = {0, 0xff, false};
  return g;
}

// The runs of '*' parts of g, as (first, length).
std::vector<std::pair<int, int>> StarRuns(const GenericAddress& g) {
  std::vector<std::pair<int, int>> runs;
  for (int i = 0; i < g.count; ++i) {
    if (!g.parts[i].star) continue;
    if (!runs.empty() && runs.back().first + runs.back().second == i) {
      ++runs.back().second;
    } else {
      runs.push_back({i, 1});
    }
  }
  return runs;
}

// A generic address can be written when its '*' parts are one run (written as one
// '*', which then stands for as many parts as are missing) or runs of one part each.
bool Writable(const GenericAddress& g) {
  const auto runs = StarRuns(g);
  if (runs.size() <= 1) return true;
  for (const auto& r : runs) {
    if (r.second != 1) return false;
  }
  return true;
}

bool IsDecimal(char c) { return c >= '0' && c <= '9'; }
bool IsAddressCharacter(char c) {
  return IsDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.' || c == ':';
}
bool IsChannelCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDecimal(c) || c == '.' ||
         c == '/' || c == '_' || c == '%';
}

// A pattern character: its byte and whether it is a wildcard (unescaped '*', '?',
// '#', '@' or '[').
struct PatternChar {
  char c;
  bool wild;
};

// The pattern as characters, escapes resolved. False for a malformed pattern, which
// the matcher lets match nothing.
bool Characters(std::string_view pattern, std::vector<PatternChar>* out) {
  const std::string text(pattern);
  int code = 0;
  if (IsValidPattern(text.c_str(), &code) == 0) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      out->push_back({pattern[++i], false});
      continue;
    }
    if (c == '[') {
      // A set is one wildcard, up to its ']' (an escaped ']' does not close it; the
      // check above has seen that it is closed).
      for (++i; i < pattern.size() && pattern[i] != ']'; ++i) {
        if (pattern[i] == '\\') ++i;
      }
    }
    out->push_back({c, c == '*' || c == '?' || c == '#' || c == '@' || c == '['});
  }
  return true;
}

// The reason a wildcard other than '*' has no equivalent.
std::string NoEquivalent(char wild, const char* where) {
  switch (wild) {
    case '?': return std::string("'?' (any one character) has no equivalent in ") + where;
    case '#': return std::string("'#' (one digit) has no equivalent in ") + where;
    case '@': return std::string("'@' (one letter) has no equivalent in ") + where;
    default: return std::string("a set [...] has no equivalent in ") + where;
  }
}

const char kInAddress[] = "a generic address";

// An IPv4 pattern of parts separated by '.', each a decimal or '*' alone.
Translation TranslateIpv4Pattern(const std::vector<PatternChar>& chars, std::string_view entry) {
  std::vector<std::vector<PatternChar>> parts(1);
  for (const PatternChar& pc : chars) {
    if (!pc.wild && pc.c == '.') {
      parts.emplace_back();
    } else {
      parts.back().push_back(pc);
    }
  }
  GenericAddress g;
  g.family = NET_FAMILY_IPV4;
  std::vector<GenericPart> seen;
  int fixed = 0;
  int stars = 0;
  for (const auto& part : parts) {
    bool star = false;
    for (const PatternChar& pc : part) star |= pc.wild;
    if (star) {
      if (part.size() != 1) {
        return Untranslated("'*' inside a part ('" + std::string(entry) +
                            "') has no equivalent in a generic address, where '*' stands for "
                            "whole parts");
      }
      seen.push_back(Star(NET_FAMILY_IPV4));
      ++stars;
      continue;
    }
    std::string digits;
    for (const PatternChar& pc : part) digits += pc.c;
    bool decimal = !digits.empty() && digits.size() <= 3 && (digits.size() == 1 || digits[0] != '0');
    for (char c : digits) decimal &= IsDecimal(c);
    if (!decimal || std::stoul(digits) > 255) {
      return NoAddress("'" + digits + "' is no part of an IPv4 address as the queue manager writes it");
    }
    const std::uint32_t v = static_cast<std::uint32_t>(std::stoul(digits));
    seen.push_back({v, v, false});
    ++fixed;
  }
  if (stars == 0 && fixed != 4) return NoAddress("an IPv4 address has four parts");
  if (fixed + stars > 4) return NoAddress("an IPv4 address has four parts");
  if (stars > 1 && stars != 4 - fixed) {
    return Untranslated("its '*' parts do not each stand for a fixed number of parts, which a "
                        "generic address needs");
  }
  // Each '*' stands for the parts that are missing: one run of them, or one part each.
  for (const GenericPart& p : seen) {
    const int n = p.star && stars == 1 ? 4 - fixed : 1;
    for (int k = 0; k < n; ++k) g.parts[g.count++] = p;
  }
  if (!Writable(g)) {
    return Untranslated("its '*' parts cannot be written as one generic address (a '*' next to "
                        "another one stands for no fixed number of parts)");
  }
  return Translated(g);
}

void AppendValue(std::string* out, std::uint32_t v, int family) {
  char buf[16];
  if (family == NET_FAMILY_IPV4) {
    std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(v));
  } else {
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(v));
  }
  *out += buf;
}

void AppendPart(std::string* out, const GenericPart& p, int family) {
  AppendValue(out, p.lo, family);
  if (p.hi != p.lo) {
    *out += '-';
    AppendValue(out, p.hi, family);
  }
}

// Glob intersection: some text matches both a[i..] and b[j..] ('*' the only
// wildcard). memo: 0 unknown, 1 no, 2 yes.
bool Overlap(std::string_view a, std::string_view b, std::size_t i, std::size_t j,
             std::vector<char>& memo) {
  char& m = memo[i * (b.size() + 1) + j];
  if (m != 0) return m == 2;
  bool r = false;
  if (i == a.size() && j == b.size()) {
    r = true;
  } else if (i < a.size() && a[i] == '*') {
    // The star matches nothing more, or eats one character that b offers.
    r = Overlap(a, b, i + 1, j, memo) || (j < b.size() && Overlap(a, b, i, j + 1, memo));
  } else if (j < b.size() && b[j] == '*') {
    r = Overlap(a, b, i, j + 1, memo) || (i < a.size() && Overlap(a, b, i + 1, j, memo));
  } else if (i < a.size() && j < b.size()) {
    r = a[i] == b[j] && Overlap(a, b, i + 1, j + 1, memo);
  }
  m = r ? 2 : 1;
  return r;
}

}  // namespace

std::string GenericText(const GenericAddress& g) {
  if (g.family == NET_FAMILY_NONE) return "*";
  const char sep = g.family == NET_FAMILY_IPV4 ? '.' : ':';
  const auto runs = StarRuns(g);
  std::string out;
  for (int i = 0; i < g.count; ++i) {
    if (i > 0) out += sep;
    if (g.parts[i].star) {
      out += '*';
      // One run stands as one '*' for all its parts.
      if (runs.size() == 1) i = runs[0].first + runs[0].second - 1;
      continue;
    }
    AppendPart(&out, g.parts[i], g.family);
  }
  return out;
}

bool GenericMatches(const GenericAddress& g, const NetAddress& address) {
  if (g.family == NET_FAMILY_NONE) return address.family != NET_FAMILY_NONE;
  std::uint32_t values[8];
  int family = address.family;
  if (family == NET_FAMILY_IPV6 && std::memcmp(address.bytes, kMappedPrefix, 12) == 0) {
    family = NET_FAMILY_IPV4;
    for (int i = 0; i < 4; ++i) values[i] = address.bytes[12 + i];
  } else if (family == NET_FAMILY_IPV4) {
    for (int i = 0; i < 4; ++i) values[i] = address.bytes[i];
  } else {
    for (int i = 0; i < 8; ++i) {
      values[i] = (std::uint32_t{address.bytes[2 * i]} << 8) | address.bytes[2 * i + 1];
    }
  }
  if (family != g.family) return false;
  for (int i = 0; i < g.count; ++i) {
    if (values[i] < g.parts[i].lo || values[i] > g.parts[i].hi) return false;
  }
  return true;
}

bool GenericContains(const GenericAddress& outer, const GenericAddress& inner) {
  if (outer.family == NET_FAMILY_NONE) return true;
  if (outer.family != inner.family) return false;
  for (int i = 0; i < outer.count; ++i) {
    if (inner.parts[i].lo < outer.parts[i].lo || inner.parts[i].hi > outer.parts[i].hi) {
      return false;
    }
  }
  return true;
}

bool GenericIntersects(const GenericAddress& a, const GenericAddress& b) {
  if (a.family == NET_FAMILY_NONE || b.family == NET_FAMILY_NONE) return true;
  if (a.family != b.family) return false;
  for (int i = 0; i < a.count; ++i) {
    if (a.parts[i].hi < b.parts[i].lo || b.parts[i].hi < a.parts[i].lo) return false;
  }
  return true;
}

bool GenericMoreSpecific(const GenericAddress& b, const GenericAddress& a) {
  if (b.family == NET_FAMILY_NONE) return false;
  if (a.family == NET_FAMILY_NONE) return true;
  if (a.family != b.family) return false;
  bool stricter = false;
  for (int i = 0; i < a.count; ++i) {
    const GenericPart& pa = a.parts[i];
    const GenericPart& pb = b.parts[i];
    if (Rank(pb) > Rank(pa)) {
      stricter = true;
      continue;
    }
    if (Rank(pb) < Rank(pa) || pb.lo != pa.lo || pb.hi != pa.hi) return false;
  }
  return stricter;
}

std::vector<NetAddress> GenericSamples(const GenericAddress& g) {
  std::vector<NetAddress> out;
  if (g.family == NET_FAMILY_NONE) {
    for (const char* text : {"192.0.2.1", "198.51.100.7", "203.0.113.9", "2001:db8:ffff::1"}) {
      NetAddress a{};
      ParseAddress(text, &a);
      out.push_back(a);
    }
    return out;
  }
  const bool v4 = g.family == NET_FAMILY_IPV4;
  const std::uint32_t starValue[3] = {1, v4 ? 254u : 0xfffeu, v4 ? 100u : 0x100u};
  for (int which = 0; which < 3; ++which) {
    NetAddress a{};
    a.family = g.family;
    for (int i = 0; i < g.count; ++i) {
      const GenericPart& p = g.parts[i];
      std::uint32_t v = which == 0 ? p.lo : which == 1 ? p.hi : p.lo + (p.hi - p.lo) / 2;
      if (p.star) v = starValue[which];
      if (v4) {
        a.bytes[i] = static_cast<std::uint8_t>(v);
      } else {
        a.bytes[2 * i] = static_cast<std::uint8_t>(v >> 8);
        a.bytes[2 * i + 1] = static_cast<std::uint8_t>(v & 0xff);
      }
    }
    out.push_back(a);
  }
  return out;
}

Translation TranslateNetwork(const Network& network) {
  const NetAddress& base = network.base;
  const int p = network.prefixLength;
  if (base.family == NET_FAMILY_IPV4) return Translated(FromPrefix(NET_FAMILY_IPV4, base.bytes, p));
  if (p == 0) return Translated(GenericAddress{});
  if (p >= 96 && std::memcmp(base.bytes, kMappedPrefix, 12) == 0) {
    return Translated(FromPrefix(NET_FAMILY_IPV4, base.bytes + 12, p - 96));
  }
  // A wider network that holds ::ffff:0:0/96 accepts IPv4 addresses as well (the
  // exit tests an IPv4 address as its mapped form), which an IPv6 generic address
  // does not.
  Network mapped{};
  mapped.base.family = NET_FAMILY_IPV6;
  std::memcpy(mapped.base.bytes, kMappedPrefix, 12);
  if (p < 96 && AddressInNetwork(mapped.base, network)) {
    return Untranslated("it holds the IPv4-mapped addresses (::ffff:0:0/96), so it accepts IPv4 "
                        "addresses too, which no IPv6 generic address does: write the IPv4 and "
                        "the IPv6 networks it is meant to hold");
  }
  return Translated(FromPrefix(NET_FAMILY_IPV6, base.bytes, p));
}

Translation TranslateEntry(std::string_view entry) {
  if (entry == PATTERN_MATCH_EVERYTHING) return Translated(GenericAddress{});
  if (entry.find('/') != std::string_view::npos) {
    Network network{};
    const int code = ParseNetwork(entry, &network);
    if (code != NETWORK_VALID) {
      return NoAddress(std::string("it is a network that does not parse (") +
                       NetworkFaultText(code) + "), which accepts nothing");
    }
    return TranslateNetwork(network);
  }
  if (entry.empty()) return NoAddress("the empty pattern matches only an empty connection name");
  std::vector<PatternChar> chars;
  if (!Characters(entry, &chars)) return NoAddress("it is a malformed pattern, which matches nothing");
  for (const PatternChar& pc : chars) {
    if (!pc.wild && !IsAddressCharacter(pc.c)) {
      return NoAddress(std::string("it holds '") + pc.c +
                       "', which the address of a partner never does");
    }
  }
  for (const PatternChar& pc : chars) {
    if (pc.wild && pc.c != '*') return Untranslated(NoEquivalent(pc.c, kInAddress));
  }
  for (const PatternChar& pc : chars) {
    if (!pc.wild && pc.c == ':') {
      return Untranslated("an IPv6 pattern is matched against the address as text, which depends "
                          "on how it is written (zeros, case); a generic address does not: write "
                          "it as a network (2001:db8::/32, or /128 for one address)");
    }
  }
  return TranslateIpv4Pattern(chars, entry);
}

Translation TranslateProfile(std::string_view pattern, std::string* profile) {
  profile->clear();
  std::vector<PatternChar> chars;
  if (!Characters(pattern, &chars)) return NoAddress("it is a malformed pattern, which matches nothing");
  // Every literal character is in each name the pattern matches.
  std::size_t literals = 0;
  for (const PatternChar& pc : chars) {
    if (pc.wild) continue;
    if (!IsChannelCharacter(pc.c)) {
      return NoAddress(std::string("it holds '") + pc.c + "', which no channel name does");
    }
    ++literals;
  }
  if (literals > kProfileLength) {
    return NoAddress("it needs more than 20 characters, more than a channel name has");
  }
  for (const PatternChar& pc : chars) {
    if (pc.wild && pc.c != '*') return Untranslated(NoEquivalent(pc.c, "a channel profile"));
    // A run of '*' is one '*'.
    if (pc.wild && !profile->empty() && profile->back() == '*') continue;
    *profile += pc.c;
  }
  if (profile->size() > kProfileLength) {
    return Untranslated("as a profile it is longer than 20 characters, which a channel profile "
                        "cannot be");
  }
  if (profile->empty()) return NoAddress("the empty pattern matches no channel name");
  return {Outcome::kTranslated, {}, ""};
}

bool ProfilesOverlap(std::string_view a, std::string_view b) {
  std::vector<char> memo((a.size() + 1) * (b.size() + 1), 0);
  return Overlap(a, b, 0, 0, memo);
}

std::string SampleChannel(std::string_view profile) {
  std::string out;
  for (char c : profile) {
    if (c == '*') {
      out += 'X';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace chlauth

// Channel authentication records from the exit's policy: the generic address of
// every network and pattern, each checked by a matcher of its own written here from
// the rules for generic IP addresses against addresses inside and outside what the
// entry accepts; the channel profiles; and talvek-check --chlauth end to end, the
// commands for examples/policy/ against a golden file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "common/zetcmn/network.hpp"
#include "common/zetcmn/pattern.hpp"
#include "exit/paths.hpp"
#include "tests/support.hpp"
#include "tools/chlauth_address.hpp"

namespace {

using chlauth::Outcome;
using testing_support::ParseJson;
using testing_support::ReadFile;
using testing_support::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

// ---- an address as numbers --------------------------------------------------------

// family 4: v[0..4) octets; family 6: v[0..8) groups.
struct Addr {
  // FromNet and the literals below value-initialise the array, so an IPv4 address leaves v[4..8)
  // zero.
  int family;
  std::uint32_t v[8];
};

Addr FromNet(const NetAddress& a) {
  Addr out{a.family, {}};
  if (a.family == NET_FAMILY_IPV4) {
    for (int i = 0; i < 4; ++i) out.v[i] = a.bytes[i];
  } else {
    // The bytes are in network order, so the even byte is the high half of a group: 0x20, 0x01
    // become 0x2001.
    for (int i = 0; i < 8; ++i) out.v[i] = (std::uint32_t{a.bytes[2 * i]} << 8) | a.bytes[2 * i + 1];
  }
  return out;
}

NetAddress ToNet(const Addr& a) {
  NetAddress out{};
  out.family = a.family;
  if (a.family == NET_FAMILY_IPV4) {
    for (int i = 0; i < 4; ++i) out.bytes[i] = static_cast<std::uint8_t>(a.v[i]);
  } else {
    for (int i = 0; i < 8; ++i) {
      // The cast keeps only the low 8 bits, which is what splits a group: 0x2001 gives 0x20 here
      // and 0x01 in the next line.
      out.bytes[2 * i] = static_cast<std::uint8_t>(a.v[i] >> 8);
      out.bytes[2 * i + 1] = static_cast<std::uint8_t>(a.v[i]);
    }
  }
  return out;
}

std::string Text(const Addr& a) {
  char out[NET_ADDRESS_TEXT_SIZE];
  FormatAddress(out, ToNet(a));
  return out;
}

// Bit i (from the top) of the address.
int Bit(const Addr& a, int i) {
  // Bits are counted from the top across the parts. Bit 19 of an IPv4 address falls in part 19 / 8
  // = 2 and is shifted by 7 - 3 = 4, so it has the value 16 in the third octet, which is why a /20
  // leaves a range of 16 values there.
  const int width = a.family == NET_FAMILY_IPV4 ? 8 : 16;
  return (a.v[i / width] >> (width - 1 - i % width)) & 1;
}
void FlipBit(Addr* a, int i) {
  const int width = a->family == NET_FAMILY_IPV4 ? 8 : 16;
  // The mask stays within the part's width, so an octet stays below 256 and a group below 65536,
  // as the casts in ToNet need.
  a->v[i / width] ^= 1u << (width - 1 - i % width);
}

// ---- generic addresses, read and matched from their rules ----------------------------
// A single address; '*' for one or more whole parts, set off by the part separator;
// n-m within a part; no '*' next to a trailing '*'; no "::" with a trailing '*'; an
// IPv4-mapped IPv6 address is matched as the IPv4 address.

struct Token {
  // With star set, lo and hi stay 0 and MatchTokens does not read them; otherwise the token takes
  // one part with a value from lo to hi, both included.
  bool star;
  std::uint32_t lo, hi;
};

bool ParseNumber(const std::string& s, int base, std::uint32_t max, std::uint32_t* out) {
  // The length limit bounds v at 999 or 0xffff before any arithmetic, so it cannot overflow.
  // Refusing an empty string also refuses an empty part, as in "10..1", and a missing end of a
  // range, as in "5-".
  if (s.empty() || s.size() > (base == 10 ? 3u : 4u)) return false;
  std::uint32_t v = 0;
  for (char c : s) {
    // A digit that the base lacks leaves d at -1, so a hex letter in an IPv4 part is refused, as
    // is a second '-' in a range.
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) return false;
    v = v * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
  }
  // Only decimal parts can fail here, for example 300 against 255; four hex digits end at 0xffff,
  // the limit for a group.
  if (v > max) return false;
  *out = v;
  return true;
}

// The tokens of a generic address of family, or false when the rules refuse it.
bool ReadGeneric(const std::string& g, int family, std::vector<Token>* tokens) {
  // Appends to *tokens without clearing it, so the caller passes an empty vector. On a refusal the
  // tokens read up to that point remain in it.
  const char sep = family == NET_FAMILY_IPV4 ? '.' : ':';
  const int base = family == NET_FAMILY_IPV4 ? 10 : 16;
  const std::uint32_t max = family == NET_FAMILY_IPV4 ? 255 : 0xffff;
  if (g.find("::") != std::string::npos) return false;  // never written by the tool
  std::size_t at = 0;
  // Runs once per part and leaves after the part that no separator follows. A trailing separator,
  // as in "10.1.", therefore yields one more, empty part, which ParseNumber refuses.
  for (;;) {
    const std::size_t end = g.find(sep, at);
    const std::string part = g.substr(at, end == std::string::npos ? std::string::npos : end - at);
    Token t{false, 0, 0};
    if (part == "*") {
      t.star = true;
    } else {
      // Splits at the first dash: "16-31" gives lo 16 and hi 31. In "1-2-3" the second half is
      // "2-3", which is no number, so the part is refused, and so is a range that runs backwards.
      const std::size_t dash = part.find('-');
      if (dash == std::string::npos) {
        if (!ParseNumber(part, base, max, &t.lo)) return false;
        // A plain number is a range of one value, so MatchTokens needs no separate case for it.
        t.hi = t.lo;
      } else if (!ParseNumber(part.substr(0, dash), base, max, &t.lo) ||
                 !ParseNumber(part.substr(dash + 1), base, max, &t.hi) || t.lo > t.hi) {
        return false;
      }
    }
    tokens->push_back(t);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  const std::size_t n = tokens->size();
  // Only the last two tokens matter to this rule: "1.*.*" is refused, while adjacent stars earlier
  // in the address pass. A lone "*" has no neighbour and passes too.
  if (n >= 2 && (*tokens)[n - 1].star && (*tokens)[n - 2].star) return false;
  return true;
}

bool MatchTokens(const std::vector<Token>& t, std::size_t i, const std::uint32_t* v, int left) {
  if (i == t.size()) return left == 0;
  if (t[i].star) {
    // Starting at 1 makes a star stand for at least one part; with no part left the loop does not
    // run and the match fails.
    for (int take = 1; take <= left; ++take) {
      if (MatchTokens(t, i + 1, v + take, left - take)) return true;
    }
    return false;
  }
  // left is tested first, so v is not read past the last part: for an IPv6 address the next
  // element would lie beyond the array.
  return left > 0 && *v >= t[i].lo && *v <= t[i].hi && MatchTokens(t, i + 1, v + 1, left - 1);
}

// The generic address g, as the queue manager reads it, matched against a.
bool GenericMatch(const std::string& g, Addr a) {
  if (a.family == NET_FAMILY_IPV6 && a.v[0] == 0 && a.v[1] == 0 && a.v[2] == 0 && a.v[3] == 0 &&
      a.v[4] == 0 && a.v[5] == 0xffff) {
    a = Addr{NET_FAMILY_IPV4, {a.v[6] >> 8, a.v[6] & 0xff, a.v[7] >> 8, a.v[7] & 0xff}};
  }
  // A lone star has no separator to tell its family, and the line below would take it for IPv4. It
  // matches addresses of both families, so it is answered first.
  if (g == "*") return true;
  const int family = g.find(':') != std::string::npos ? NET_FAMILY_IPV6 : NET_FAMILY_IPV4;
  std::vector<Token> tokens;
  // An EXPECT, since an ASSERT can only be used in a function returning void. Text that breaks the
  // rules thus fails the test even where the match result happens to agree.
  EXPECT_TRUE(ReadGeneric(g, family, &tokens)) << "not a generic address: " << g;
  // Compared after the folding above, so a mapped address can match an IPv4 generic address but
  // not an IPv6 one.
  if (family != a.family) return false;
  return MatchTokens(tokens, 0, a.v, family == NET_FAMILY_IPV4 ? 4 : 8);
}

// Addresses around a network: its first and last, random ones inside, and for each
// bit of the prefix the base with that bit flipped (outside), each also with random
// host bits.
std::vector<Addr> Around(const Addr& base, int prefix, std::mt19937& rng) {
  // Returns 7 + 3 * prefix addresses: 67 for a /20, and only the 7 inside for a /0, which has no
  // prefix bit to flip.
  const int bits = base.family == NET_FAMILY_IPV4 ? 32 : 128;
  std::vector<Addr> out;
  // Takes a copy and sets the bits from prefix on: all 0 for mode 0, all 1 for mode 1, random
  // otherwise. The prefix bits are left alone, so a flipped one stays flipped. With a full-length
  // prefix there are no host bits and the copy comes back unchanged.
  auto withHost = [&](Addr a, int mode) {
    for (int i = prefix; i < bits; ++i) {
      const int want = mode == 0 ? 0 : mode == 1 ? 1 : static_cast<int>(rng() & 1);
      if (Bit(a, i) != want) FlipBit(&a, i);
    }
    return a;
  };
  for (int mode = 0; mode < 3; ++mode) out.push_back(withHost(base, mode));
  for (int i = 0; i < 4; ++i) out.push_back(withHost(base, 2));
  for (int i = 0; i < prefix; ++i) {
    Addr outside = base;
    FlipBit(&outside, i);
    out.push_back(withHost(outside, 0));
    out.push_back(withHost(outside, 1));
    out.push_back(withHost(outside, 2));
  }
  return out;
}

bool InNetwork(const Addr& a, const Addr& base, int prefix) {
  // The family check comes first because part widths differ between families, and because with
  // prefix 0 the loop compares nothing and accepts the whole family.
  if (a.family != base.family) return false;
  for (int i = 0; i < prefix; ++i) {
    if (Bit(a, i) != Bit(base, i)) return false;
  }
  return true;
}

Addr Parse(const char* text) {
  NetAddress a{};
  EXPECT_TRUE(ParseAddress(text, &a)) << text;
  return FromNet(a);
}

// ---- networks ---------------------------------------------------------------------

TEST(ChlauthNetworkTest, EveryIpv4PrefixIsItsOneGenericAddress) {
  // A fixed seed makes each run draw the same addresses, so a failure can be repeated.
  std::mt19937 rng(29);
  for (const char* base : {"172.16.93.77", "10.255.1.254", "192.168.64.0"}) {
    for (int prefix = 0; prefix <= 32; ++prefix) {
      Network n{};
      const std::string entry = std::string(base) + "/" + std::to_string(prefix);
      ASSERT_EQ(ParseNetwork(entry, &n), NETWORK_VALID);
      const chlauth::Translation t = chlauth::TranslateEntry(entry);
      ASSERT_EQ(t.outcome, Outcome::kTranslated) << entry;
      const std::string g = chlauth::GenericText(t.generic);
      // Host bits in the base do no harm: Around overwrites them and InNetwork compares only the
      // prefix bits.
      const Addr b = FromNet(n.base);
      // The comparison is for equality, so the test fails both when the generic address lets in
      // too much and when it leaves something out.
      for (const Addr& a : Around(b, prefix, rng)) {
        EXPECT_EQ(GenericMatch(g, a), InNetwork(a, b, prefix)) << entry << " as " << g << ": " << Text(a);
        // The same host as an IPv4-mapped address.
        const Addr mapped{NET_FAMILY_IPV6, {0, 0, 0, 0, 0, 0xffff, (a.v[0] << 8) | a.v[1], (a.v[2] << 8) | a.v[3]}};
        // The expected answer comes from the plain IPv4 address a; InNetwork given the mapped one
        // would say no, because its family differs from the network's.
        EXPECT_EQ(GenericMatch(g, mapped), InNetwork(a, b, prefix)) << entry << " as " << g;
      }
      // No IPv6 address lies in an IPv4 network, not even for /0.
      EXPECT_FALSE(GenericMatch(g, Parse("2001:db8::1"))) << entry << " as " << g;
    }
  }
}

// Takes prefixes on and between the 16-bit group boundaries. Prefix 0 is left out because ::/0
// holds the mapped range and still translates, to "*", unlike the other networks that hold it; the
// table in the next test covers it.
TEST(ChlauthNetworkTest, Ipv6PrefixesAreTheirOneGenericAddress) {
  std::mt19937 rng(52);
  for (const char* base : {"2001:db8:40:f00d:1:2:3:4", "fd12:3456:789a:1::9", "::5:6"}) {
    for (int prefix : {1, 2, 3, 7, 12, 16, 20, 32, 44, 48, 52, 56, 60, 64, 72, 80, 95, 100, 112,
                       120, 126, 127, 128}) {
      const std::string entry = std::string(base) + "/" + std::to_string(prefix);
      Network n{};
      ASSERT_EQ(ParseNetwork(entry, &n), NETWORK_VALID);
      const chlauth::Translation t = chlauth::TranslateEntry(entry);
      // A network that holds the IPv4-mapped range accepts IPv4 addresses too.
      NetAddress mapped{};
      ParseAddress("::ffff:0.0.0.0", &mapped);
      // Which networks hold the mapped range depends on the base. For "::5:6" they are the
      // prefixes up to 80, since bits 80 to 95 are zero there and one in the mapped range, so /95
      // already excludes it. For the 2001: base they are only /1 and /2, and for fd12: there are
      // none.
      if (AddressInNetwork(mapped, n)) {
        EXPECT_EQ(t.outcome, Outcome::kUntranslated) << entry;
        continue;
      }
      ASSERT_EQ(t.outcome, Outcome::kTranslated) << entry;
      const std::string g = chlauth::GenericText(t.generic);
      const Addr b = FromNet(n.base);
      for (const Addr& a : Around(b, prefix, rng)) {
        EXPECT_EQ(GenericMatch(g, a), InNetwork(a, b, prefix)) << entry << " as " << g << ": " << Text(a);
      }
      // An IPv6 generic address has to refuse plain IPv4 addresses, which is what sets these
      // networks apart from the untranslated ones above.
      EXPECT_FALSE(GenericMatch(g, Parse("10.1.2.3"))) << entry << " as " << g;
    }
  }
}

TEST(ChlauthNetworkTest, WrittenAsTheRulesWriteThem) {
  const struct {
    const char* network;
    const char* generic;
  } kCases[] = {
      {"10.20.0.0/16", "10.20.*"},
      {"192.168.64.0/20", "192.168.64-79.*"},
      {"10.1.2.16/28", "10.1.2.16-31"},
      {"10.1.2.3/32", "10.1.2.3"},
      {"16.0.0.0/4", "16-31.*"},
      {"10.0.0.0/8", "10.*"},
      {"10.16.0.0/12", "10.16-31.*"},
      {"0.0.0.0/0", "0-255.*"},
      {"2001:db8:40::/48", "2001:DB8:40:*"},
      {"2001:db8:40::/52", "2001:DB8:40:0-FFF:*"},
      {"2001:db8::/32", "2001:DB8:*"},
      {"2001:db8::1/128", "2001:DB8:0:0:0:0:0:1"},
      {"2000::/3", "2000-3FFF:*"},
      {"::/0", "*"},
      {"::ffff:10.1.0.0/112", "10.1.*"},
      {"::ffff:0.0.0.0/96", "0-255.*"},
  };
  for (const auto& c : kCases) {
    const chlauth::Translation t = chlauth::TranslateEntry(c.network);
    ASSERT_EQ(t.outcome, Outcome::kTranslated) << c.network;
    EXPECT_EQ(chlauth::GenericText(t.generic), c.generic) << c.network;
  }
  // Wider than the IPv4-mapped range, a network accepts IPv4 addresses as well.
  for (const char* wide : {"::/64", "::/8", "::fffe:0:0/94"}) {
    // ::fffe:0:0/94 leaves the last two bits of the sixth group free, so it runs from fffc to ffff
    // and takes in the mapped range along with IPv6 addresses beside it. One generic address
    // cannot cover both families short of "*".
    EXPECT_EQ(chlauth::TranslateEntry(wide).outcome, Outcome::kUntranslated) << wide;
  }
  // A prefix longer than the address is a malformed entry, so the outcome is kNoAddress and not
  // kUntranslated.
  EXPECT_EQ(chlauth::TranslateEntry("10.1.0.0/33").outcome, Outcome::kNoAddress);
}

// ---- patterns ------------------------------------------------------------------------

TEST(ChlauthPatternTest, PatternsBecomeTheirGenericAddressOrAreNamed) {
  const struct {
    const char* pattern;
    Outcome outcome;
    const char* generic;  // kTranslated: the text; else a word of the reason
  } kCases[] = {
      {"10.1.*", Outcome::kTranslated, "10.1.*"},
      {"*", Outcome::kTranslated, "*"},
      {"10.1.2.3", Outcome::kTranslated, "10.1.2.3"},
      {"*.5", Outcome::kTranslated, "*.5"},
      {"10.*.5", Outcome::kTranslated, "10.*.5"},
      {"1.*.*.2", Outcome::kTranslated, "1.*.2"},
      {"1.*.2.*", Outcome::kTranslated, "1.*.2.*"},
      {"10.1.2.\\3", Outcome::kTranslated, "10.1.2.3"},
      {"10.1*", Outcome::kUntranslated, "inside a part"},
      {"10.1.2.?", Outcome::kUntranslated, "'?'"},
      {"10.1.2.#", Outcome::kUntranslated, "'#'"},
      {"10.1.@.1", Outcome::kUntranslated, "'@'"},
      {"10.1.[0-4].*", Outcome::kUntranslated, "set"},
      {"*.*", Outcome::kUntranslated, "fixed number"},
      {"*.*.1.*", Outcome::kUntranslated, "fixed number"},
      {"2001:db8:*", Outcome::kUntranslated, "network"},
      {"::ffff:10.1.*", Outcome::kUntranslated, "network"},
      {"host.example.com", Outcome::kNoAddress, "'h'"},
      {"face.bad.*", Outcome::kNoAddress, "IPv4"},
      {"10.1.2.300", Outcome::kNoAddress, "300"},
      {"10.1.02.3", Outcome::kNoAddress, "02"},
      {"10.1.2", Outcome::kNoAddress, "four parts"},
      {"1.2.3.4.*", Outcome::kNoAddress, "four parts"},
      {"10.1.2.3(1414)", Outcome::kNoAddress, "'('"},
      {"10.1.\\*", Outcome::kNoAddress, "'*'"},
      {"", Outcome::kNoAddress, "empty"},
      {"[]", Outcome::kNoAddress, "malformed"},
  };
  for (const auto& c : kCases) {
    const chlauth::Translation t = chlauth::TranslateEntry(c.pattern);
    // Stops at a wrong outcome, because the outcome decides whether the last column is compared
    // with the generic text or with the reason.
    ASSERT_EQ(t.outcome, c.outcome) << c.pattern << ": " << t.reason;
    if (c.outcome == Outcome::kTranslated) {
      EXPECT_EQ(chlauth::GenericText(t.generic), c.generic) << c.pattern;
    } else {
      EXPECT_THAT(t.reason, HasSubstr(c.generic)) << c.pattern;
    }
  }
}

// A translated pattern accepts, as the exit's own matcher takes the address's text,
// exactly the addresses its generic address matches.
TEST(ChlauthPatternTest, TranslatedPatternsAcceptWhatTheirGenericAddressMatches) {
  std::mt19937 rng(7);
  std::vector<Addr> sample;
  for (const char* a : {"10.1.0.0", "10.1.2.3", "10.1.255.5", "10.10.1.5", "10.2.1.5",
                        "110.1.2.5", "1.1.2.2", "1.2.3.2", "1.9.2.9", "2.1.1.2", "0.0.0.0",
                        "255.255.255.255", "10.1.2.30", "2001:db8::5"}) {
    sample.push_back(Parse(a));
  }
  for (int i = 0; i < 200; ++i) {
    // Octets biased towards the patterns' own numbers.
    auto octet = [&rng](std::uint32_t often) {
      return rng() % 3 == 0 ? often : static_cast<std::uint32_t>(rng() % 256);
    };
    // Elements of a braced list are evaluated left to right, so the generator is used in a fixed
    // order and the sample is the same on each run.
    sample.push_back(Addr{NET_FAMILY_IPV4, {octet(10), octet(1), octet(2), octet(5)}});
  }
  for (const char* pattern : {"10.1.*", "*", "10.1.2.3", "*.5", "10.*.5", "1.*.*.2", "1.*.2.*"}) {
    const chlauth::Translation t = chlauth::TranslateEntry(pattern);
    ASSERT_EQ(t.outcome, Outcome::kTranslated);
    const std::string g = chlauth::GenericText(t.generic);
    for (const Addr& a : sample) {
      // The two sides work on different forms: GenericMatch on the numeric parts, Match on the
      // characters of the address's text.
      EXPECT_EQ(GenericMatch(g, a), Match(pattern, Text(a).c_str()) == 1)
          << pattern << " as " << g << ": " << Text(a);
    }
  }
}

// ---- precedence -----------------------------------------------------------------------

TEST(ChlauthPrecedenceTest, MoreSpecificOnlyWhereEveryPartSaysSo) {
  const struct {
    const char* b;
    const char* a;
    bool moreSpecific;
  } kCases[] = {
      {"10.1.99.0/24", "10.1.0.0/16", true},
      {"10.1.0.0/16", "10.1.99.0/24", false},
      {"10.1.2.16/28", "10.1.2.0/24", true},
      {"10.1.2.7/32", "10.1.2.16/28", true},
      {"10.1.64.0/20", "10.1.0.0/17", false},  // two ranges in one part: not ranked
      {"10.1.0.0/16", "10.1.0.0/16", false},
      {"10.1.0.0/16", "::/0", true},
      {"2001:db8:40::/52", "2001:db8:40::/48", true},
      {"10.1.0.0/16", "2001:db8::/32", false},
  };
  for (const auto& c : kCases) {
    const chlauth::Translation b = chlauth::TranslateEntry(c.b);
    const chlauth::Translation a = chlauth::TranslateEntry(c.a);
    // False covers equal, unranked and less specific alike, so it does not tell that a wins over
    // b.
    EXPECT_EQ(chlauth::GenericMoreSpecific(b.generic, a.generic), c.moreSpecific)
        << c.b << " over " << c.a;
  }
}

// ---- channel profiles -----------------------------------------------------------------

TEST(ChlauthProfileTest, NamingPatternsAsProfiles) {
  // A channel name has at most 20 characters, which splits the two long rows.
  // "A*B*C*D*E*F*G*H*I*J*K" is 21 characters as a profile, yet names such as ABCDEFGHIJK match it,
  // so it is merely untranslated. "ABCDEFGHIJKLMNOPQRSTU*" needs 21 fixed letters, so no channel
  // name can match it.
  const struct {
    const char* pattern;
    Outcome outcome;
    const char* profile;  // kTranslated: the profile; else a word of the reason
  } kCases[] = {
      {"APP.*", Outcome::kTranslated, "APP.*"},
      {"*", Outcome::kTranslated, "*"},
      {"A**B", Outcome::kTranslated, "A*B"},
      {"*.TO.QM1", Outcome::kTranslated, "*.TO.QM1"},
      {"QM1.TO.QM2", Outcome::kTranslated, "QM1.TO.QM2"},
      {"QM??.TO.*", Outcome::kUntranslated, "'?'"},
      {"CH#", Outcome::kUntranslated, "'#'"},
      {"[AB]*", Outcome::kUntranslated, "set"},
      {"A*B*C*D*E*F*G*H*I*J*K", Outcome::kUntranslated, "20"},
      {"APP-X.*", Outcome::kNoAddress, "'-'"},
      {"ABCDEFGHIJKLMNOPQRSTU*", Outcome::kNoAddress, "20"},
      {"A'B", Outcome::kNoAddress, "'''"},
  };
  for (const auto& c : kCases) {
    std::string profile;
    const chlauth::Translation t = chlauth::TranslateProfile(c.pattern, &profile);
    ASSERT_EQ(t.outcome, c.outcome) << c.pattern << ": " << t.reason;
    if (c.outcome == Outcome::kTranslated) {
      EXPECT_EQ(profile, c.profile);
      // Ties the profile back to the pattern: a channel name made from the translated profile has
      // to be accepted by the exit's own matcher.
      EXPECT_EQ(Match(c.pattern, chlauth::SampleChannel(profile).c_str()), 1) << c.pattern;
    } else {
      EXPECT_THAT(t.reason, HasSubstr(c.profile)) << c.pattern;
    }
  }
  // Two profiles overlap when one name fits both: ABC fits "A*C" and "AB*", and XY fits "*X*" and
  // "*Y*". "A*B" and "A*C" demand different last letters, so nothing fits both.
  const struct {
    const char* a;
    const char* b;
    bool overlap;
  } kOverlaps[] = {
      {"APP.*", "*", true},      {"APP.*", "CL.*", false}, {"A*", "*B", true},
      {"A*C", "AB*", true},      {"AB", "A", false},       {"*X*", "*Y*", true},
      {"QM1", "QM1", true},      {"A*B", "A*C", false},    {"APP.*", "APP.ORD*", true},
  };
  for (const auto& c : kOverlaps) {
    // Overlap is symmetric, so each pair is asked in both orders.
    EXPECT_EQ(chlauth::ProfilesOverlap(c.a, c.b), c.overlap) << c.a << " / " << c.b;
    EXPECT_EQ(chlauth::ProfilesOverlap(c.b, c.a), c.overlap) << c.b << " / " << c.a;
  }
}

// ---- the program ----------------------------------------------------------------------

struct Ran {
  // Stays -1 when the program could not be started; Chlauth also sets it to -1 when the program
  // did not exit by itself, so it cannot be taken for an exit status.
  int status = -1;
  std::string out;
};

// args goes into a shell command as it stands, so callers put paths in single quotes and separate
// words with spaces.
Ran Chlauth(const std::string& args) {
  Ran r;
  // The home variable is removed so that a setting in the tester's environment cannot influence
  // the run. Standard error is dropped, so the tests judge only standard output and the exit
  // status.
  const std::string command = std::string("env -u ") + kHomeVariable + " '" +
                              TALVEK_CHECK_PROGRAM + "' --chlauth " + args + " 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  // Reads up to end of file before pclose, so a long output cannot leave the program blocked on a
  // full pipe. append takes a length, so the buffer needs no terminator.
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  // pclose waits for the command and returns a wait status, from which the exit code can be taken
  // only if the process ended normally.
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Every record's DESCR fits MQSC's 64 characters.
void ExpectDescrsFit(const std::string& out) {
  // MQSC writes a quote inside a string as two, so the group runs over '' and ends at the first
  // single quote. A doubled quote counts as two characters in the length below.
  const std::regex descr("DESCR\\('((?:[^']|'')*)'\\)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), descr); it != std::sregex_iterator(); ++it) {
    EXPECT_LE((*it)[1].str().size(), 64u) << (*it)[0].str();
  }
}

TEST(ChlauthProgramTest, ExamplePolicyMatchesTheGoldenFile) {
  const std::string dir = std::string(TALVEK_SOURCE_DIR) + "/examples/policy";
  const Ran r = Chlauth("'" + dir + "' --runcheck 10.1.99.5 10.30.1.1 192.0.2.77");
  EXPECT_EQ(r.status, 1);  // the receivers' naming standard has no profile
  std::string out = r.out;
  // Takes the checkout's path out of the output so that the golden file holds on any machine. The
  // search restarts from the front each time and still ends, because the replacement is shorter
  // than dir and so cannot contain it.
  for (std::size_t at; (at = out.find(dir)) != std::string::npos;) out.replace(at, dir.size(), "examples/policy");
  EXPECT_EQ(out, ReadFile(std::string(TALVEK_SOURCE_DIR) + "/tests/data/chlauth/policy.mqsc"));
  ExpectDescrsFit(r.out);
}

TEST(ChlauthProgramTest, PoliciesAndWhatTheRecordsCanSay) {
  const struct {
    const char* name;
    // The numbers after "talvek.ini:" in the expected text are line numbers in this string, so
    // adding or removing a line here means changing them too.
    const char* ini;
    const char* args;
    int status;
    // Substrings looked for anywhere in the output, in no particular order. Where one contains a
    // line break, it also checks that the two lines are adjacent, as for a DISPLAY command and its
    // answer.
    std::vector<const char*> present;
    std::vector<const char*> absent;
  } kCases[] = {
      {"a block entry inside an allowed network wins as the more specific record",
       "AllowSvrConn = Y\nUseAllowIP = Y\nAllowIP = 10.1.0.0/16\nBlockIP = 10.1.99.0/24\n", "", 0,
       {"SET CHLAUTH('*') TYPE(ADDRESSMAP) ADDRESS('10.1.*') USERSRC(CHANNEL) DESCR('talvek.ini:3 AllowIP allow 10.1.0.0/16')",
        "ADDRESS('10.1.99.*') USERSRC(NOACCESS) DESCR('talvek.ini:4 BlockIP block 10.1.99.0/24')",
        "ADDRESS('*') USERSRC(NOACCESS) DESCR('talvek.ini:1 AllowSvrConn backstop')"},
       {"NOT TRANSLATED", "WARN", "ACTION"}},
      {"a block entry wider than an allow entry that shares addresses with it is said",
       "AllowRcvr = Y\nUseAllowIP = Y\nAllowIP = 10.1.2.0/24; 10.2.0.0/17\n"
       "BlockIP = 10.1.0.0/20; *.5; 10.2.64.0/20\n", "", 1,
       {"every address it holds is blocked by talvek.ini:4 BlockIP '10.1.0.0/20'",
        "NOT TRANSLATED: talvek.ini:4 BlockIP '*.5': not expressible",
        "NOT TRANSLATED: talvek.ini:4 BlockIP '10.2.64.0/20': not expressible",
        "ADDRESS('10.2.0-127.*') USERSRC(CHANNEL)"},
       {"ADDRESS('10.1.2.*')"}},
      {"audit mode warns instead of refusing, --replace replaces",
       "AllowRcvr = Y\nUseAllowIP = Y\nAllowIP = 10.30.0.0/16\nAuditOnly = Y\n", "--replace", 0,
       {"ADDRESS('*') USERSRC(NOACCESS) WARN(YES) DESCR('talvek.ini:1 AllowRcvr backstop') ACTION(REPLACE)",
        "ADDRESS('10.30.*') USERSRC(CHANNEL) DESCR('talvek.ini:3 AllowIP allow 10.30.0.0/16') ACTION(REPLACE)"},
       {}},
      {"the address rule off admits every address; the naming standard gives the profiles",
       "AllowSvrConn = Y\nUseNamingStandard = Y\nNamingStandard = APP.*; QM1.TO.QM?\nBlockIP = 10.9.9.9/32\n",
       "", 1,
       {"SET CHLAUTH('APP.*') TYPE(ADDRESSMAP) ADDRESS('*') USERSRC(CHANNEL) DESCR('talvek.ini UseAllowIP (not given) allow *')",
        "SET CHLAUTH('APP.*') TYPE(ADDRESSMAP) ADDRESS('10.9.9.9') USERSRC(NOACCESS)",
        "NOT TRANSLATED: talvek.ini:3 NamingStandard 'QM1.TO.QM?': '?'"},
       {"ADDRESS('*') USERSRC(NOACCESS)"}},
      {"two types whose profiles share names but not their address rules",
       "AllowRcvr = Y\nAllowSvrConn = Y\nUseAllowIP = Y\nAllowIP = 10.30.0.0/16\n"
       "AllowIP.SvrConn = 10.1.0.0/16\nUseNamingStandard = Y\nNamingStandard.SvrConn = APP.*\n", "", 1,
       {"NOT TRANSLATED: talvek.ini:7 NamingStandard.SvrConn 'APP.*': not expressible",
        "SET CHLAUTH('*') TYPE(ADDRESSMAP) ADDRESS('10.30.*')",
        "SET CHLAUTH('APP.*') TYPE(ADDRESSMAP) ADDRESS('10.1.*')"},
       {}},
      {"read as the exit reads it: a per-type list given empty is \"*\" for its type",
       "AllowSvrConn = Y\nUseAllowIP = Y\nAllowIP = 10.1.0.0/16\nAllowIP.SvrConn =\n", "", 0,
       {"SET CHLAUTH('*') TYPE(ADDRESSMAP) ADDRESS('*') USERSRC(CHANNEL) DESCR('talvek.ini:4 AllowIP.SvrConn allow *')"},
       {"10.1.*", "USERSRC(NOACCESS)"}},
      {"a list the exit cannot read as written gives only the backstop, as the exit refuses all",
       "AllowSvrConn = Y\nUseAllowIP = Y\nAllowIP = 10.30.0.0/16\nAllowIP.SvrConn 10.1.0.0/16\n", "", 0,
       {"SET CHLAUTH('*') TYPE(ADDRESSMAP) ADDRESS('*') USERSRC(NOACCESS) DESCR('talvek.ini:4 AllowIP.SvrConn backstop')"},
       {"USERSRC(CHANNEL)", "10.30.*"}},
      {"a block list with trailing text refuses every channel: no allow record",
       "AllowSvrConn = Y\nBlockIP = 10.1.99.0/24 # test subnet\n", "", 0,
       {"ADDRESS('*') USERSRC(NOACCESS) DESCR('talvek.ini:2 BlockIP backstop')"},
       {"USERSRC(CHANNEL)"}},
      {"two types with the same rules and profile share one set of records",
       "AllowRcvr = Y\nAllowSvrConn = Y\nUseAllowIP = Y\nAllowIP = 10.30.0.0/16\n", "", 0,
       {"has the same records as for RCVR channels"}, {"NOT TRANSLATED"}},
      {"a type switched off and the cluster types have comments, not records",
       "AllowRcvr = N\nAllowClusSdr = Y\nUseAllowIP = Y\nAllowIP = 10.1.0.0/16\n", "", 0,
       {"* talvek.ini:1 AllowRcvr = N: the exit refuses every receiver definition",
        "* talvek.ini:2 AllowClusSdr = Y; no records for cluster-sender channels"},
       {"SET CHLAUTH"}},
      {"runcheck: each record's sample and the given addresses with the exit's answers",
       "AllowSvrConn = Y\nUseAllowIP = Y\nAllowIP = 10.1.0.0/16\nBlockIP.SvrConn = 10.1.99.0/24\n",
       "--runcheck 10.1.99.200 ::ffff:10.1.2.3", 0,
       {"DISPLAY CHLAUTH('X') MATCH(RUNCHECK) ADDRESS('10.1.1.1')\n* talvek: SVRCONN 'X' from 10.1.1.1: allowed",
        "DISPLAY CHLAUTH('X') MATCH(RUNCHECK) ADDRESS('10.1.99.1')\n* talvek: SVRCONN 'X' from 10.1.99.1: refused by BlockIP",
        "ADDRESS('192.0.2.1')\n* talvek: SVRCONN 'X' from 192.0.2.1: refused by AllowIP",
        "ADDRESS('10.1.99.200')\n* talvek: SVRCONN 'X' from 10.1.99.200: refused by BlockIP",
        "ADDRESS('::ffff:10.1.2.3')\n* talvek: SVRCONN 'X' from ::ffff:10.1.2.3: allowed"},
       {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Created inside the loop so that each row starts with an empty directory and sees no file of
    // the row before.
    TempDir dir;
    dir.Write("talvek.ini", c.ini);
    const Ran r = Chlauth("'" + dir.path() + "' " + c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    for (const char* text : c.present) EXPECT_THAT(r.out, HasSubstr(text));
    for (const char* text : c.absent) EXPECT_THAT(r.out, Not(HasSubstr(text)));
    ExpectDescrsFit(r.out);
  }
}

// The policy has one entry that translates and one that does not, because of its '#'. That gives
// two records, the allow record and the backstop, one untranslated entry, and status 1.
TEST(ChlauthProgramTest, JsonAndInputErrors) {
  TempDir dir;
  dir.Write("talvek.ini",
            "AllowSvrConn = Y\nUseAllowIP = Y\nAllowIP.SvrConn = 10.1.0.0/16; 10.2.*.#\n");
  const Ran r = Chlauth("'" + dir.path() + "' --json");
  EXPECT_EQ(r.status, 1);
  const testing_support::Json j = ParseJson(r.out);
  // The numbers in the JSON are compared through their text, hence the quotes around 1 here and 3
  // below.
  EXPECT_EQ(j["status"].text, "1");
  // An ASSERT, because the lines after it index the items and would read past the end of a shorter
  // list.
  ASSERT_EQ(j["records"].items.size(), 2u);
  EXPECT_EQ(j["records"].items[0]["address"].text, "10.1.*");
  EXPECT_EQ(j["records"].items[0]["usersrc"].text, "CHANNEL");
  EXPECT_EQ(j["records"].items[0]["key"].text, "AllowIP.SvrConn");
  EXPECT_EQ(j["records"].items[0]["line"].text, "3");
  EXPECT_EQ(j["records"].items[1]["rule"].text, "backstop");
  ASSERT_EQ(j["untranslated"].items.size(), 1u);
  EXPECT_EQ(j["untranslated"].items[0]["entry"].text, "10.2.*.#");

  // Input that cannot be read gives 2, apart from the 1 that reports entries left untranslated.
  EXPECT_EQ(Chlauth("'" + dir.path() + "' --runcheck 10.1.2.300").status, 2);
  // The argument of --runcheck may also be a file with one address per line; the comment line and
  // the blank line in it must not count as addresses.
  const std::string list = dir.Write("addresses", "# samples\n10.1.2.3\n\n2001:db8::7\n");
  const Ran fromFile = Chlauth("'" + dir.path() + "' --runcheck '" + list + "'");
  EXPECT_THAT(fromFile.out, HasSubstr("ADDRESS('2001:db8::7')\n* talvek: SVRCONN 'X' from 2001:db8::7: refused by AllowIP"));
  // One bad line is enough to fail the run, even after a good address.
  dir.Write("bad", "10.1.2.3\nnot-an-address\n");
  EXPECT_EQ(Chlauth("'" + dir.path() + "' --runcheck '" + dir.path() + "bad'").status, 2);
  TempDir empty;
  // A directory without talvek.ini is an input error too, not a policy with no records.
  EXPECT_EQ(Chlauth("'" + empty.path() + "'").status, 2);
}

}  // namespace

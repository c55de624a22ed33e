// Wildcard patterns: the matcher's result codes, the pattern check, the wrapper's
// log lines, the list filter, the many-star family and agreement with fnmatch(3).
#include <fnmatch.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/fixed.hpp"
#include "common/zetcmn/network.hpp"
#include "common/zetcmn/pattern.hpp"
#include "common/zetcmn/pattern_lint.hpp"
#include "common/zetio.hpp"
#include "tests/support.hpp"

namespace {

using testing_support::LogMessage;
using testing_support::ReadLines;
using testing_support::TempDir;

struct MatchCase {
  const char* pattern;
  const char* text;
  int expected;
};

constexpr MatchCase kMatchCases[] = {
    // Whole-text matching, literals and '*'.
    {"10.1.*", "10.1.2.3", MATCH_VALID},
    {"10.1.*", "10.1.", MATCH_VALID},
    {"10.1.*", "10.10.2.3", MATCH_LITERAL},
    {"10.1.*", "10.1", MATCH_ABORT},
    {"*", "", MATCH_VALID},
    {"*", "anything at all", MATCH_VALID},
    {"", "", MATCH_VALID},
    {"", "a", MATCH_END},
    {"abc", "abcd", MATCH_END},
    {"abc", "ABC", MATCH_LITERAL},
    {"abc*", "abc", MATCH_VALID},
    {"abc**", "abc", MATCH_ABORT},
    {"abc?", "abc", MATCH_ABORT},
    {"**", "", MATCH_ABORT},
    {"**", "a", MATCH_VALID},
    {"*?", "", MATCH_ABORT},
    {"*?", "a", MATCH_VALID},
    {"a*b", "axxb", MATCH_VALID},
    {"a*b", "axxbx", MATCH_ABORT},
    {"*ab", "aac", MATCH_ABORT},
    {"*a*", "xyz", MATCH_ABORT},
    {"*.SVRCONN", "APP1.SVRCONN", MATCH_VALID},
    {"*.SVRCONN", "APP1.SVRCONX", MATCH_ABORT},
    // '#' and '@': ASCII digits and letters only, whatever the byte's sign.
    {"CH#", "CH1", MATCH_VALID},
    {"CH#", "CHA", MATCH_LITERAL},
    {"#", "\xb2", MATCH_LITERAL},
    {"#", "0", MATCH_VALID},
    {"#", "9", MATCH_VALID},
    {"#", "/", MATCH_LITERAL},  // the bytes either side of the digits
    {"#", ":", MATCH_LITERAL},
    {"@", "\xe9", MATCH_LITERAL},
    {"@", "Z", MATCH_VALID},
    {"@", "[", MATCH_LITERAL},
    {"@@.*", "ab.c", MATCH_VALID},
    {"SYSTEM.*.#", "SYSTEM.X.7", MATCH_VALID},
    {"*#", "QM1", MATCH_VALID},
    {"*#", "QMA", MATCH_ABORT},
    {"*@", "1a", MATCH_VALID},
    {"QM??.*.TCP", "QM01.TO.X.TCP", MATCH_VALID},
    {"QM??.*.TCP", "QM1.TO.TCP", MATCH_LITERAL},
    // Sets.
    {"[a-c]x", "bx", MATCH_VALID},
    {"[c-a]x", "bx", MATCH_VALID},
    {"[a-c]x", "dx", MATCH_RANGE},
    {"[!a-c]x", "dx", MATCH_VALID},
    {"[!a-c]x", "bx", MATCH_RANGE},
    {"[^0-9]", "a", MATCH_VALID},
    {"[^0-9]", "5", MATCH_RANGE},
    {"[\\]]", "]", MATCH_VALID},
    {"[-a]", "-", MATCH_VALID},
    {"[a\\-z]", "-", MATCH_VALID},
    {"[a\\-z]", "b", MATCH_RANGE},
    {"[a-\\z]", "m", MATCH_VALID},
    {"[\\\\]", "\\", MATCH_VALID},
    {"[a\\]]x", "ax", MATCH_VALID},  // the escaped ']' is skipped, not taken as the end
    {"[abc]", "abc", MATCH_END},
    // Bounds compare as signed bytes: 0xFF is -1, so [\x01-\xff] is -1..1.
    {"[\x01-\xff]", "\xff", MATCH_VALID},
    {"[\x01-\xff]", "a", MATCH_RANGE},
    {"[\x01-\xff]", "\x80", MATCH_RANGE},
    {"[\x80-\x7f]", "a", MATCH_VALID},
    {"[\x80-\x7f]", "\xc3", MATCH_VALID},
    // Escapes.
    {"\\*", "*", MATCH_VALID},
    {"\\*", "a", MATCH_LITERAL},
    {"a\\?", "a?", MATCH_VALID},
    {"a\\?", "ab", MATCH_LITERAL},
    {"*\\*", "ab*", MATCH_VALID},
    // Malformed patterns.
    {"[]", "ab", MATCH_PATTERN},
    {"[!]", "ab", MATCH_PATTERN},
    {"[^]", "ab", MATCH_PATTERN},
    {"a\\", "ab", MATCH_PATTERN},
    {"a\\", "a", MATCH_ABORT},  // the text ends before the escape is read
    {"[a-", "ab", MATCH_PATTERN},
    {"[a-]", "ab", MATCH_PATTERN},
    {"[abc", "ab", MATCH_PATTERN},
    {"[a-z", "ab", MATCH_PATTERN},
    {"[a\\", "a", MATCH_PATTERN},
    {"[a-\\", "a", MATCH_PATTERN},
    {"*\\", "a", MATCH_PATTERN},
    {"*[", "a", MATCH_PATTERN},
    {"*[]", "a", MATCH_PATTERN},
};

TEST(Matche, ResultCodesByCase) {
  for (const auto& c : kMatchCases) {
    EXPECT_EQ(Matche(c.pattern, c.text), c.expected)
        << "pattern '" << c.pattern << "' text '" << c.text << "'";
    EXPECT_EQ(Match(c.pattern, c.text), c.expected == MATCH_VALID ? 1 : 0)
        << "pattern '" << c.pattern << "' text '" << c.text << "'";
  }
}

TEST(IsPattern, AnySpecialCharacter) {
  struct {
    const char* text;
    int expected;
  } const cases[] = {{"QM*", 1}, {"CH#", 1}, {"a\\b", 1}, {"x?", 1}, {"@", 1},
                     {"[", 1},   {"QM1.CHL", 0}, {"", 0}, {"a]!^-", 0}};
  for (const auto& c : cases) EXPECT_EQ(IsPattern(c.text), c.expected) << "'" << c.text << "'";
}

TEST(IsValidPattern, CodesByCase) {
  struct {
    const char* pattern;
    int code;
  } const cases[] = {
      {"", PATTERN_VALID},        {"10.1.*", PATTERN_VALID},   {"\\[", PATTERN_VALID},
      {"[a-c]x[!0-9]", PATTERN_VALID}, {"[\\]]", PATTERN_VALID}, {"[a-\\]]", PATTERN_VALID},
      {"[!]", PATTERN_VALID},  // '!' is not looked at
      {"[]", PATTERN_EMPTY},      {"x[]y", PATTERN_EMPTY},     {"a\\", PATTERN_ESC},
      {"[\\", PATTERN_ESC},       {"[a-\\", PATTERN_ESC},      {"[a-", PATTERN_RANGE},
      {"[a-]", PATTERN_RANGE},    {"[abc", PATTERN_CLOSE},     {"[a-z", PATTERN_CLOSE},
      {"[", PATTERN_CLOSE},       {"[a\\]", PATTERN_CLOSE},    {"[a]b[", PATTERN_CLOSE},
  };
  for (const auto& c : cases) {
    int code = 12345;
    EXPECT_EQ(IsValidPattern(c.pattern, &code), c.code == PATTERN_VALID ? 1 : 0)
        << "'" << c.pattern << "'";
    EXPECT_EQ(code, c.code) << "'" << c.pattern << "'";
  }
}

// (a*)^n b against runs of 'a': without pruning a star-by-star search is
// exponential in n; these must all come back, with the right answer.
TEST(Matche, ManyStarsEndQuickly) {
  for (int n = 1; n <= 40; ++n) {
    std::string pattern;
    for (int i = 0; i < n; ++i) pattern += "a*";
    pattern += 'b';
    for (std::size_t len : {0u, 1u, 20u, 48u, 264u, 2000u}) {
      const std::string run(len, 'a');
      EXPECT_EQ(Matche(pattern.c_str(), run.c_str()), MATCH_ABORT) << "n=" << n << " len=" << len;
      const int withB = Matche(pattern.c_str(), (run + 'b').c_str());
      const int expected = len == 0                              ? MATCH_LITERAL
                           : len >= static_cast<std::size_t>(n) ? MATCH_VALID
                                                                 : MATCH_ABORT;
      EXPECT_EQ(withB, expected) << "n=" << n << " len=" << len << " +b";
    }
  }
}

// ---- agreement with fnmatch(3) ----------------------------------------------------

// A small fixed-seed generator (xorshift), so every run checks the same inputs.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  unsigned Below(unsigned n) {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return static_cast<unsigned>(s_ % n);
  }
  char Pick(const char* chars) { return chars[Below(static_cast<unsigned>(std::strlen(chars)))]; }

 private:
  std::uint64_t s_;
};

// Only the common ground of both languages: '*', '?', literals, sets of single
// characters and ordered ranges, optionally negated with '!'. No two stars in a
// row: here a run of stars left over when the text has ended does not match ("abc**"
// against "abc"), where fnmatch lets it match the empty rest.
std::string RandomPattern(Rng& rng) {
  static constexpr char kLiterals[] = "abc.1";
  static constexpr char kSetItems[] = "abcxz019.";
  std::string p;
  const unsigned elements = rng.Below(9);
  for (unsigned e = 0; e < elements; ++e) {
    const unsigned kind = rng.Below(20);
    if (kind < 6) {
      if (p.empty() || p.back() != '*') p += '*';
    } else if (kind < 9) {
      p += '?';
    } else if (kind < 12) {
      p += '[';
      if (rng.Below(3) == 0) p += '!';
      const unsigned items = 1 + rng.Below(3);
      for (unsigned i = 0; i < items; ++i) {
        if (rng.Below(2) == 0) {
          p += rng.Pick(kSetItems);
        } else {
          char lo = rng.Pick("abc01");
          char hi = rng.Pick("abc01");
          if (lo > hi) std::swap(lo, hi);
          p += lo;
          p += '-';
          p += hi;
        }
      }
      p += ']';
    } else {
      p += rng.Pick(kLiterals);
    }
  }
  return p;
}

std::string RandomText(Rng& rng) {
  std::string t;
  const unsigned len = rng.Below(11);
  for (unsigned i = 0; i < len; ++i) t += rng.Pick("abc.1x");
  return t;
}

TEST(Matche, AgreesWithFnmatchOnCommonGround) {
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  Rng rng(0x7a1e5eedULL);
  int matches = 0;
  constexpr int kPairs = 40000;
  for (int i = 0; i < kPairs; ++i) {
    const std::string pattern = RandomPattern(rng);
    const std::string text = RandomText(rng);
    const bool ours = Matche(pattern.c_str(), text.c_str()) == MATCH_VALID;
    const bool theirs = fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
    ASSERT_EQ(ours, theirs) << "pattern '" << pattern << "' text '" << text << "'";
    matches += ours ? 1 : 0;
  }
  // Both answers must be well represented, or the comparison says little.
  EXPECT_GT(matches, kPairs / 20);
  EXPECT_LT(matches, kPairs - kPairs / 20);
}

// ---- log lines --------------------------------------------------------------------

class PatternLog : public testing_support::LogFileTest {
 protected:
  PatternLog() : LogFileTest(LOG_LEVEL_VERBOSE) {}
  void SetLevel(int level) {
    SetDefaultLogIniFileParms(&parms_, level, 16);
    CopyText(parms_.LogFile, log_.c_str());
  }
  std::vector<std::string> Lines() const { return ReadLines(log_); }
  // The message of each line, checked to carry its label before it.
  struct Line {
    std::string label;
    std::string message;
  };
  static Line Split(const std::string& line) {
    const std::string message = LogMessage(line);
    const std::string prefix = line.substr(0, line.size() - message.size());
    for (const char* label : {LABEL_INFO, LABEL_WARNING, LABEL_ERROR}) {
      if (prefix.find(std::string(" ") + label + " ") != std::string::npos) return {label, message};
    }
    return {"?", message};
  }
};

TEST_F(PatternLog, WrapperWritesOneLinePerResult) {
  struct {
    const char* pattern;
    const char* text;
    int result;
    const char* label;
    const char* message;
  } const cases[] = {
      {"10.1.*", "10.1.2.3", 0, LABEL_INFO,
       "Regular expression matched IP Address of 10.1.2.3 to pattern: 10.1.*"},
      {"10.1.2", "10.1.2.3", 8, LABEL_WARNING,
       "Regular expression failed on early pattern termination : IP Address is 10.1.2.3 and "
       "pattern is 10.1.2"},
      {"10.1.*", "10.1", 8, LABEL_WARNING,
       "Regular expression failed on early text termination : IP Address is 10.1 and pattern is "
       "10.1.*"},
      {"[a-c]x", "dx", 8, LABEL_WARNING,
       "Regular expression failed on [..] : IP Address is dx and pattern is [a-c]x"},
      {"10.1.*", "10.2.3.4", 8, LABEL_INFO,
       "Regular expression failed on literal: IP Address is 10.2.3.4 and pattern is 10.1.*"},
      {"[]", "ab", 8, LABEL_ERROR,
       "Regular expression failed because construct is empty : IP Address is ab and pattern is "
       "[]"},
      {"[!]", "ab", 8, LABEL_ERROR,
       "Regular expression internal failure on pattern : IP Address is ab and pattern is [!]"},
      {"a\\", "ab", 8, LABEL_ERROR,
       "Regular expression failed with literal escape at the end of the pattern : IP Address is "
       "ab and pattern is a\\"},
      {"[a-", "ab", 8, LABEL_ERROR,
       "Regular expression failed with no end range in construct : IP Address is ab and pattern "
       "is [a-"},
      {"[abc", "ab", 8, LABEL_ERROR,
       "Regular expression failed because the construct is open : IP Address is ab and pattern "
       "is [abc"},
      {"[a-z", "ab", 8, LABEL_ERROR,
       "Regular expression failed because the construct is open : IP Address is ab and pattern "
       "is [a-z"},
  };
  for (const auto& c : cases) {
    testing_support::RemoveFile(log_);
    EXPECT_EQ(MatcheWrapper(c.text, c.pattern, "IP Address", &parms_), c.result) << c.pattern;
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u) << c.pattern;
    const Line line = Split(lines[0]);
    EXPECT_EQ(line.label, c.label) << c.pattern;
    EXPECT_EQ(line.message, c.message) << c.pattern;
  }
}

TEST_F(PatternLog, WrapperIsSilentBelowVerbose) {
  SetLevel(LOG_LEVEL_NORMAL);
  EXPECT_EQ(MatcheWrapper("ab", "[]", "IP Address", &parms_), 8);
  EXPECT_EQ(MatcheWrapper("10.1.2.3", "10.1.*", "IP Address", &parms_), 0);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(PatternLog, GlobalListAcceptsWithoutMatching) {
  EXPECT_EQ(FilterStringAgainstPattern("10.2.3.4", "*", "IP Address", &parms_), 0);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Split(lines[0]).message, "Global match for IP Address '10.2.3.4'");
  // Only the exact list "*" is global; with blanks around it, it is one pattern.
  testing_support::RemoveFile(log_);
  EXPECT_EQ(FilterStringAgainstPattern("10.2.3.4", " * ", "IP Address", &parms_), 0);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Split(Lines()[0]).message,
            "Regular expression matched IP Address of 10.2.3.4 to pattern: *");
}

TEST_F(PatternLog, ListStopsAtFirstMatch) {
  EXPECT_EQ(FilterStringAgainstPattern("10.2.9.9", "10.1.*; 10.2.*;10.3.*", "IP Address", &parms_),
            0);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Split(lines[0]).message,
            "Regular expression failed on literal: IP Address is 10.2.9.9 and pattern is 10.1.*");
  EXPECT_EQ(Split(lines[1]).message,
            "Regular expression matched IP Address of 10.2.9.9 to pattern: 10.2.*");
}

TEST_F(PatternLog, ListResults) {
  struct {
    const char* list;
    const char* text;
    int result;
    std::size_t lines;  // one per pattern tried
  } const cases[] = {
      {"10.1.*; 10.2.*", "10.3.1.1", 8, 2},
      {"10.1.*;;;10.2.*", "10.2.1.1", 0, 2},
      {"10.1.*;", "10.2.1.1", 8, 1},           // no token after a final separator
      {";10.2.*", "10.2.1.1", 0, 2},           // the empty first token fails first
      {"  10.2.*\t", "10.2.1.1", 0, 1},        // tokens are trimmed
      {"x; \tA \t\n B \t;y", "A B", 0, 2},     // and white space inside is one blank
      {" \t ;A", "A", 0, 2},                   // a blank token is an empty pattern
      {"[a-;10.2.*", "10.2.1.1", 0, 2},        // a malformed pattern just fails
      {"", "10.2.1.1", 8, 0},
      {"", "", 8, 0},
  };
  for (const auto& c : cases) {
    testing_support::RemoveFile(log_);
    EXPECT_EQ(FilterStringAgainstPattern(c.text, c.list, "IP Address", &parms_), c.result)
        << "'" << c.list << "'";
    EXPECT_EQ(Lines().size(), c.lines) << "'" << c.list << "'";
  }
}

TEST_F(PatternLog, EmptyFirstTokenFailsOnEarlyPatternEnd) {
  EXPECT_EQ(FilterStringAgainstPattern("10.2.1.1", ";10.2.*", "IP Address", &parms_), 0);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Split(lines[0]).message,
            "Regular expression failed on early pattern termination : IP Address is 10.2.1.1 and "
            "pattern is ");
}

TEST_F(PatternLog, EmptyListLogsOnlyTheEntryLine) {
  SetLevel(LOG_LEVEL_DEBUG);
  EXPECT_EQ(FilterStringAgainstPattern("10.2.3.4", "", "IP Address", &parms_), 8);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Split(lines[0]).message, "FilterStringAgainstPattern()");
}

// A list entry of 256 characters or more is one pattern that matches nothing: cut
// into pieces, "z...z*" would let its last piece "*" accept everything.
TEST_F(PatternLog, OverLongPatternMatchesNothing) {
  SetLevel(LOG_LEVEL_QUIET);  // the error line is written at every level
  const std::string longPattern = std::string(255, 'z') + "*";
  const std::string expected =
      "Regular expression failed because the pattern is longer than 255 characters : IP Address "
      "is 10.9.9.9 and pattern is " +
      std::string(255, 'z') + "...";

  EXPECT_EQ(FilterStringAgainstPattern("10.9.9.9", longPattern.c_str(), "IP Address", &parms_), 8);
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Split(lines[0]).label, LABEL_ERROR);
  EXPECT_EQ(Split(lines[0]).message, expected);

  // The next entry is still tried; the rest of the long one is not.
  SetLevel(LOG_LEVEL_VERBOSE);
  testing_support::RemoveFile(log_);
  const std::string list = "10.1.*;" + longPattern + std::string(400, 'q') + ";;10.9.*";
  EXPECT_EQ(FilterStringAgainstPattern("10.9.9.9", list.c_str(), "IP Address", &parms_), 0);
  lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Split(lines[1]).message, expected);
  EXPECT_EQ(Split(lines[2]).message,
            "Regular expression matched IP Address of 10.9.9.9 to pattern: 10.9.*");
}

// 255 characters still fit: the entry is matched whole, and its separator does not
// turn into an empty pattern (which would accept an empty text).
TEST_F(PatternLog, PatternOf255CharactersIsMatchedWhole) {
  const std::string fits = std::string(254, 'z') + "*";
  EXPECT_EQ(FilterStringAgainstPattern((std::string(254, 'z') + "q").c_str(), fits.c_str(),
                                       "ChannelName", &parms_),
            0);
  EXPECT_EQ(FilterStringAgainstPattern("zz", fits.c_str(), "ChannelName", &parms_), 8);

  testing_support::RemoveFile(log_);
  const std::string list = std::string(255, 'z') + ";q";
  EXPECT_EQ(FilterStringAgainstPattern("", list.c_str(), "ChannelName", &parms_), 8);
  EXPECT_EQ(Lines().size(), 2u);  // the 255-character entry, then "q"
}

}  // namespace

// ---- the pattern lint's forms meant for a range -------------------------------------
// What a range finding suggests must hold exactly the range written: the patterns
// per range of digits, and the networks, each tested against every last number.

namespace range_lint {

std::vector<std::string> Quoted(const std::string& text, const std::string& after) {
  std::vector<std::string> parts;
  const std::size_t at = text.find(after);
  if (at == std::string::npos) return parts;
  const std::size_t from = at + after.size();
  const std::string list = text.substr(from, text.find('\'', from) - from);
  for (std::size_t start = 0;;) {
    const std::size_t sep = list.find("; ", start);
    parts.push_back(list.substr(start, sep - start));
    if (sep == std::string::npos) break;
    start = sep + 2;
  }
  return parts;
}

void Collect(void* ctx, PatternLintKind kind, const char* text) {
  if (kind == PATTERN_LINT_ADDRESS_RANGE) {
    static_cast<std::vector<std::string>*>(ctx)->push_back(text);
  }
}

}  // namespace range_lint

TEST(PatternLint, RangesAreNamedAsPatternsAndNetworksThatHoldThemExactly) {
  const AddressListTypes types = {"receiver", "AllowRcvr", false, "receiver", "cluster-sender"};
  const int bounds[] = {0, 1, 5, 9, 10, 11, 19, 20, 99, 100, 101, 199, 200, 249, 250, 254, 255};
  for (int lo : bounds) {
    for (int hi : bounds) {
      if (hi < lo) continue;
      const std::string octet = std::to_string(lo) + "-" + std::to_string(hi);
      const std::string full = "10.2.3." + std::to_string(lo) + "-10.2.3." + std::to_string(hi);
      for (const std::string& entry : {"10.2.3." + octet, full}) {
        SCOPED_TRACE(entry);
        std::vector<std::string> found;
        LintPatternList(entry.c_str(), "AllowIP", &types, range_lint::Collect, &found);
        ASSERT_EQ(found.size(), 1u);
        const std::vector<std::string> patterns =
            range_lint::Quoted(found[0], "one pattern per range: '");
        std::vector<std::string> networks = range_lint::Quoted(found[0], "network '");
        if (networks.empty()) networks = range_lint::Quoted(found[0], "networks '");
        // A number's range names its patterns; an address range its networks, at most 8.
        EXPECT_EQ(patterns.empty(), entry == full);
        if (entry == full && found[0].find("further networks") != std::string::npos) continue;
        EXPECT_FALSE(patterns.empty() && networks.empty()) << found[0];
        for (int v = 0; v <= 255; ++v) {
          const std::string address = "10.2.3." + std::to_string(v);
          const bool inside = v >= lo && v <= hi;
          if (!patterns.empty()) {
            int matched = 0;
            for (const std::string& p : patterns) matched += Match(p.c_str(), address.c_str());
            EXPECT_EQ(matched, inside ? 1 : 0) << address << " " << found[0];
          }
          int in = 0;
          for (const std::string& n : networks) {
            Network network{};
            ASSERT_EQ(ParseNetwork(n, &network), NETWORK_VALID) << n;
            EXPECT_FALSE(network.hostBitsSet) << n;
            in += AddressTextInNetwork(address, network) ? 1 : 0;
          }
          if (!networks.empty()) {
            EXPECT_EQ(in, inside ? 1 : 0) << address << " " << found[0];
          }
        }
      }
    }
  }
}

// The pattern lint, by table: for each entry, what the list filter and the address
// list make of it (a pattern, a network, or nothing they can match) and the finding
// that says so, with the form meant. The channel types' names are the caller's: the
// lint names what it is given, whatever that is.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/zetcmn/pattern.hpp"
#include "common/zetcmn/pattern_lint.hpp"

namespace {

using Finding = std::pair<PatternLintKind, std::string>;

void Collect(void* ctx, PatternLintKind kind, const char* text) {
  static_cast<std::vector<Finding>*>(ctx)->emplace_back(kind, text);
}

std::vector<Finding> Lint(const std::string& list, const AddressListTypes* types) {
  std::vector<Finding> found;
  LintPatternList(list.c_str(), "K", types, Collect, &found);
  return found;
}

// Names no real type has, so that a text that shows them came from the caller.
constexpr char kAllInbound[] = "in-a, in-b and in-c";
constexpr char kAllAsDefined[] = "out-x";
// An address list for inbound types only (switched on); one for types whose
// connection name is as defined only; one for both with an inbound type on, and
// with none on.
constexpr AddressListTypes kInbound = {"in-a", "AllowA", false, kAllInbound, kAllAsDefined};
constexpr AddressListTypes kAsDefined = {"", "", true, kAllInbound, kAllAsDefined};
constexpr AddressListTypes kMixedOn = {"in-a", "AllowA", true, kAllInbound, kAllAsDefined};
constexpr AddressListTypes kMixedOff = {"in-a", "", true, kAllInbound, kAllAsDefined};

enum ListOf { kNames, kInboundOnly, kAsDefinedOnly, kBothInboundOn, kBothInboundOff };

const AddressListTypes* TypesOf(ListOf of) {
  switch (of) {
    case kInboundOnly: return &kInbound;
    case kAsDefinedOnly: return &kAsDefined;
    case kBothInboundOn: return &kMixedOn;
    case kBothInboundOff: return &kMixedOff;
    case kNames: break;
  }
  return nullptr;
}

constexpr int kNone = -1;

struct LintCase {
  const char* list;
  ListOf of;
  int kind;          // the one finding expected, or kNone
  const char* says;  // a part of its text (the form meant), or null
};

const LintCase kCases[] = {
    // What every list takes as written: nothing to say.
    {"*", kInboundOnly, kNone, nullptr},
    {"10.1.2.3", kInboundOnly, kNone, nullptr},
    {"10.1.*", kInboundOnly, kNone, nullptr},
    {"2001:db8::5", kInboundOnly, kNone, nullptr},
    {"10.1.2.0/24", kInboundOnly, kNone, nullptr},
    {"QM?.*", kNames, kNone, nullptr},
    // In a name list, '/', ':', '-' and "(...)" are characters of a name.
    {"A/B", kNames, kNone, nullptr},
    {"A:1", kNames, kNone, nullptr},
    {"A-B", kNames, kNone, nullptr},
    {"Q(1)", kNames, kNone, nullptr},
    // The filter reads nothing after a last ';'.
    {"10.1.2.3;", kInboundOnly, PATTERN_LINT_TRAILING_SEPARATOR, "ends in ';'"},
    {"Q*; ", kNames, PATTERN_LINT_TRAILING_SEPARATOR, "ends in ';'"},
    // A pattern the matcher cannot use matches nothing.
    {"[!]", kNames, PATTERN_LINT_MALFORMED, "matches nothing"},
    {"AB\\", kNames, PATTERN_LINT_MALFORMED, "matches nothing"},
    {"[A-", kInboundOnly, PATTERN_LINT_MALFORMED, "matches nothing"},
    // A pattern of 256 characters does not fit the filter's token: it matches nothing.
    {nullptr, kNames, PATTERN_LINT_TOO_LONG, "more than the 255 a pattern may have"},
    // ',' separates nothing: the entry is read whole.
    {"Q1,Q2", kNames, PATTERN_LINT_COMMA, "only a name holding that ','; 'Q1; Q2'"},
    {"10.1.2.3, 10.1.2.4", kInboundOnly, PATTERN_LINT_COMMA,
     "only a out-x's connection name written as that same list; '10.1.2.3; 10.1.2.4'"},
    // A port: an inbound connection name is the partner's address alone; one as
    // defined may carry "(port)".
    {"10.1.2.3(1414)", kInboundOnly, PATTERN_LINT_INBOUND_PORT,
     "decides only for in-a channels, whose connection name is the partner's address alone: "
     "it never matches; '10.1.2.3' matches that address"},
    {"10.1.2.3(1414)", kAsDefinedOnly, kNone, nullptr},
    {"10.1.2.3(1414)", kBothInboundOn, PATTERN_LINT_ADDRESS_PORT,
     "which only a out-x's connection name carries: the queue manager gives in-a, in-b and in-c "
     "channels the partner's address alone, so it matches none of those (AllowA Y)"},
    {"10.1.2.3(1414)", kBothInboundOff, kNone, nullptr},
    // A host name: never an inbound connection name.
    {"host.example.com", kInboundOnly, PATTERN_LINT_INBOUND_HOST_NAME,
     "is a host name, but K decides only for in-a channels"},
    {"host.example.com", kAsDefinedOnly, kNone, nullptr},
    {"host.example.com", kBothInboundOn, PATTERN_LINT_ADDRESS_HOST_NAME, "(AllowA Y)"},
    {"host.example.com", kBothInboundOff, kNone, nullptr},
    {"fe80::1%eth0", kInboundOnly, kNone, nullptr},
    // host:port is no connection name the queue manager gives any type.
    {"10.1.2.3:1414", kInboundOnly, PATTERN_LINT_ADDRESS_UNMATCHABLE,
     "gives in-a, in-b and in-c channels the partner's address alone ('10.1.2.3') and writes a "
     "out-x's port in parentheses ('10.1.2.3(1414)')"},
    {"10.1.2.3:1414", kAsDefinedOnly, PATTERN_LINT_ADDRESS_UNMATCHABLE, "('10.1.2.3(1414)')"},
    // Connection names hold no blank and no brackets.
    {"10.1.2. 3", kInboundOnly, PATTERN_LINT_ADDRESS_UNMATCHABLE, "'10.1.2.3' is the pattern"},
    {"[2001:db8::5]", kInboundOnly, PATTERN_LINT_ADDRESS_UNMATCHABLE, "'2001:db8::5' matches"},
    {"10.1.2.0/24 10.1.3.0/24", kInboundOnly, PATTERN_LINT_ADDRESS_UNMATCHABLE,
     "'10.1.2.0/24; 10.1.3.0/24' makes each an entry"},
    // A '*' right after a digit also lengthens the number.
    {"10.1*", kInboundOnly, PATTERN_LINT_ADDRESS_PREFIX, "'10.1; 10.1(*)'"},
    // Networks as the address list reads them.
    {"10.1.2.5/24", kInboundOnly, PATTERN_LINT_NETWORK_HOST_BITS, "reads it as the network 10.1.2.0/24"},
    {"10.1.2.0/255.255.255.0", kInboundOnly, PATTERN_LINT_NETWORK_MALFORMED, "'10.1.2.0/24'"},
    {"10.1.2.0/33", kInboundOnly, PATTERN_LINT_NETWORK_MALFORMED, "matches nothing"},
    {"10.1.2.0/24,10.1.3.0/24", kInboundOnly, PATTERN_LINT_COMMA, "'10.1.2.0/24; 10.1.3.0/24'"},
    // Ranges: no entry form takes one.
    {"10.0.0.0-10.0.0.255", kInboundOnly, PATTERN_LINT_ADDRESS_RANGE, "network '10.0.0.0/24'"},
    {"10.20.0-9.*", kInboundOnly, PATTERN_LINT_ADDRESS_RANGE, "one pattern per range: '10.20.#.*'"},
    {"10.20.1-9.*", kInboundOnly, PATTERN_LINT_ADDRESS_RANGE, "one pattern per range: '10.20.[1-9].*'"},
};

TEST(PatternLint, EachEntryAsTheFilterAndTheAddressListTakeIt) {
  for (const LintCase& c : kCases) {
    const std::string list = c.list != nullptr ? c.list : std::string(PATTERN_TOKEN_SIZE, 'Q');
    SCOPED_TRACE(list + " (list of kind " + std::to_string(c.of) + ")");
    const std::vector<Finding> found = Lint(list, TypesOf(c.of));
    if (c.kind == kNone) {
      EXPECT_TRUE(found.empty()) << found.front().second;
      continue;
    }
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().first, c.kind) << found.front().second;
    EXPECT_EQ(found.front().second.rfind("K ", 0), 0u) << found.front().second;
    if (c.says != nullptr) {
      EXPECT_NE(found.front().second.find(c.says), std::string::npos) << found.front().second;
    }
  }
}

// An entry holding ',' is also checked part by part, as the entries it was meant to
// be; and every entry of a list is checked, not only the first with a finding.
TEST(PatternLint, EveryEntryAndEveryPartIsChecked) {
  const std::vector<Finding> found =
      Lint("10.1.2.3(1414),host.example.com;10.1.2.5/24;10.1.*", &kInbound);
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].first, PATTERN_LINT_COMMA);
  EXPECT_EQ(found[1].first, PATTERN_LINT_INBOUND_PORT);
  EXPECT_EQ(found[2].first, PATTERN_LINT_INBOUND_HOST_NAME);
  EXPECT_EQ(found[3].first, PATTERN_LINT_NETWORK_HOST_BITS);
}

// A pattern of exactly 255 characters fits the filter's token and is a pattern.
TEST(PatternLint, LongestPatternIsAPattern) {
  EXPECT_TRUE(Lint(std::string(PATTERN_TOKEN_SIZE - 1, 'Q'), nullptr).empty());
}

}  // namespace

// IP addresses and networks: good and near-miss addresses at every limit, network
// prefix lengths at both ends, host bits, the mapped IPv4 form, canonical text and
// its round trip, and the address part of a connection name.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "common/zetcmn/network.hpp"

namespace {

// One row drives both directions: text goes through ParseAddress, and the outcome goes through
// FormatAddress. A refused row still gets formatted, so its canonical text is "", the text
// expected of an address without a family.
struct AddressCase {
  const char* text;
  bool valid;
  const char* canonical;  // FormatAddress of the parsed address
};

constexpr AddressCase kAddressCases[] = {
    // IPv4: octets at 0, 255 and one past; leading zeros refused; empty parts.
    {"0.0.0.0", true, "0.0.0.0"},
    {"10.1.2.3", true, "10.1.2.3"},
    {"255.255.255.255", true, "255.255.255.255"},
    {"254.255.255.255", true, "254.255.255.255"},
    {"256.1.1.1", false, ""},
    {"1.1.1.256", false, ""},
    {"1.1.1.1000", false, ""},
    {"010.1.1.1", false, ""},
    {"1.1.1.00", false, ""},
    {"1.1.1.01", false, ""},
    {"1.1.1", false, ""},
    {"1.1.1.1.1", false, ""},
    {"1..1.1", false, ""},
    {".1.1.1", false, ""},
    {"1.1.1.", false, ""},
    {"", false, ""},
    {"1.1.1.1 ", false, ""},
    {" 1.1.1.1", false, ""},
    {"+1.1.1.1", false, ""},
    {"-1.1.1.1", false, ""},
    {"0x1.1.1.1", false, ""},
    {"1.1.1.a", false, ""},
    {"host.example.com", false, ""},
    {"10.1.2.3(1414)", false, ""},
    // IPv6: full form, "::" anywhere, groups of 1 to 4 digits, either case.
    {"2001:db8:0:0:0:0:0:1", true, "2001:db8::1"},
    {"2001:0DB8:0000:0000:0000:0000:0000:0001", true, "2001:db8::1"},
    {"::", true, "::"},
    {"::1", true, "::1"},
    {"1::", true, "1::"},
    {"1:2:3:4:5:6:7:8", true, "1:2:3:4:5:6:7:8"},
    {"1:2:3:4:5:6:7::", true, "1:2:3:4:5:6:7:0"},
    {"::2:3:4:5:6:7:8", true, "0:2:3:4:5:6:7:8"},
    {"1:0:0:2:0:0:0:3", true, "1:0:0:2::3"},
    {"1:0:0:2:0:0:3:4", true, "1::2:0:0:3:4"},
    {"1:0:2:3:4:5:6:7", true, "1:0:2:3:4:5:6:7"},
    {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", true, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
    {"1:2:3:4:5:6:7", false, ""},
    {"1:2:3:4:5:6:7:8:9", false, ""},
    {"1:2:3:4::5:6:7:8", false, ""},
    {"12345::", false, ""},
    {"1:2:3:4:5:6:7:g", false, ""},
    {":::", false, ""},
    {"1:::2", false, ""},
    {"::1::", false, ""},
    {"1::2::3", false, ""},
    {":1::", false, ""},
    {"1::2:", false, ""},
    {":1:2:3:4:5:6:7:8", false, ""},
    {"1:2:3:4:5:6:7:8:", false, ""},
    {"fe80::1%eth0", false, ""},
    {"[::1]", false, ""},
    // An IPv4 tail in the last 32 bits, and only there.
    {"::ffff:10.1.2.3", true, "::ffff:10.1.2.3"},
    {"::FFFF:10.1.2.3", true, "::ffff:10.1.2.3"},
    {"1:2:3:4:5:6:1.2.3.4", true, "1:2:3:4:5:6:102:304"},
    {"::1.2.3.4", true, "::102:304"},
    {"1:2:3:4:5:6:7:1.2.3.4", false, ""},
    {"1:2:3:4:5:6::1.2.3.4", false, ""},
    {"1.2.3.4::", false, ""},
    {"::1.2.3.4:1", false, ""},
    {"::ffff:256.1.2.3", false, ""},
    {"::ffff:1.2.3", false, ""},
};

TEST(NetworkTest, ParsesAddressesStrictlyAndFormatsThemCanonically) {
  for (const AddressCase& c : kAddressCases) {
    NetAddress a;
    // The filler makes leftovers visible: any byte that ParseAddress does not set keeps 0x5a,
    // whether the text is accepted or refused.
    std::memset(&a, 0x5a, sizeof a);
    EXPECT_EQ(ParseAddress(c.text, &a), c.valid) << c.text;
    char text[NET_ADDRESS_TEXT_SIZE];
    // FormatAddress returns the length without the terminator, so a refused address gives 0 and an
    // empty string.
    EXPECT_EQ(FormatAddress(text, a), std::strlen(c.canonical)) << c.text;
    EXPECT_STREQ(text, c.canonical) << c.text;
    if (!c.valid) {
      // Refusal must overwrite the family, or a caller that ignores the return value would go on
      // with stale content.
      EXPECT_EQ(a.family, NET_FAMILY_NONE) << c.text;
      continue;
    }
    // This one starts from zeros while the first started from 0x5a. The memcmp below can therefore
    // hold only if parsing sets the whole struct, including bytes an IPv4 address has no use for.
    NetAddress again{};
    ASSERT_TRUE(ParseAddress(text, &again)) << c.text;
    EXPECT_EQ(std::memcmp(&a, &again, sizeof a), 0) << c.text;
  }
}

TEST(NetworkTest, TheLongestAddressFitsItsTextBuffer) {
  NetAddress a{};
  ASSERT_TRUE(ParseAddress("fff0:ffff:ffff:ffff:ffff:ffff:ffff:ffff", &a));
  char text[NET_ADDRESS_TEXT_SIZE];
  // Eight groups of four digits and seven colons make 32 + 7 = 39. No group is zero, so nothing is
  // shortened.
  EXPECT_EQ(FormatAddress(text, a), 39u);
  EXPECT_STREQ(text, "fff0:ffff:ffff:ffff:ffff:ffff:ffff:ffff");
  ASSERT_TRUE(ParseAddress("::ffff:255.255.255.255", &a));
  FormatAddress(text, a);
  // The longest mapped form has 7 + 15 = 22 characters, well below the 39 of a full IPv6 address.
  EXPECT_STREQ(text, "::ffff:255.255.255.255");
  // The longest text of any address is 39 characters; the buffer has room for 45.
  static_assert(NET_ADDRESS_TEXT_SIZE > 39);
}

// The code tells which part of the text was refused, and meant is the network after its host bits
// are cleared. Refused rows expect false and "" here, so the output is checked for them as well.
struct NetworkCase {
  const char* text;
  int code;
  bool hostBitsSet;
  const char* meant;  // FormatNetwork
};

constexpr NetworkCase kNetworkCases[] = {
    {"10.1.0.0/16", NETWORK_VALID, false, "10.1.0.0/16"},
    {"10.1.2.0/16", NETWORK_VALID, true, "10.1.0.0/16"},
    {"10.1.2.3/32", NETWORK_VALID, false, "10.1.2.3/32"},
    {"10.1.2.3/31", NETWORK_VALID, true, "10.1.2.2/31"},
    {"10.1.2.3/0", NETWORK_VALID, true, "0.0.0.0/0"},
    {"0.0.0.0/0", NETWORK_VALID, false, "0.0.0.0/0"},
    {"10.255.0.0/9", NETWORK_VALID, true, "10.128.0.0/9"},
    {"10.1.2.3/33", NETWORK_BAD_PREFIX, false, ""},
    {"10.1.2.3/100", NETWORK_BAD_PREFIX, false, ""},
    {"10.1.2.3/08", NETWORK_BAD_PREFIX, false, ""},
    {"10.1.2.3/", NETWORK_BAD_PREFIX, false, ""},
    {"10.1.2.3/-1", NETWORK_BAD_PREFIX, false, ""},
    {"10.1.2.3/+8", NETWORK_BAD_PREFIX, false, ""},
    {"10.1.2.3/ 8", NETWORK_BAD_PREFIX, false, ""},
    {"10.1.2.3/8 ", NETWORK_BAD_PREFIX, false, ""},
    {"10.1.2.3/1000", NETWORK_BAD_PREFIX, false, ""},
    {"10.1.2.3/8/8", NETWORK_BAD_PREFIX, false, ""},
    {"2001:db8::/32", NETWORK_VALID, false, "2001:db8::/32"},
    {"2001:db8::1/32", NETWORK_VALID, true, "2001:db8::/32"},
    {"::/0", NETWORK_VALID, false, "::/0"},
    {"::1/128", NETWORK_VALID, false, "::1/128"},
    {"::1/127", NETWORK_VALID, true, "::/127"},
    {"::1/129", NETWORK_BAD_PREFIX, false, ""},
    {"2001:db8::/33", NETWORK_VALID, false, "2001:db8::/33"},
    {"::ffff:10.1.0.0/112", NETWORK_VALID, false, "::ffff:10.1.0.0/112"},
    {"10.1.2/24", NETWORK_BAD_ADDRESS, false, ""},
    {"256.0.0.0/8", NETWORK_BAD_ADDRESS, false, ""},
    {"/8", NETWORK_BAD_ADDRESS, false, ""},
    {"host/8", NETWORK_BAD_ADDRESS, false, ""},
    {":::/8", NETWORK_BAD_ADDRESS, false, ""},
    {"10.1.0.0", NETWORK_NO_PREFIX, false, ""},
    {"", NETWORK_NO_PREFIX, false, ""},
};

TEST(NetworkTest, ParsesNetworksWithPrefixLengthsInRangeAndNamesTheMeantNetwork) {
  for (const NetworkCase& c : kNetworkCases) {
    Network n;
    // As with addresses, the filler shows whether a refused text still resets the flag, the base
    // and the prefix length, all of which are checked below.
    std::memset(&n, 0x5a, sizeof n);
    EXPECT_EQ(ParseNetwork(c.text, &n), c.code) << c.text;
    EXPECT_EQ(n.hostBitsSet, c.hostBitsSet) << c.text;
    char text[NET_NETWORK_TEXT_SIZE];
    FormatNetwork(text, n);
    EXPECT_STREQ(text, c.meant) << c.text;
    if (c.code != NETWORK_VALID) {
      EXPECT_EQ(n.base.family, NET_FAMILY_NONE) << c.text;
      EXPECT_EQ(n.prefixLength, 0) << c.text;
      // Each fault code in the table must have a text to report. Only the valid code has an empty
      // one, checked after the loop.
      EXPECT_STRNE(NetworkFaultText(c.code), "") << c.text;
      continue;
    }
    Network again{};
    ASSERT_EQ(ParseNetwork(text, &again), NETWORK_VALID) << c.text;
    // The formatted text names the base, so parsing it again finds no host bits even where the row
    // itself had some.
    EXPECT_FALSE(again.hostBitsSet) << c.text;
    EXPECT_EQ(std::memcmp(&again.base, &n.base, sizeof n.base), 0) << c.text;
    EXPECT_EQ(again.prefixLength, n.prefixLength) << c.text;
  }
  EXPECT_STREQ(NetworkFaultText(NETWORK_VALID), "");
}

// The address stays text because AddressTextInNetwork does the parsing, which lets rows hold host
// names and other text that is no address.
struct MatchCase {
  const char* network;
  const char* address;
  bool inside;
};

constexpr MatchCase kMatchCases[] = {
    // Both ends of an IPv4 network and one past each.
    {"10.1.0.0/16", "10.1.0.0", true},
    {"10.1.0.0/16", "10.1.255.255", true},
    {"10.1.0.0/16", "10.0.255.255", false},
    {"10.1.0.0/16", "10.2.0.0", false},
    {"10.1.2.3/32", "10.1.2.3", true},
    {"10.1.2.3/32", "10.1.2.4", false},
    {"10.128.0.0/9", "10.127.255.255", false},
    {"10.128.0.0/9", "10.128.0.0", true},
    {"10.128.0.0/9", "10.255.255.255", true},
    {"0.0.0.0/0", "255.255.255.255", true},
    // A network written with host bits set means its base.
    {"10.1.2.0/16", "10.1.9.9", true},
    // IPv4 and its mapped IPv6 form are one host.
    {"10.1.0.0/16", "::ffff:10.1.2.3", true},
    {"10.1.0.0/16", "::FFFF:a01:203", true},
    {"10.1.0.0/16", "::ffff:10.2.2.3", false},
    {"10.1.0.0/16", "::10.1.2.3", false},
    {"10.1.0.0/16", "2001:db8::10.1.2.3", false},
    {"0.0.0.0/0", "::1", false},
    {"::ffff:10.1.0.0/112", "10.1.2.3", true},
    {"::ffff:10.1.0.0/112", "10.2.2.3", false},
    {"::ffff:0:0/96", "192.0.2.1", true},
    {"::/0", "192.0.2.1", true},
    {"2001:db8::/32", "192.0.2.1", false},
    // IPv6 ends and one past.
    {"2001:db8::/32", "2001:db8::", true},
    {"2001:db8::/32", "2001:db8:ffff:ffff:ffff:ffff:ffff:ffff", true},
    {"2001:db8::/32", "2001:db7:ffff:ffff:ffff:ffff:ffff:ffff", false},
    {"2001:db8::/32", "2001:db9::", false},
    {"2001:db8::/33", "2001:db8:7fff::1", true},
    {"2001:db8::/33", "2001:db8:8000::", false},
    {"::1/128", "::1", true},
    {"::1/128", "::2", false},
    {"::/0", "ffff::1", true},
    // Host names and anything else that is no address never match.
    {"0.0.0.0/0", "host.example.com", false},
    {"::/0", "host.example.com", false},
    {"0.0.0.0/0", "10.1.2.3(1414)", false},
    {"0.0.0.0/0", "", false},
    {"0.0.0.0/0", "10.1.2.3 ", false},
    {"::/0", "fe80::1%eth0", false},
};

TEST(NetworkTest, MatchesAddressesAgainstNetworks) {
  for (const MatchCase& c : kMatchCases) {
    Network n{};
    // A network that failed to parse would also match nothing, and rows expecting false would then
    // pass for the wrong reason.
    ASSERT_EQ(ParseNetwork(c.network, &n), NETWORK_VALID) << c.network;
    EXPECT_EQ(AddressTextInNetwork(c.address, n), c.inside) << c.network << " " << c.address;
  }
}

TEST(NetworkTest, NoAddressAndNoNetworkMatchNothing) {
  Network n{};
  ASSERT_EQ(ParseNetwork("0.0.0.0/0", &n), NETWORK_VALID);
  // A /0 prefix leaves no bits to compare, so only the missing family can keep an empty address
  // out.
  EXPECT_FALSE(AddressInNetwork(NetAddress{}, n));
  NetAddress a{};
  ASSERT_TRUE(ParseAddress("0.0.0.0", &a));
  // The reverse case: an empty Network must not act as one that accepts everything, not even for
  // 0.0.0.0.
  EXPECT_FALSE(AddressInNetwork(a, Network{}));
}

TEST(NetworkTest, ViewsNeedNoTerminator) {
  const char bytes[] = {'1', '0', '.', '1', '.', '2', '.', '3', '4', '5'};
  NetAddress a{};
  ASSERT_TRUE(ParseAddress(std::string_view(bytes, 8), &a));
  EXPECT_EQ(a.bytes[3], 3);
  Network n{};
  // Ten characters end at "/8"; the 4 behind them would make the prefix 84, which is out of range
  // for IPv4.
  EXPECT_EQ(ParseNetwork(std::string_view("10.0.0.0/84", 10), &n), NETWORK_VALID);
  EXPECT_EQ(n.prefixLength, 8);
}

// The flag decides whether the name is taken apart at all: without it the expected address is the
// name itself, port and list included.
struct ConnectionCase {
  const char* name;
  bool clusterSender;
  const char* address;
};

// With the flag set, the result is the first list entry up to its "(" or ",", without the blanks
// around it. An empty first entry gives an empty result; the search does not move on to the
// second.
constexpr ConnectionCase kConnectionCases[] = {
    {"10.1.2.3", false, "10.1.2.3"},
    {"10.1.2.3(1414)", false, "10.1.2.3(1414)"},
    {"a(1),b(2)", false, "a(1),b(2)"},
    {"", false, ""},
    {"10.1.2.3(1414)", true, "10.1.2.3"},
    {"10.1.2.3", true, "10.1.2.3"},
    {"10.1.2.3(1414),10.9.9.9(1415)", true, "10.1.2.3"},
    {"10.1.2.3,10.9.9.9(1415)", true, "10.1.2.3"},
    {" 10.1.2.3 (1414)", true, "10.1.2.3"},
    {"2001:db8::1(1414)", true, "2001:db8::1"},
    {"host.example.com(1414)", true, "host.example.com"},
    {"(1414)", true, ""},
    {",10.1.2.3(1414)", true, ""},
    {"", true, ""},
};

TEST(NetworkTest, TakesTheAddressPartOfAConnectionName) {
  for (const ConnectionCase& c : kConnectionCases) {
    const std::string_view name(c.name);
    const std::string_view part = ConnectionAddress(name, c.clusterSender);
    EXPECT_EQ(std::string(part), c.address) << c.name << " " << c.clusterSender;
    // The result must be a view into name rather than into some other storage, so it lives as long
    // as name does. An empty view has no characters to locate, and its pointer is left unchecked.
    if (!part.empty()) {
      EXPECT_GE(part.data(), name.data()) << c.name;
      EXPECT_LE(part.data() + part.size(), name.data() + name.size()) << c.name;
    }
  }
}

}  // namespace

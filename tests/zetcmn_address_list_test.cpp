// Address lists: networks beside wildcard patterns in one ';' list, the address
// part taken per channel kind, the network lines, and lists without networks
// answering and logging exactly as the pattern list filter does.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/fixed.hpp"
#include "common/zetcmn/address_list.hpp"
#include "common/zetcmn/pattern.hpp"
#include "common/zetio.hpp"
#include "tests/support.hpp"

namespace {

using testing_support::RemoveFile;

class AddressListTest : public testing_support::LogFileTest {
 protected:
  AddressListTest() : LogFileTest(LOG_LEVEL_DEBUG) {}
  void SetLevel(int level) {
    SetDefaultLogIniFileParms(&parms_, level, 16);
    CopyText(parms_.LogFile, log_.c_str());
  }
};

struct ListCase {
  const char* list;
  const char* connectionName;
  bool clusterSender;
  int expected;
  ConnectionEntries entries = ConnectionEntries::kEvery;
};
constexpr ConnectionEntries kAny = ConnectionEntries::kAny;

constexpr ListCase kListCases[] = {
    // Networks, IPv4 and IPv6, against inbound names.
    {"10.1.0.0/16", "10.1.2.3", false, 0},
    {"10.1.0.0/16", "10.2.2.3", false, 8},
    {"10.1.0.0/16", "::ffff:10.1.2.3", false, 0},
    {"2001:db8::/32", "2001:db8::7", false, 0},
    {"2001:db8::/32", "2001:db9::7", false, 8},
    {"2001:db8::/32", "10.1.2.3", false, 8},
    // A host name is never inside a network, but a pattern may still accept it.
    {"0.0.0.0/0", "host.example.com", false, 8},
    {"0.0.0.0/0;host.*", "host.example.com", false, 0},
    // Inbound names are taken whole: a port makes no address.
    {"10.1.0.0/16", "10.1.2.3(1414)", false, 8},
    // A cluster-sender's address is before '(' of each entry; an allow list must
    // accept every entry, a block list blocks on any one.
    {"10.1.0.0/16", "10.1.2.3(1414)", true, 0},
    {"10.1.0.0/16", "10.9.2.3(1414),10.1.2.3(1414)", true, 8},
    {"10.1.0.0/16", "10.1.2.3(1414),10.9.2.3(1414)", true, 8},
    {"10.1.0.0/16", "10.1.2.3(1414), 10.1.9.9(1414) ,", true, 0},
    {"10.9.*", "10.9.1.1(1414),10.1.99.7(1414)", true, 8},
    {"10.9.*", "10.9.1.1(1414),evil.example.com(1414)", true, 8},
    {"10.1.99.0/24", "10.9.1.1(1414),10.1.99.7(1414)", true, 0, kAny},
    {"10.1.99.*", "10.9.1.1(1414),10.1.99.7(1414)", true, 0, kAny},
    {"10.1.99.0/24", "10.9.1.1(1414),10.9.1.2(1414)", true, 8, kAny},
    {"2001:db8::/32", "2001:db8::1(1414)", true, 0},
    // Under a network, numbers a resolver reads as an address but that are no
    // address as written are refused: not allowed, and blocked.
    {"10.1.99.0/24", "10.1.99.07(1414)", true, 0, kAny},
    {"10.1.99.0/24", "10.1.25351(1414)", true, 0, kAny},
    {"10.1.99.0/24", "0x0a016307(1414)", true, 0, kAny},
    {"10.0.0.0/8; 10.1.*", "10.1.099.7(1414)", true, 8},
    // ... and blocked under a block list of patterns alone too.
    {"10.1.99.*", "10.1.0x63.7(1414)", true, 0, kAny},
    {"10.1.99.*", "10.1.25351(1414)", true, 0, kAny},
    {"10.1.99.*", "10.9.1.1(1414),167863047(1414)", true, 0, kAny},
    {"10.1.99.*", "10.9.1.1(1414)", true, 8, kAny},
    // ... and under a block list with a network, a host name, which no network can
    // check. Without a network the patterns decide.
    {"10.1.99.0/24", "mq1.example.com(1414)", true, 0, kAny},
    {"10.1.99.*", "mq1.example.com(1414)", true, 8, kAny},
    // Patterns still see the whole name, for a cluster-sender as well.
    {"10.1.2.3", "10.1.2.3(1414)", true, 8},
    {"10.1.2.3(*)", "10.1.2.3(1414)", true, 0},
    // Mixed lists: the first accepting entry decides, in either order.
    {"10.9.*; 10.1.0.0/16", "10.1.2.3", false, 0},
    {" 10.1.0.0/16 ;10.9.*", "10.9.2.3", false, 0},
    {"10.1.0.0/16;10.9.*", "10.8.2.3", false, 8},
    // A malformed network accepts nothing; the rest of the list still counts.
    {"10.1.0.0/33", "10.1.2.3", false, 8},
    {"10.1.0/16", "10.1.2.3", false, 8},
    {"10.1.0.0/33;10.1.*", "10.1.2.3", false, 0},
    // Host bits set: the network meant.
    {"10.1.2.0/16", "10.1.99.1", false, 0},
    // The list's own rules: "*", empty, empty entries.
    {"*", "anything", false, 0},
    {"", "10.1.2.3", false, 8},
    {";;10.1.0.0/16;", "10.1.2.3", false, 0},
};

TEST_F(AddressListTest, NetworksAndPatternsShareOneList) {
  for (const ListCase& c : kListCases) {
    EXPECT_EQ(FilterConnectionAgainstList(c.connectionName, c.clusterSender, c.entries, c.list,
                                          "IP Address", &parms_),
              c.expected)
        << c.list << " | " << c.connectionName << " | " << c.clusterSender << " | "
        << (c.entries == kAny ? "any" : "every");
  }
}

TEST_F(AddressListTest, EachNetworkTriedWritesOneLineAtLevelV) {
  struct {
    const char* list;
    const char* connectionName;
    bool clusterSender;
    const char* label;
    const char* message;
  } const cases[] = {
      {"10.1.0.0/16", "10.1.2.3(1414)", true, LABEL_INFO,
       "Network matched IP Address of 10.1.2.3 to network: 10.1.0.0/16"},
      {"10.1.0.0/16", "10.2.2.3", false, LABEL_INFO,
       "Network failed on address : IP Address is 10.2.2.3 and network is 10.1.0.0/16"},
      {"10.1.0.0/16", "host\x01", false, LABEL_INFO,
       "Network failed because the address is not an IP address : IP Address is host\\x01 and "
       "network is 10.1.0.0/16"},
      {"10.1.0.0/33", "10.1.2.3", false, LABEL_ERROR,
       "Network failed because the prefix length is not a decimal from 0 to 32 (IPv4) or 0 to "
       "128 (IPv6) : IP Address is 10.1.2.3 and network is 10.1.0.0/33"},
      {"10.1/16", "10.1.2.3", false, LABEL_ERROR,
       "Network failed because the part before '/' is not an IPv4 or IPv6 address : IP Address "
       "is 10.1.2.3 and network is 10.1/16"},
  };
  SetLevel(LOG_LEVEL_VERBOSE);
  for (const auto& c : cases) {
    RemoveFile(log_);
    FilterConnectionAgainstList(c.connectionName, c.clusterSender, ConnectionEntries::kEvery, c.list, "IP Address", &parms_);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u) << c.list;
    EXPECT_NE(lines[0].find(std::string(" ") + c.label + " "), std::string::npos) << lines[0];
    EXPECT_EQ(testing_support::LogMessage(lines[0]), c.message) << c.list;
  }
  // Below level V a network writes nothing.
  SetLevel(LOG_LEVEL_NORMAL);
  RemoveFile(log_);
  FilterConnectionAgainstList("10.1.2.3", false, ConnectionEntries::kEvery, "10.1.0.0/33;10.1.0.0/16", "IP Address", &parms_);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(AddressListTest, AnOverLongNetworkIsOneEntryThatMatchesNothing) {
  // 255 characters fit an entry, 256 do not; '/' and blanks make the length.
  const std::string fits = "10.1.0.0/16" + std::string(244, ' ');
  const std::string tooLong = fits + " ";
  EXPECT_EQ(FilterConnectionAgainstList("10.1.2.3", false, ConnectionEntries::kEvery, fits.c_str(), "IP Address", &parms_), 0);
  SetLevel(LOG_LEVEL_QUIET);
  RemoveFile(log_);
  EXPECT_EQ(
      FilterConnectionAgainstList("10.1.2.3", false, ConnectionEntries::kEvery, tooLong.c_str(), "IP Address", &parms_), 8);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("longer than 255 characters"), std::string::npos);
}

// Lists without '/' against names, from a fixed table and from a seeded generator
// over the characters that matter to patterns and lists: the answer and every log
// line (level D) are those of the pattern list filter, for every name of one entry
// (a cluster-sender's name holding ',' is weighed entry by entry).
std::vector<std::string> Answer(bool viaAddressList, const std::string& name,
                                const std::string& list, bool clusterSender, int* result,
                                const LogIniFileParms* parms, const std::string& log) {
  RemoveFile(log);
  *result = viaAddressList
                ? FilterConnectionAgainstList(name.c_str(), clusterSender, ConnectionEntries::kEvery, list.c_str(),
                                              "IP Address", parms)
                : FilterStringAgainstPattern(name.c_str(), list.c_str(), "IP Address", parms);
  return testing_support::LogMessages(log);
}

TEST_F(AddressListTest, ListsWithoutNetworksAnswerAsThePatternFilter) {
  std::vector<std::pair<std::string, std::string>> pairs = {
      {"10.1.2.3", "10.1.*"},        {"10.1.2.3", "10.1.*; 10.2.*"},
      {"10.2.9.9", "10.1.*; 10.2.*"}, {"10.1.2.3", ""},
      {"10.1.2.3", "*"},             {"10.1.2.3", " * "},
      {"10.1.2.3", ";10.2.*"},       {"host(1414)", "host(*)"},
      {"a,b(1)", "a,*"},             {"10.1.2.3", "[]"},
      {"10.1.2.3", std::string(300, 'x') + ";10.*"},
  };
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  constexpr char kListChars[] = "10.2:*?#@[]!^-\\; (),a";
  constexpr char kNameChars[] = "10.2:(),a ";
  for (int i = 0; i < 1500; ++i) {
    std::string list;
    std::string name;
    for (unsigned n = next() % 12; n > 0; --n) list += kListChars[next() % (sizeof kListChars - 1)];
    for (unsigned n = next() % 10; n > 0; --n) name += kNameChars[next() % (sizeof kNameChars - 1)];
    pairs.emplace_back(name, list);
  }
  for (const auto& [name, list] : pairs) {
    ASSERT_EQ(list.find('/'), std::string::npos);
    for (bool clusterSender : {false, true}) {
      if (clusterSender && name.find(',') != std::string::npos) continue;
      int before = -1;
      int after = -1;
      const auto expected = Answer(false, name, list, clusterSender, &before, &parms_, log_);
      const auto lines = Answer(true, name, list, clusterSender, &after, &parms_, log_);
      EXPECT_EQ(after, before) << "'" << list << "' '" << name << "'";
      EXPECT_EQ(lines, expected) << "'" << list << "' '" << name << "'";
    }
  }
}

}  // namespace

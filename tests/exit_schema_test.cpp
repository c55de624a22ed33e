// The schema's list fitting: a ';'-separated pattern list longer than its field
// keeps whole patterns only, and names the ones it drops.
#include "exit/schema.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>

#include "tests/support.hpp"

namespace {

using testing_support::Repeat;
using testing_support::Show;

struct FitCase {
  std::string list;
  std::size_t capacity;
  std::string kept;     // the list as kept
  std::string dropped;  // what DroppedPatterns names
};

TEST(FitPatternList, KeepsWholePatternsOnly) {
  const std::string a2046 = Repeat('a', 2046);  // a pattern list field's capacity
  const FitCase cases[] = {
      {"", 0, "", ""},
      {"", 5, "", ""},
      {"a;bb;ccc", 8, "a;bb;ccc", ""},  // exactly fits
      {"a;bb;ccc", 9, "a;bb;ccc", ""},
      {"a;bb;ccc", 7, "a;bb", "ccc"},   // one short: the last pattern goes whole
      {"a;bb;ccc", 5, "a;bb", "ccc"},   // the ';' after bb just fits
      {"a;bb;ccc", 4, "a;bb", "ccc"},
      {"a;bb;ccc", 3, "a", "bb;ccc"},
      {"a;bb;ccc", 1, "a", "bb;ccc"},
      {"a;bb;ccc", 0, "", "a;bb;ccc"},
      {"abc;d", 2, "", "abc;d"},        // the first pattern does not fit: nothing kept
      {"abc", 2, "", "abc"},            // one pattern that does not fit
      {"a;  bb", 3, "a", "bb"},         // the dropped text without its leading blanks
      {"a;;b", 2, "a;", "b"},
      {a2046, 2046, a2046, ""},
      {a2046 + ";b", 2046, a2046, "b"},  // the ';' just past the capacity ends it
      {a2046 + "a;b", 2046, "", a2046 + "a;b"},
      {"b;" + a2046, 2046, "b", a2046},
  };
  for (const FitCase& c : cases) {
    const std::size_t kept = FitPatternList(c.list, c.capacity);
    const std::string label = Show(c.list.substr(0, 20)) + " size " +
                              std::to_string(c.list.size()) + " capacity " +
                              std::to_string(c.capacity);
    EXPECT_LE(kept, c.capacity) << label;
    EXPECT_EQ(c.list.substr(0, kept), c.kept) << label;
    EXPECT_EQ(std::string(DroppedPatterns(c.list, kept)), c.dropped) << label;
  }
}

// The keys of talvek.ini in the order the exit reads them and lint reports them,
// the per-type forms of each list among them.
TEST(Schema, KeysOfTalvekIniInTheirOrder) {
  const char* const expected[] = {
      "UseChadIniFilePath", "ChadIniFilePath", "SetConnectionName", "SetMCAUser",
      "SetSecurityExit", "SetMessageExit", "SetSendExit", "SetReceiveExit", "AllowClusRcvr",
      "AllowClusSdr", "AllowRcvr", "AllowSvrConn", "UseAllowIP", "AllowIP", "UseNamingStandard",
      "NamingStandard", "AllowIP.ClusSdr", "AllowIP.ClusRcvr", "AllowIP.Rcvr", "AllowIP.SvrConn",
      "NamingStandard.ClusSdr", "NamingStandard.ClusRcvr", "NamingStandard.Rcvr",
      "NamingStandard.SvrConn", "BlockIP", "BlockIP.ClusSdr", "BlockIP.ClusRcvr",
      "BlockIP.Rcvr", "BlockIP.SvrConn", "AuditOnly", "RefusePartnerMismatch"};
  ASSERT_EQ(kIniKeyCount, std::size(expected));
  for (std::size_t i = 0; i < kIniKeyCount; ++i) {
    EXPECT_STREQ(kIniKeys[i].name, expected[i]) << i;
    // A per-type form is read as its list is, and reported only when set.
    const std::string_view name(expected[i]);
    if (name.find('.') == std::string_view::npos) continue;
    const IniKeyRow& list = kIniKeys[FindIniKey(PerTypeBase(name))];
    EXPECT_EQ(kIniKeys[i].kind, KEY_PATTERN_LIST) << name;
    EXPECT_EQ(kIniKeys[i].capacity, list.capacity) << name;
    EXPECT_STREQ(kIniKeys[i].subject, list.subject) << name;
    EXPECT_EQ(kIniKeys[i].readUnder == nullptr, list.readUnder == nullptr) << name;
    EXPECT_EQ(unsigned{kIniKeys[i].flags},
              KEY_PER_TYPE | KEY_SHOWN_SET | (name.starts_with("NamingStandard") ? 0u : unsigned{KEY_NETWORKS}))
        << name;
  }
}

// What each channel type is to the exit: its connection name (the partner's address
// alone, or the remote definition's as written for a cluster-sender), whether it is a
// cluster type, whether it has a remote user (a server-connection channel), the keys
// of a channel's section that do not apply to it, and its file word.
TEST(Schema, ChannelTypesByRow) {
  struct TypeCase {
    const char* typeWord;
    bool inbound, cluster, remoteUser;
    unsigned notForType;
    const char* fileWord;
  };
  const TypeCase cases[] = {
      {"CLUSSDR", false, true, false, 0, "clussdr"},
      {"CLUSRCVR", true, true, false, 0, "clusrcvr"},
      {"RCVR", true, false, false, 0, "receiver"},
      {"SVRCONN", true, false, true, ChannelKeyBit("MsgExit"), "svrconn"},
  };
  ASSERT_EQ(std::size(cases), kAutoReasonCount);
  for (const TypeCase& c : cases) {
    const AutoReasonRow* row = FindAutoReasonByTypeWord(c.typeWord);
    ASSERT_NE(row, nullptr) << c.typeWord;
    EXPECT_EQ(row->inbound, c.inbound) << c.typeWord;
    EXPECT_EQ(row->cluster, c.cluster) << c.typeWord;
    EXPECT_EQ(row->remoteUser, c.remoteUser) << c.typeWord;
    EXPECT_EQ(KeysNotForType(*row), c.notForType) << c.typeWord;
    EXPECT_EQ(FileWord(*row), c.fileWord) << c.typeWord;
  }
  // The MQ layer names each row's channel type (its reason's name the row takes at
  // compile time), so the trace and the tools never show a bare number for one.
  for (const AutoReasonRow& row : kAutoReasons) {
    char buffer[MQ_NAME_BUFFER_MIN];
    EXPECT_EQ(std::string_view(GetChannelType(row.channelType, buffer)).substr(0, 6), "MQCHT_")
        << row.typeWord;
  }
  EXPECT_STREQ(kInboundChannels.text, "receiver, server-connection and cluster-receiver");
  EXPECT_STREQ(kAsDefinedChannels.text, "cluster-sender");
}

}  // namespace

// The policy keys through the simulated queue manager: per-type lists, networks in
// the address lists, the block list, audit mode and partner refusal, each decision
// read from the exit's own record of it; the level-N record of what an admission
// changed; and a configuration without the policy keys deciding and logging as
// their defaults say.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <sstream>

#include "exit/schema.hpp"
#include "tests/sim_fixture.hpp"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing_support::ReadFile;

namespace {


constexpr char kAll[] = "AllowClusSdr = Y\nAllowClusRcvr = Y\nAllowRcvr = Y\nAllowSvrConn = Y\n";

struct PolicyCase {
  const char* what;
  const char* config;  // after kAll
  MQLONG type;
  const char* channel;
  const char* conname;
  MQLONG expected;
  const char* rule;  // the record's rule key, "" when every rule admitted
  const char* line;  // a part of the exit's refusal line, "" for none
};

std::ostream& operator<<(std::ostream& os, const PolicyCase& c) { return os << c.what; }

constexpr char kPerType[] =
    "UseAllowIP = Y\nAllowIP = 10.1.*\nAllowIP.SvrConn = 10.2.*\n"
    "UseNamingStandard = Y\nNamingStandard = CL.*\nNamingStandard.SvrConn = APP.*\n";
constexpr char kBlock[] =
    "UseAllowIP = Y\nAllowIP = 10.0.0.0/8\nBlockIP = 10.66.0.0/16\nBlockIP.SvrConn = 10.77.*\n";

const PolicyCase kPolicy[] = {
    // Per-type lists replace the global list for their type only.
    {"svrconn from its own subnet with its own names", kPerType, MQCHT_SVRCONN, "APP.ONE",
     "10.2.0.5", MQXCC_OK, "", ""},
    {"svrconn from the global subnet", kPerType, MQCHT_SVRCONN, "APP.ONE", "10.1.0.5",
     MQXCC_SUPPRESS_FUNCTION, "AllowIP", "Failed IP Address Regular Expression for "},
    {"svrconn named like a cluster channel", kPerType, MQCHT_SVRCONN, "CL.ONE", "10.2.0.5",
     MQXCC_SUPPRESS_FUNCTION, "NamingStandard", "Failed NamingStandard Regular Expression for "},
    {"receiver keeps the global lists", kPerType, MQCHT_RECEIVER, "CL.ONE", "10.1.0.5", MQXCC_OK,
     "", ""},
    {"receiver from the client subnet", kPerType, MQCHT_RECEIVER, "CL.ONE", "10.2.0.5",
     MQXCC_SUPPRESS_FUNCTION, "AllowIP", "Failed IP Address Regular Expression for "},
    {"per-type list with its rule off is not read",
     "UseAllowIP = N\nAllowIP.Rcvr = 10.9.*\n", MQCHT_RECEIVER, "X", "10.1.0.5", MQXCC_OK, "",
     ""},
    {"per-type list present but empty admits every name",
     "UseAllowIP = Y\nAllowIP = 10.9.*\nAllowIP.Rcvr =\n", MQCHT_RECEIVER, "X", "192.0.2.1",
     MQXCC_OK, "", ""},
    // Networks: IPv4, IPv6, the mapped form, the cluster-sender's address part.
    {"IPv4 network", "UseAllowIP = Y\nAllowIP = 192.0.2.0/24\n", MQCHT_RECEIVER, "X",
     "192.0.2.77", MQXCC_OK, "", ""},
    {"outside the IPv4 network", "UseAllowIP = Y\nAllowIP = 192.0.2.0/24\n", MQCHT_RECEIVER, "X",
     "192.0.3.1", MQXCC_SUPPRESS_FUNCTION, "AllowIP", "Failed IP Address"},
    {"IPv6 network", "UseAllowIP = Y\nAllowIP = 2001:db8::/32\n", MQCHT_SVRCONN, "X",
     "2001:db8:1::5", MQXCC_OK, "", ""},
    {"outside the IPv6 network", "UseAllowIP = Y\nAllowIP = 2001:db8::/32\n", MQCHT_SVRCONN, "X",
     "2001:db9::5", MQXCC_SUPPRESS_FUNCTION, "AllowIP", "Failed IP Address"},
    {"IPv4-mapped form in an IPv4 network", "UseAllowIP = Y\nAllowIP = 10.1.0.0/16\n",
     MQCHT_SVRCONN, "X", "::ffff:10.1.2.3", MQXCC_OK, "", ""},
    {"host name never inside a network", "UseAllowIP = Y\nAllowIP = 10.1.0.0/16\n",
     MQCHT_SVRCONN, "X", "host.example", MQXCC_SUPPRESS_FUNCTION, "AllowIP", "Failed IP Address"},
    {"cluster-sender's every host", "UseAllowIP = Y\nAllowIP = 10.1.0.0/16\n", MQCHT_CLUSSDR,
     "X", "10.1.2.3(1414),10.1.9.9(1414)", MQXCC_OK, "", ""},
    {"cluster-sender with one host outside", "UseAllowIP = Y\nAllowIP = 10.1.0.0/16\n",
     MQCHT_CLUSSDR, "X", "10.1.2.3(1414),10.9.9.9(1414)", MQXCC_SUPPRESS_FUNCTION, "AllowIP",
     "Failed IP Address Regular Expression for "},
    // The block list inside an allowed range, and a per-type block list adding to it.
    {"inside the allowed range", kBlock, MQCHT_RECEIVER, "X", "10.1.2.3", MQXCC_OK, "", ""},
    {"blocked inside the allowed range", kBlock, MQCHT_RECEIVER, "X", "10.66.2.3",
     MQXCC_SUPPRESS_FUNCTION, "BlockIP", "Failed BlockIP for "},
    {"per-type block list for its type", kBlock, MQCHT_SVRCONN, "X", "10.77.2.3",
     MQXCC_SUPPRESS_FUNCTION, "BlockIP", "Failed BlockIP for "},
    {"per-type block list adds to the global one", kBlock, MQCHT_SVRCONN, "X", "10.66.2.3",
     MQXCC_SUPPRESS_FUNCTION, "BlockIP", "Failed BlockIP for "},
    {"another type's block list does not block", kBlock, MQCHT_RECEIVER, "X", "10.77.2.3",
     MQXCC_OK, "", ""},
    {"block list checked with AllowIP off", "BlockIP = 192.0.2.*\n", MQCHT_RECEIVER, "X",
     "192.0.2.9", MQXCC_SUPPRESS_FUNCTION, "BlockIP", "Failed BlockIP for "},
    {"empty block list blocks nothing", "BlockIP =\n", MQCHT_RECEIVER, "X", "192.0.2.9", MQXCC_OK,
     "", ""},
    {"type switch before the block list", "AllowSvrConn = N\nBlockIP = *\n", MQCHT_SVRCONN, "X",
     "192.0.2.9", MQXCC_SUPPRESS_FUNCTION, "AllowSvrConn", "is turned off: "},
};

}  // namespace

using SimPolicy = SimTableTest<PolicyCase>;

TEST_P(SimPolicy, DecidesAndRecordsTheRule) {
  const PolicyCase& c = TestCase();
  // The type switch of the last case comes after kAll: the first value of a key counts.
  WriteConfig(std::strstr(c.config, "AllowSvrConn") != nullptr
                  ? std::string(c.config) + "AllowRcvr = Y\n"
                  : std::string(kAll) + c.config);
  qmsim::ExitInstance exit = Instance();
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  EXPECT_EQ(exit.Define(MakeChannel(c.type, c.channel, c.conname)), c.expected);
  const AdmissionDecision d = exit.decision();
  const AdmissionRule* rule = DecidingRule(d);
  EXPECT_EQ(rule != nullptr ? std::string(RuleKey(*rule, exit.parms().ExitReason)) : "", c.rule);
  EXPECT_EQ(d.flags, DECISION_MADE);
  // The refusing rule's code, and nothing for an admission (the simulator passes 0).
  EXPECT_EQ(exit.parms().Feedback, rule != nullptr ? rule->feedback : 0);
  if (Pattern() == qmsim::CallingPattern::kWithInit) {
    EXPECT_EQ(exit.Term(), MQXCC_OK);
    EXPECT_EQ(DecidingRule(exit.decision()), nullptr) << "cleared by the next call";
  }

  std::vector<std::string> refusals;
  for (const auto& m : Messages(HomeLog())) {
    if (m.find("Failed ") == 0 || m.find("Automatic channel creation") == 0) refusals.push_back(m);
  }
  if (c.line[0] == '\0') {
    EXPECT_THAT(refusals, ::testing::IsEmpty());
  } else {
    ASSERT_EQ(refusals.size(), 1u) << ReadFile(HomeLog());
    EXPECT_THAT(refusals[0], HasSubstr(c.line));
    EXPECT_THAT(refusals[0], HasSubstr(std::string("ConName='") + c.conname + "'"));
    EXPECT_THAT(refusals[0], ::testing::EndsWith(" Feedback=" + std::to_string(rule->feedback)));
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, SimPolicy, InBothPatterns(kPolicy));

// The rule reaches the record, and so talvek-check's report, whatever the log says:
// at level Q, and with a log file that cannot be opened at all.
TEST_F(SimTest, TheDecisionRecordDoesNotDependOnTheLog) {
  for (const std::string& log : {std::string("LogMode = Q\n"),
                                "LogFile = " + home_->path() + "no/such/dir/x.log\n"}) {
    home_->Write("talvek.ini", log + kAll + "UseNamingStandard = Y\nNamingStandard = APP.*\n");
    qmsim::ExitInstance exit(module());
    ASSERT_EQ(exit.Init(), MQXCC_OK);
    EXPECT_EQ(exit.Define(MakeChannel(MQCHT_RECEIVER, "OTHER")), MQXCC_SUPPRESS_FUNCTION);
    const AdmissionRule* rule = DecidingRule(exit.decision());
    ASSERT_NE(rule, nullptr) << log;
    EXPECT_EQ(rule->id, RULE_NAMING_STANDARD);
    EXPECT_EQ(exit.Define(MakeChannel(MQCHT_RECEIVER, "APP.1")), MQXCC_OK);
    EXPECT_EQ(exit.decision().rule, 0);
    EXPECT_EQ(exit.decision().flags, DECISION_MADE);
    EXPECT_EQ(exit.Term(), MQXCC_OK);
  }
}

// The record lies after the block's address, which alone is what the user area
// shows in the exit's trace: every call starts with the record cleared.
TEST_F(SimTest, TheUserAreaTraceShowsOnlyTheBlock) {
  WriteConfig(std::string("LogMode = V\n") + kAll + "UseAllowIP = Y\nAllowIP = 10.9.*\n");
  qmsim::ExitInstance exit(module());
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  EXPECT_EQ(exit.Define(MakeChannel(MQCHT_RECEIVER, "X")), MQXCC_SUPPRESS_FUNCTION);
  EXPECT_NE(exit.decision().rule, 0);
  EXPECT_EQ(exit.Define(MakeChannel(MQCHT_RECEIVER, "X")), MQXCC_SUPPRESS_FUNCTION);
  EXPECT_EQ(exit.Term(), MQXCC_OK);
  std::vector<std::string> areas;
  for (const auto& m : Messages(HomeLog())) {
    const std::size_t at = m.find("ExitUserArea = ");
    if (at != std::string::npos) areas.push_back(m.substr(at + 15));
  }
  ASSERT_EQ(areas.size(), 4u);
  for (const std::string& a : areas) {
    EXPECT_EQ(a.substr(2 * kDecisionOffset), std::string(2 * (16 - kDecisionOffset), '0')) << a;
  }
}

TEST_F(SimTest, AuditOnlyAdmitsAndSaysWhatItWouldRefuse) {
  WriteConfig(std::string("LogMode = Q\nAuditOnly = Y\nAllowRcvr = Y\nAllowSvrConn = N\n"
                          "SetMCAUser = Y\nUseAllowIP = Y\nAllowIP = 10.9.*\n"
                          "BlockIP = 10.20.*\n"));
  home_->Write("qm1.receiver.ini", "[TO.QM1]\nMCAUser = app1\n");
  qmsim::ExitInstance exit(module());
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  MQCD cd;
  EXPECT_EQ(exit.Define(MakeChannel(MQCHT_RECEIVER, "TO.QM1"), &cd), MQXCC_OK);
  EXPECT_EQ(exit.parms().Feedback, MQFB_NONE) << "nothing is refused, so no code is given";
  AdmissionDecision d = exit.decision();
  EXPECT_EQ(d.flags, DECISION_MADE | DECISION_WOULD_REFUSE);
  ASSERT_NE(DecidingRule(d), nullptr);
  EXPECT_EQ(DecidingRule(d)->id, RULE_BLOCK_IP) << "the first rule that would refuse";
  EXPECT_EQ(std::string(cd.MCAUserIdentifier, 4), "app1") << "the overrides are applied";
  EXPECT_EQ(exit.Define(MakeChannel(MQCHT_SVRCONN, "TO.QM1", "10.9.0.1")), MQXCC_OK);
  d = exit.decision();
  ASSERT_NE(DecidingRule(d), nullptr);
  EXPECT_EQ(DecidingRule(d)->id, RULE_TYPE_SWITCH);
  EXPECT_EQ(exit.Define(MakeChannel(MQCHT_RECEIVER, "TO.QM1", "10.9.0.1")), MQXCC_OK);
  EXPECT_EQ(exit.decision().flags, DECISION_MADE) << "nothing would refuse it";
  EXPECT_EQ(exit.Term(), MQXCC_OK);
  const std::string identity = "QMgr='QM1' ChlName='TO.QM1' ConName='10.20.30.40(1414)' "
                               "RemoteUserID='mqm'";
  EXPECT_THAT(
      Messages(HomeLog()),
      ElementsAre(
          "AuditOnly is Y: no channel is refused; each channel a rule would refuse is admitted "
          "and logged",
          "AuditOnly: the channel would be refused by BlockIP: Failed BlockIP for " + identity,
          "AuditOnly: the channel would be refused by AllowIP: Failed IP Address Regular "
          "Expression for " + identity,
          "AuditOnly: the channel would be refused by AllowSvrConn: Automatic channel creation "
          "for MQXR_AUTO_SVRCONN is turned off: QMgr='QM1' ChlName='TO.QM1' "
          "ConName='10.9.0.1' RemoteUserID='mqm'"));
}

struct PartnerCase {
  const char* what;
  const char* config;
  // the per-channel file; null: none; "-": one that cannot be looked at; "/": a
  // directory in its place
  const char* file;
  MQLONG expected;
  bool refusalLine;
  const char* mcaUser;  // after the call
};

std::ostream& operator<<(std::ostream& os, const PartnerCase& c) { return os << c.what; }

const PartnerCase kPartner[] = {
    {"mismatch refused", "RefusePartnerMismatch = Y\n", "[TO.QM1]\nPartner = QM9\nMCAUser = a1\n",
     MQXCC_SUPPRESS_FUNCTION, true, "mqm"},
    {"match admitted", "RefusePartnerMismatch = Y\n", "[TO.QM1]\nPartner = QM2\nMCAUser = a1\n",
     MQXCC_OK, false, "a1"},
    {"no patterns admitted", "RefusePartnerMismatch = Y\n", "[TO.QM1]\nMCAUser = a1\n", MQXCC_OK,
     false, "a1"},
    {"no file admitted", "RefusePartnerMismatch = Y\n", nullptr, MQXCC_OK, false, "mqm"},
    {"unreadable file refused", "RefusePartnerMismatch = Y\n", "-", MQXCC_SUPPRESS_FUNCTION, true,
     "mqm"},
    {"a directory in the file's place refused", "RefusePartnerMismatch = Y\n", "/",
     MQXCC_SUPPRESS_FUNCTION, true, "mqm"},
    {"default N keeps the old rule", "", "[TO.QM1]\nPartner = QM9\nMCAUser = a1\n", MQXCC_OK,
     false, "mqm"},
};

using SimPartner = SimTableTest<PartnerCase>;

TEST_P(SimPartner, RefusesAPartnerThatFailsItsPatterns) {
  const PartnerCase& c = TestCase();
  WriteConfig(std::string("LogMode = Q\nAllowRcvr = Y\nSetMCAUser = Y\n") + c.config);
  const std::string file = home_->path() + "qm1.receiver.ini";
  if (c.file != nullptr && std::string(c.file) == "-") {
    // A link to itself: the file may be there, but cannot be looked at.
    ASSERT_EQ(::symlink(file.c_str(), file.c_str()), 0);
  } else if (c.file != nullptr && std::string(c.file) == "/") {
    ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);
  } else if (c.file != nullptr) {
    home_->Write("qm1.receiver.ini", c.file);
  }
  qmsim::ExitInstance exit = Instance();
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  MQCD cd;
  qmsim::Channel channel = MakeChannel(MQCHT_RECEIVER, "TO.QM1");
  channel.mca_user = "mqm";
  EXPECT_EQ(exit.Define(channel, &cd), c.expected);
  const AdmissionRule* rule = DecidingRule(exit.decision());
  EXPECT_EQ(rule != nullptr && rule->id == RULE_PARTNER, c.expected != MQXCC_OK);
  EXPECT_EQ(FieldText(cd.MCAUserIdentifier), c.mcaUser);
  EXPECT_EQ(exit.Term(), MQXCC_OK);
  bool found = false;
  for (const auto& m : Messages(HomeLog())) {
    found = found || m == "Failed Partner Name for QMgr='QM1' ChlName='TO.QM1' "
                          "ConName='10.20.30.40(1414)' PartnerName='QM2' Feedback=65541";
  }
  EXPECT_EQ(found, c.refusalLine) << ReadFile(HomeLog());
}

INSTANTIATE_TEST_SUITE_P(Files, SimPartner, InBothPatterns(kPartner));

TEST_F(SimTest, AuditOnlyMakesAPartnerRefusalAWouldRefuse) {
  WriteConfig("LogMode = Q\nAuditOnly = Y\nAllowRcvr = Y\nRefusePartnerMismatch = Y\n");
  home_->Write("qm1.receiver.ini", "[TO.QM1]\nPartner = QM9\n");
  qmsim::ExitInstance exit(module());
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  EXPECT_EQ(exit.Define(MakeChannel(MQCHT_RECEIVER, "TO.QM1")), MQXCC_OK);
  const AdmissionDecision d = exit.decision();
  EXPECT_EQ(d.flags, DECISION_MADE | DECISION_WOULD_REFUSE);
  ASSERT_NE(DecidingRule(d), nullptr);
  EXPECT_EQ(DecidingRule(d)->id, RULE_PARTNER);
  EXPECT_EQ(exit.Term(), MQXCC_OK);
}

// At level N the log names the user and exits an admitted channel was given.
TEST_F(SimTest, LevelNNamesWhatAnAdmissionChanged) {
  WriteConfig("LogMode = N\nAllowRcvr = Y\nSetMCAUser = Y\nSetSecurityExit = Y\n");
  home_->Write("qm1.receiver.ini", "[TO.QM1]\nMCAUser = app\x01x\nScyExit = /x/scy(S)\n");
  qmsim::ExitInstance exit(module());
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  EXPECT_EQ(exit.Define(MakeChannel(MQCHT_RECEIVER, "TO.QM1")), MQXCC_OK);
  EXPECT_EQ(exit.Define(MakeChannel(MQCHT_RECEIVER, "OTHER")), MQXCC_OK);
  EXPECT_EQ(exit.Term(), MQXCC_OK);
  const auto messages = Messages(HomeLog());
  ASSERT_EQ(messages.size(), 3u) << ReadFile(HomeLog());
  EXPECT_THAT(messages[0], HasSubstr("Allowing automatic channel creation: "));
  EXPECT_EQ(messages[1],
            "Changed automatic channel definition: QMgr='QM1' ChlName='TO.QM1' "
            "ConName='10.20.30.40(1414)' RemoteUserID='mqm' changes: MCAUser='app\\x01x' "
            "ScyExit='/x/scy(S)'");
  // Nothing changed for a channel without a section: no record.
  EXPECT_THAT(messages[2], HasSubstr("ChlName='OTHER'"));
}

TEST_F(SimTest, PolicySettingsAreReportedOnlyWhenSet) {
  const std::string base = "LogMode = V\nRotateLogDaily = N\nAllowRcvr = Y\n";
  auto settings = [&](const std::string& extra) {
    WriteConfig(base + extra);
    testing_support::RemoveFile(HomeLog());
    qmsim::ExitInstance exit(module());
    EXPECT_EQ(exit.Init(), MQXCC_OK);
    EXPECT_EQ(exit.Term(), MQXCC_OK);
    std::vector<std::string> policy;
    for (const auto& m : Messages(HomeLog())) {
      for (const char* key : {"BlockIP", "AllowIP.", "AuditOnly =", "RefusePartnerMismatch"}) {
        if (m.find(key) == 0) policy.push_back(m);
      }
    }
    return policy;
  };
  EXPECT_THAT(settings(""), ::testing::IsEmpty());
  EXPECT_THAT(settings("UseAllowIP = Y\nAllowIP.SvrConn = 10.1.0.0/16\nBlockIP = 10.1.9.*\n"
                       "AuditOnly = Y\nRefusePartnerMismatch = Y\n"),
              ElementsAre("AllowIP.SvrConn = 10.1.0.0/16", "BlockIP = 10.1.9.*", "AuditOnly = Y",
                          "RefusePartnerMismatch = Y"));
}

// A configuration without the policy keys decides and logs as one that spells
// their defaults: over the shipped example and its channels, every answer and every
// message is the same with AuditOnly = N and RefusePartnerMismatch = N added.
TEST_F(SimTest, AbsentPolicyKeysAreTheirDefaults) {
  const std::string examples = std::string(TALVEK_SOURCE_DIR) + "/examples/";
  std::string config = ReadFile(examples + "talvek.ini");
  if (!config.empty() && config.back() != '\n') config += '\n';
  // The example's log and per-channel directory lines point elsewhere: the first
  // value of a key counts, so the test's own lines go first.
  const std::string own = "LogMode = V\nRotateLogDaily = N\nUseChadIniFilePath = N\n";
  home_->Write("talvek.receiver.ini", ReadFile(examples + "talvek.receiver.ini"));
  std::vector<qmsim::Channel> channels;
  std::istringstream list(ReadFile(examples + "channels.txt"));
  for (std::string line; std::getline(list, line);) {
    std::istringstream words(line);
    std::string type, name, conname, user, partner;
    if (!(words >> type >> name >> conname) || type[0] == '#') continue;
    words >> user >> partner;
    qmsim::Channel c = MakeChannel(qmsim::ChannelTypeFromName(type), name, conname, user);
    c.partner = partner;
    channels.push_back(c);
  }
  ASSERT_FALSE(channels.empty());
  auto run = [&](const std::string& extra) {
    testing_support::RemoveFile(HomeLog());
    WriteConfig(own + config + extra);
    std::vector<MQLONG> answers;
    qmsim::ExitInstance exit(module());
    EXPECT_EQ(exit.Init(), MQXCC_OK);
    for (const qmsim::Channel& c : channels) answers.push_back(exit.Define(c));
    EXPECT_EQ(exit.Term(), MQXCC_OK);
    std::vector<std::string> messages;
    for (const std::string& m : Messages(HomeLog())) {
      // The block's address differs from run to run; nothing else may.
      if (m.find("pMG = ") == std::string::npos) messages.push_back(m);
    }
    return std::make_pair(answers, messages);
  };
  const auto without = run("");
  const auto with = run("AuditOnly = N\nRefusePartnerMismatch = N\n");
  EXPECT_EQ(without.first, with.first);
  EXPECT_EQ(without.second, with.second);
  EXPECT_GT(without.second.size(), channels.size());
}

// A per-type list whose only pattern does not fit a record is cut to nothing: the
// type then has an empty list, which admits nothing, never the global list.
TEST_F(SimTest, APerTypeListCutToNothingDoesNotFallBackToTheGlobalList) {
  WriteConfig(std::string(kAll) + "UseAllowIP = Y\nAllowIP = *\nAllowIP.Rcvr = " +
              std::string(MYFILE_MAX_RECLEN + 10, '1') + "\n");
  qmsim::ExitInstance exit(module());
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  EXPECT_EQ(exit.Define(MakeChannel(MQCHT_RECEIVER, "X")), MQXCC_SUPPRESS_FUNCTION);
  EXPECT_EQ(exit.Define(MakeChannel(MQCHT_SVRCONN, "X")), MQXCC_OK);
  EXPECT_EQ(exit.Term(), MQXCC_OK);
}

// The channel-definition overrides through the simulated queue manager: which
// per-channel file is read, which fields of the proposed definition are written,
// blanked or kept, the partner check, and the exit lists of newer definitions.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <regex>

#include "common/fixed.hpp"
#include "tests/sim_fixture.hpp"

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::ReadFile;

namespace {

const std::string kAllowAll =
    "LogMode = V\nRotateLogDaily = N\nAllowRcvr = Y\nAllowSvrConn = Y\nAllowClusSdr = Y\n"
    "AllowClusRcvr = Y\n";
const std::string kAllSwitches =
    "SetConnectionName = Y\nSetMCAUser = Y\nSetSecurityExit = Y\nSetMessageExit = Y\n"
    "SetSendExit = Y\nSetReceiveExit = Y\n";

// The widths of the fixed fields the overrides write, from the definition's layout.
constexpr std::size_t kMCAUser = sizeof(MQCD::MCAUserIdentifier);
constexpr std::size_t kConName = sizeof(MQCD::ConnectionName);
constexpr std::size_t kExitName = sizeof(MQCD::MsgExit);  // every exit name field
constexpr std::size_t kExitData = sizeof(MQCD::MsgUserData);
static_assert(sizeof(MQCD::SecurityExit) == kExitName && sizeof(MQCD::ReceiveExit) == kExitName);

std::string Padded(const std::string& value, std::size_t width) {
  std::string s = value.substr(0, width);
  s.resize(width, ' ');
  return s;
}

template <std::size_t M>
std::string Whole(const char (&field)[M]) {
  return std::string(field, M);
}

// The ten MQCD fields the overrides can write, by name, each read whole.
const std::map<std::string, std::function<std::string(const MQCD&)>> kFields = {
    {"ConnectionName", [](const MQCD& cd) { return Whole(cd.ConnectionName); }},
    {"MCAUserIdentifier", [](const MQCD& cd) { return Whole(cd.MCAUserIdentifier); }},
    {"SecurityExit", [](const MQCD& cd) { return Whole(cd.SecurityExit); }},
    {"SecurityUserData", [](const MQCD& cd) { return Whole(cd.SecurityUserData); }},
    {"MsgExit", [](const MQCD& cd) { return Whole(cd.MsgExit); }},
    {"MsgUserData", [](const MQCD& cd) { return Whole(cd.MsgUserData); }},
    {"SendExit", [](const MQCD& cd) { return Whole(cd.SendExit); }},
    {"SendUserData", [](const MQCD& cd) { return Whole(cd.SendUserData); }},
    {"ReceiveExit", [](const MQCD& cd) { return Whole(cd.ReceiveExit); }},
    {"ReceiveUserData", [](const MQCD& cd) { return Whole(cd.ReceiveUserData); }},
};

// A receiver channel whose template proposes a value for every field above.
qmsim::Channel ProposedChannel(const std::string& name = "TO.QM1") {
  qmsim::Channel c = MakeChannel(MQCHT_RECEIVER, name, "10.20.30.40(1414)");
  c.mca_user = "lowpriv";
  c.security = {"/opt/scy(Check)", "scydata"};
  c.message = {"/opt/msg(Msg)", "msgdata"};
  c.send = {"/opt/snd(Send)", "snddata"};
  c.receive = {"/opt/rcv(Rcv)", "rcvdata"};
  return c;
}

std::map<std::string, std::string> Fields(const MQCD& cd) {
  std::map<std::string, std::string> out;
  for (const auto& [name, read] : kFields) out[name] = read(cd);
  return out;
}

// The fields of a definition as MakeDefinition proposed them for c.
std::map<std::string, std::string> ProposedFields(const qmsim::Channel& c) {
  return Fields(qmsim::MakeDefinition(c));
}

// Expected changes written "Field=value|Field=value"; every other field stays as
// proposed. A value is compared blank-padded to its field.
std::map<std::string, std::string> Expected(const qmsim::Channel& c, const std::string& changes) {
  std::map<std::string, std::string> out = ProposedFields(c);
  std::size_t p = 0;
  while (p < changes.size()) {
    std::size_t bar = changes.find('|', p);
    if (bar == std::string::npos) bar = changes.size();
    std::string item = changes.substr(p, bar - p);
    std::size_t eq = item.find('=');
    std::string name = item.substr(0, eq);
    EXPECT_EQ(out.count(name), 1u) << "no field " << name;
    out[name] = Padded(item.substr(eq + 1), out[name].size());
    p = bar + 1;
  }
  return out;
}

struct OverrideCase {
  const char* what;
  const char* switches;  // talvek.ini lines
  const char* file;      // qm1.receiver.ini
  const char* changes;   // fields written, see Expected
  const char* line;      // a message the call must log, "" for none
};

std::ostream& operator<<(std::ostream& os, const OverrideCase& c) { return os << c.what; }

const char kFullSection[] =
    "[TO.QM1]\nConName = 10.9.9.9(1415)\nMCAUser = app1\nScyExit = /x/scy(S)\nScyData = sd\n"
    "MsgExit = /x/msg(M)\nMsgData = md\nSendExit = /x/snd(S)\nSendData = nd\n"
    "RcvExit = /x/rcv(R)\nRcvData = rd\n";

const OverrideCase kOverrideCases[] = {
    {"all switches N write nothing", "", kFullSection, "", "Skipping partner name checking."},
    {"all switches Y write every field", kAllSwitches.c_str(), kFullSection,
     "ConnectionName=10.9.9.9(1415)|MCAUserIdentifier=app1|SecurityExit=/x/scy(S)|"
     "SecurityUserData=sd|MsgExit=/x/msg(M)|MsgUserData=md|SendExit=/x/snd(S)|"
     "SendUserData=nd|ReceiveExit=/x/rcv(R)|ReceiveUserData=rd",
     "Setting RcvData = rd"},
    {"connection name only", "SetConnectionName = Y\n", kFullSection,
     "ConnectionName=10.9.9.9(1415)", "Setting ConName = 10.9.9.9(1415)"},
    {"empty connection name keeps the proposed one", "SetConnectionName = Y\n",
     "[TO.QM1]\nConName =\nMCAUser = app1\n", "", ""},
    {"MCA user only", "SetMCAUser = Y\n", kFullSection, "MCAUserIdentifier=app1",
     "Setting MCAUser = app1"},
    {"empty MCA user keeps the proposed one", "SetMCAUser = Y\n", "[TO.QM1]\nConName = x\n", "",
     "MCAUser is empty: MCAUserIdentifier stays as proposed"},
    {"MCA user is not taken from default", "SetMCAUser = Y\nSetConnectionName = Y\n",
     "[default]\nMCAUser = app1\nConName = 10.1.1.1\n", "",
     "MCAUser is empty: MCAUserIdentifier stays as proposed"},
    {"security exit only", "SetSecurityExit = Y\n", kFullSection,
     "SecurityExit=/x/scy(S)|SecurityUserData=sd", "Setting ScyData = sd"},
    {"security exit without data blanks the data", "SetSecurityExit = Y\n",
     "[TO.QM1]\nScyExit = /x/scy(S)\n", "SecurityExit=/x/scy(S)|SecurityUserData=",
     "Setting ScyData = "},
    {"empty security exit keeps exit and data", "SetSecurityExit = Y\n",
     "[TO.QM1]\nScyExit =\nScyData = sd\n", "",
     "ScyExit is empty: SecurityExit and SecurityUserData stay as proposed"},
    {"security exit from default when the channel's value is empty", "SetSecurityExit = Y\n",
     "[TO.QM1]\nScyExit =\n[default]\nScyExit = /d/scy(S)\nScyData = dd\n",
     "SecurityExit=/d/scy(S)|SecurityUserData=dd", ""},
    {"channel's data with default's exit", "SetSecurityExit = Y\n",
     "[TO.QM1]\nScyData = cd\n[default]\nScyExit = /d/scy(S)\nScyData = dd\n",
     "SecurityExit=/d/scy(S)|SecurityUserData=cd", ""},
    {"message exit only", "SetMessageExit = Y\n", kFullSection,
     "MsgExit=/x/msg(M)|MsgUserData=md", "Setting MsgExit = /x/msg(M)"},
    {"send exit only", "SetSendExit = Y\n", kFullSection, "SendExit=/x/snd(S)|SendUserData=nd",
     "Setting SendData = nd"},
    {"receive exit only", "SetReceiveExit = Y\n", kFullSection,
     "ReceiveExit=/x/rcv(R)|ReceiveUserData=rd", "Setting RcvExit = /x/rcv(R)"},
    {"empty message, send and receive exits blank them",
     "SetMessageExit = Y\nSetSendExit = Y\nSetReceiveExit = Y\n", "[TO.QM1]\nMsgExit =\n",
     "MsgExit=|MsgUserData=|SendExit=|SendUserData=|ReceiveExit=|ReceiveUserData=",
     "Setting SendExit = "},
    {"no section for the channel: exits from default, others kept", kAllSwitches.c_str(),
     "[OTHER]\nMCAUser = x\nConName = y\n[default]\nMsgExit = /d/msg(M)\nRcvData = drd\n",
     "MsgExit=/d/msg(M)|MsgUserData=|SendExit=|SendUserData=|ReceiveExit=|"
     "ReceiveUserData=drd",
     "ScyExit is empty: SecurityExit and SecurityUserData stay as proposed"},
    {"section name differing in case does not match", "SetMessageExit = Y\nSetMCAUser = Y\n",
     "[to.qm1]\nMsgExit = /c/msg(M)\nMCAUser = app1\n[default]\nMsgExit = /d/msg(M)\n",
     "MsgExit=/d/msg(M)|MsgUserData=", ""},
    {"an empty file gives empty values", kAllSwitches.c_str(), "",
     "MsgExit=|MsgUserData=|SendExit=|SendUserData=|ReceiveExit=|ReceiveUserData=",
     "MCAUser is empty: MCAUserIdentifier stays as proposed"},
};

}  // namespace

class SimOverrides : public SimTest {
 protected:
  MQCD DefineProposed(const qmsim::Channel& c, qmsim::ExitLists* lists = nullptr,
                      qmsim::CallingPattern pattern = qmsim::CallingPattern::kWithInit) {
    qmsim::ExitInstance exit(module(), pattern);
    EXPECT_EQ(exit.Init(), MQXCC_OK);
    MQCD cd;
    EXPECT_EQ(exit.Define(c, &cd, 0, lists), MQXCC_OK);
    EXPECT_EQ(exit.Term(), MQXCC_OK);
    return cd;
  }
};

class SimOverrideMatrix
    : public SimOverrides,
      public ::testing::WithParamInterface<std::tuple<OverrideCase, qmsim::CallingPattern>> {};

TEST_P(SimOverrideMatrix, WritesBlanksOrKeepsEachField) {
  const OverrideCase& c = std::get<0>(GetParam());
  WriteConfig(kAllowAll + c.switches);
  home_->Write("qm1.receiver.ini", c.file);
  qmsim::Channel channel = ProposedChannel();
  MQCD cd = DefineProposed(channel, nullptr, std::get<1>(GetParam()));
  EXPECT_EQ(Fields(cd), Expected(channel, c.changes));
  auto messages = Messages(HomeLog());
  if (*c.line != '\0') {
    EXPECT_THAT(messages, Contains(std::string(c.line))) << ReadFile(HomeLog());
  }
  EXPECT_THAT(messages, Contains(HasSubstr("Allowing automatic channel creation: ")));
  EXPECT_EQ(ReadFile(DefaultLog()), "");
}

INSTANTIATE_TEST_SUITE_P(Switches, SimOverrideMatrix, InBothPatterns(kOverrideCases));

// Called without MQXR_INIT, a definition writes the lines it writes in an initialised
// instance (after those of its own initialisation and its line that says so, and
// before those of its block's release), and gives the same fields.
TEST_F(SimOverrides, BothCallingPatternsWriteTheSameDefinitionLines) {
  static const std::regex block("pMG = [^ ]+ : ExitUserArea = [0-9A-F]+");
  for (const OverrideCase& c : kOverrideCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines[2];
    std::map<std::string, std::string> fields[2];
    for (int p = 0; p < 2; ++p) {
      WriteConfig(kAllowAll + c.switches);
      home_->Write("qm1.receiver.ini", c.file);
      testing_support::RemoveFile(HomeLog());
      qmsim::ExitInstance exit(module(), kCallingPatterns[p]);
      ASSERT_EQ(exit.Init(), MQXCC_OK);
      const std::size_t before = Messages(HomeLog()).size();
      MQCD cd;
      EXPECT_EQ(exit.Define(ProposedChannel(), &cd), MQXCC_OK);
      const auto messages = Messages(HomeLog());
      auto first = messages.begin() + static_cast<long>(before);
      auto last = messages.end();
      if (kCallingPatterns[p] == qmsim::CallingPattern::kNoInit) {
        first = std::find_if(first, last, IsNoInitLine);
        ASSERT_NE(first, last) << ReadFile(HomeLog());
        ++first;
        ASSERT_TRUE(last - first >= 1 && *(last - 1) == std::string(69, '-'));
        --last;  // the release of the block, at level V
      }
      for (auto m = first; m != last; ++m) {
        lines[p].push_back(std::regex_replace(*m, block, "pMG = P : ExitUserArea = A"));
      }
      fields[p] = Fields(cd);
      EXPECT_EQ(exit.Term(), MQXCC_OK);
    }
    EXPECT_THAT(lines[0], Contains(HasSubstr("Allowing automatic channel creation: ")));
    EXPECT_EQ(lines[1], lines[0]);
    EXPECT_EQ(fields[1], fields[0]);
  }
}

// Each value at its capacity fills its field without a blank. One more character
// would be cut into another user, address or exit: the value is not used, what it
// sets (an exit with its data) stays as proposed, and an error line names the file,
// the key and the field's width.
TEST_F(SimOverrides, ValuesAtAndOnePastEachFieldWidth) {
  struct Width {
    const char* key;
    const char* field;
    std::size_t width;
    const char* pairedField;  // the other field of an exit pair, kept with it
  };
  const Width widths[] = {
      {"ConName", "ConnectionName", 264, nullptr},
      {"MCAUser", "MCAUserIdentifier", 12, nullptr},
      {"ScyExit", "SecurityExit", 128, "SecurityUserData"},
      {"ScyData", "SecurityUserData", 32, "SecurityExit"},
      {"MsgExit", "MsgExit", 128, "MsgUserData"},
      {"MsgData", "MsgUserData", 32, "MsgExit"},
      {"SendExit", "SendExit", 128, "SendUserData"},
      {"SendData", "SendUserData", 32, "SendExit"},
      {"RcvExit", "ReceiveExit", 128, "ReceiveUserData"},
      {"RcvData", "ReceiveUserData", 32, "ReceiveExit"},
  };
  WriteConfig(kAllowAll + kAllSwitches);
  const std::string file = home_->path() + "qm1.receiver.ini";
  const qmsim::Channel channel = ProposedChannel();
  const auto proposed = ProposedFields(channel);
  // Every value at its width.
  std::string atWidth = "[TO.QM1]\n";
  char fill = 'a';
  for (const Width& w : widths) {
    atWidth += std::string(w.key) + " = " + std::string(w.width - 1, fill++) + "Z\n";
  }
  home_->Write("qm1.receiver.ini", atWidth);
  MQCD cd = DefineProposed(channel);
  for (const Width& w : widths) {
    SCOPED_TRACE(w.key);
    EXPECT_EQ(kFields.at(w.field)(cd), std::string(w.width - 1, 'a' + (&w - widths)) + "Z");
  }
  // One key at a time one past its width, the others at theirs.
  for (const Width& w : widths) {
    SCOPED_TRACE(std::string(w.key) + " one past its width");
    testing_support::RemoveFile(HomeLog());
    std::string section = "[TO.QM1]\n";
    for (const Width& o : widths) {
      section += std::string(o.key) + " = " + std::string(o.width, 'v') +
                 (&o == &w ? "X" : "") + "\n";
    }
    home_->Write("qm1.receiver.ini", section);
    cd = DefineProposed(channel);
    for (const Width& o : widths) {
      const bool kept = &o == &w || (w.pairedField != nullptr && o.field == w.pairedField);
      EXPECT_EQ(kFields.at(o.field)(cd), kept ? proposed.at(o.field) : std::string(o.width, 'v'))
          << o.field;
    }
    const std::string error = "Per-channel file '" + file + "': " + w.key + " is " +
                              std::to_string(w.width + 1) + " characters long, more than the " +
                              std::to_string(w.width) +
                              " of its field; it is not used and what it sets stays as proposed";
    auto messages = Messages(HomeLog());
    EXPECT_EQ(std::count(messages.begin(), messages.end(), error), 1) << ReadFile(HomeLog());
  }
  // The same from the section "default", at level Q.
  WriteConfig("LogMode = Q\nAllowRcvr = Y\nSetMessageExit = Y\n");
  testing_support::RemoveFile(HomeLog());
  home_->Write("qm1.receiver.ini", "[default]\nMsgExit = " + std::string(129, 'd') + "\n");
  cd = DefineProposed(channel);
  EXPECT_EQ(Whole(cd.MsgExit), proposed.at("MsgExit"));
  EXPECT_EQ(Whole(cd.MsgUserData), proposed.at("MsgUserData"));
  EXPECT_THAT(Messages(HomeLog()),
              ::testing::ElementsAre("Per-channel file '" + file +
                                     "': MsgExit is 129 characters long, more than the 128 of "
                                     "its field; it is not used and what it sets stays as "
                                     "proposed"));
  // A shorter value is padded with blanks to the whole field.
  WriteConfig(kAllowAll + kAllSwitches);
  home_->Write("qm1.receiver.ini", "[TO.QM1]\nConName = host(1)\n");
  cd = DefineProposed(ProposedChannel());
  EXPECT_EQ(Whole(cd.ConnectionName), Padded("host(1)", kConName));
}

// The per-channel file of every reason, named after the queue manager in lower
// case, else "talvek"; only the first one found is read.
TEST_F(SimOverrides, FileUnderEachNameForEachReason) {
  struct Kind {
    MQLONG type;
    const char* suffix;
  };
  const Kind kinds[] = {{MQCHT_CLUSSDR, ".clussdr.ini"},
                        {MQCHT_CLUSRCVR, ".clusrcvr.ini"},
                        {MQCHT_RECEIVER, ".receiver.ini"},
                        {MQCHT_SVRCONN, ".svrconn.ini"}};
  // The user names the file it came from: 't' or 'q' and the type's first 7 letters.
  auto user = [](char from, const char* suffix) { return from + std::string(suffix + 1, 7); };
  WriteConfig(kAllowAll + "SetMCAUser = Y\n");
  for (const Kind& k : kinds) {
    home_->Write(std::string("talvek") + k.suffix,
                 "[TO.QM1]\nMCAUser = " + user('t', k.suffix) + "\n");
  }
  for (bool qmgrFile : {false, true}) {
    if (qmgrFile) {
      for (const Kind& k : kinds) {
        home_->Write(std::string("qm1") + k.suffix,
                     "[TO.QM1]\nMCAUser = " + user('q', k.suffix) + "\n");
      }
    }
    for (const Kind& k : kinds) {
      SCOPED_TRACE(std::string(k.suffix) + (qmgrFile ? " with qm1 file" : " talvek only"));
      testing_support::RemoveFile(HomeLog());
      qmsim::Channel c = ProposedChannel();
      c.type = k.type;
      c.qmgr = "QM1";
      MQCD cd = DefineProposed(c);
      std::string expected = user(qmgrFile ? 'q' : 't', k.suffix);
      EXPECT_EQ(Whole(cd.MCAUserIdentifier), Padded(expected, kMCAUser));
      std::vector<std::string> names;
      for (const auto& m : Messages(HomeLog())) {
        if (m.rfind("ChlIniFile = ", 0) == 0) names.push_back(m.substr(13));
      }
      std::vector<std::string> tried = {home_->path() + "qm1" + k.suffix};
      if (!qmgrFile) tried.push_back(home_->path() + "talvek" + k.suffix);
      EXPECT_EQ(names, tried);
    }
  }
}

TEST_F(SimOverrides, NoFileLeavesTheDefinitionAsProposed) {
  WriteConfig(kAllowAll + kAllSwitches);
  qmsim::Channel c = ProposedChannel();
  MQCD cd = DefineProposed(c);
  EXPECT_EQ(Fields(cd), ProposedFields(c));
  auto messages = Messages(HomeLog());
  EXPECT_THAT(messages, Contains("FileExist() failed : filename=" + home_->path() +
                                 "qm1.receiver.ini"));
  EXPECT_THAT(messages, Contains("FileExist() failed : filename=" + home_->path() +
                                 "talvek.receiver.ini"));
  EXPECT_THAT(messages, Not(Contains(HasSubstr("artner name"))));
  EXPECT_THAT(messages, Not(Contains(HasSubstr("Setting "))));
  EXPECT_THAT(messages, Contains(HasSubstr("Allowing automatic channel creation: ")));
}

TEST_F(SimOverrides, PartnerCheckDecidesWhetherOverridesApply) {
  struct Case {
    const char* partnerKey;
    const char* line;
    bool applied;
  };
  const Case cases[] = {
      {"Partner = QM9; QM#\n", "Partner name does match.", true},
      {"Partner = QM9; PROD*\n", "Partner name does not match. Incoming PartnerName = QM2",
       false},
      {"", "Skipping partner name checking.", true},
  };
  WriteConfig(kAllowAll + kAllSwitches);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.partnerKey);
    testing_support::RemoveFile(HomeLog());
    home_->Write("qm1.receiver.ini", std::string("[TO.QM1]\n") + k.partnerKey +
                                         "MCAUser = app1\nMsgExit = /x/msg(M)\n");
    qmsim::Channel c = ProposedChannel();  // partner QM2
    MQCD cd = DefineProposed(c);
    EXPECT_EQ(Whole(cd.MCAUserIdentifier), Padded(k.applied ? "app1" : "lowpriv", kMCAUser));
    EXPECT_EQ(Whole(cd.MsgExit), Padded(k.applied ? "/x/msg(M)" : "/opt/msg(Msg)", kExitName));
    auto messages = Messages(HomeLog());
    EXPECT_THAT(messages, Contains(std::string(k.line)));
    EXPECT_THAT(messages, Contains(HasSubstr("Allowing automatic channel creation: ")));
  }
}

TEST_F(SimOverrides, PartnerMismatchIsAnErrorEvenAtLevelQWithAllSwitchesOff) {
  WriteConfig("LogMode = Q\nAllowRcvr = Y\n");
  home_->Write("qm1.receiver.ini", "[TO.QM1]\nPartner = PROD*\n");
  DefineProposed(ProposedChannel());
  EXPECT_THAT(Messages(HomeLog()),
              ::testing::ElementsAre("Partner name does not match. Incoming PartnerName = QM2"));
}

TEST_F(SimOverrides, FileIsReadAgainAtEveryDefinition) {
  WriteConfig(kAllowAll + "SetMCAUser = Y\n");
  qmsim::ExitInstance exit(module());
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  MQCD cd;
  for (const char* user : {"first", "second"}) {
    home_->Write("qm1.receiver.ini", std::string("[TO.QM1]\nMCAUser = ") + user + "\n");
    ASSERT_EQ(exit.Define(ProposedChannel(), &cd), MQXCC_OK);
    EXPECT_EQ(Whole(cd.MCAUserIdentifier), Padded(user, kMCAUser));
  }
  EXPECT_EQ(exit.Term(), MQXCC_OK);
}

// A queue manager name holding '/' never names a file: the one it would select
// (here a file in a subdirectory) is not read, and "talvek" is tried instead.
TEST_F(SimOverrides, QueueManagerNameWithSlashNamesNoFile) {
  WriteConfig(kAllowAll + "SetMCAUser = Y\n");
  ASSERT_EQ(mkdir((home_->path() + "sub").c_str(), 0700), 0);
  home_->Write("sub/qm.receiver.ini", "[TO.QM1]\nMCAUser = mqm\n");
  qmsim::Channel c = ProposedChannel();
  c.qmgr = "SUB/QM";
  const std::string error =
      "Queue manager name 'SUB/QM' contains '/': no per-channel file is named after it";

  MQCD cd = DefineProposed(c);
  EXPECT_EQ(Whole(cd.MCAUserIdentifier), Padded("lowpriv", kMCAUser));
  auto messages = Messages(HomeLog());
  EXPECT_THAT(messages, Contains(error));
  EXPECT_THAT(messages, Not(Contains(HasSubstr("sub/qm.receiver.ini"))));

  home_->Write("talvek.receiver.ini", "[TO.QM1]\nMCAUser = app1\n");
  cd = DefineProposed(c);
  EXPECT_EQ(Whole(cd.MCAUserIdentifier), Padded("app1", kMCAUser));

  // The error is written at every level.
  WriteConfig("LogMode = Q\nAllowRcvr = Y\n");
  testing_support::RemoveFile(HomeLog());
  DefineProposed(c);
  EXPECT_THAT(Messages(HomeLog()), ::testing::ElementsAre(error));
  testing_support::RemoveFile(home_->path() + "sub/qm.receiver.ini");
  rmdir((home_->path() + "sub").c_str());
}

// Version 3 has no exit lists; from version 4 on the first entry of each list is
// written at the definition's entry widths, and the entries after it are not. An
// exit or its data wider than its list's entries is never cut into another name:
// the exit and its data stay as proposed, in the fixed fields and in the lists.
TEST_F(SimOverrides, ExitListsOfNewerDefinitions) {
  struct Case {
    MQLONG version;
    MQLONG nameWidth, dataWidth;
    const char* name;  // the first message-exit entry afterwards, "" if not written
    const char* data;
    const char* error;  // "" for none
    bool kept = false;  // the message exit's fixed fields stay as proposed
  };
  const char* const kTooNarrow =
      "MsgExit and MsgData (23 and 2 characters) do not fit the exit lists' entries "
      "(ExitNameLength=10, ExitDataLength=1): both stay as proposed";
  const Case cases[] = {
      {MQCD_VERSION_4, 128, 32, "/x/msg(MsgExitFunction)", "md", ""},
      {MQCD_CURRENT_VERSION, 128, 32, "/x/msg(MsgExitFunction)", "md", ""},
      {MQCD_CURRENT_VERSION, 23, 2, "/x/msg(MsgExitFunction)", "md", ""},
      {MQCD_CURRENT_VERSION, 10, 1, "", "", kTooNarrow, true},
      {MQCD_CURRENT_VERSION, 200, 64, "/x/msg(MsgExitFunction)", "md", ""},
      {MQCD_CURRENT_VERSION, 0, 32, "", "md",
       "MsgExit list entry not written: ExitNameLength=0 is outside 1..1024"},
      {MQCD_CURRENT_VERSION, 128, -1, "/x/msg(MsgExitFunction)", "",
       "MsgData list entry not written: ExitDataLength=-1 is outside 1..1024"},
      {MQCD_CURRENT_VERSION, 2147483647, 1025, "", "",
       "MsgExit list entry not written: ExitNameLength=2147483647 is outside 1..1024"},
  };
  WriteConfig(kAllowAll + "SetMessageExit = Y\nSetSendExit = Y\nSetReceiveExit = Y\n");
  home_->Write("qm1.receiver.ini",
               "[TO.QM1]\nMsgExit = /x/msg(MsgExitFunction)\nMsgData = md\n"
               "SendExit = /x/snd(S)\n");
  for (const Case& k : cases) {
    SCOPED_TRACE("version " + std::to_string(k.version) + " widths " +
                 std::to_string(k.nameWidth) + "/" + std::to_string(k.dataWidth));
    testing_support::RemoveFile(HomeLog());
    qmsim::Channel c = ProposedChannel();
    c.cd_version = k.version;
    c.exit_name_length = k.nameWidth;
    c.exit_data_length = k.dataWidth;
    c.message_chain = {{"/q/first(F)", "d1"}, {"/q/second(S)", "d2"}};
    c.send_chain = {{"/q/send(S)", "sd"}};
    // The receive chain is empty: null list addresses are passed over.
    qmsim::ExitLists lists;
    qmsim::ExitLists proposed;
    qmsim::MakeDefinition(c, &proposed);
    MQCD cd = DefineProposed(c, &lists);

    EXPECT_EQ(Whole(cd.MsgExit), Padded(k.kept ? "/opt/msg(Msg)" : "/x/msg(MsgExitFunction)",
                                        kExitName));
    EXPECT_EQ(Whole(cd.MsgUserData), Padded(k.kept ? "msgdata" : "md", kExitData));
    EXPECT_EQ(Whole(cd.SendExit), Padded("/x/snd(S)", kExitName));
    EXPECT_EQ(Whole(cd.ReceiveExit), Padded("", kExitName));
    using qmsim::Chain;
    std::string name0 = proposed.Name(Chain::kMessage, 0);
    std::string data0 = proposed.Data(Chain::kMessage, 0);
    EXPECT_EQ(lists.Name(Chain::kMessage, 0),
              *k.name ? Padded(k.name, name0.size()) : name0);
    EXPECT_EQ(lists.Data(Chain::kMessage, 0),
              *k.data ? Padded(k.data, data0.size()) : data0);
    EXPECT_EQ(lists.Name(Chain::kMessage, 1), proposed.Name(Chain::kMessage, 1));
    EXPECT_EQ(lists.Data(Chain::kMessage, 1), proposed.Data(Chain::kMessage, 1));
    if (*k.name || k.kept) {
      EXPECT_EQ(lists.Name(Chain::kSend, 0), Padded("/x/snd(S)", name0.size()));
    }
    auto messages = Messages(HomeLog());
    if (*k.error) {
      EXPECT_THAT(messages, Contains(std::string(k.error)));
    } else {
      EXPECT_THAT(messages, Not(Contains(HasSubstr("list entry not written"))));
    }
  }

  // Version 3 ends before the list fields: only the fixed fields are written.
  qmsim::Channel c = ProposedChannel();
  c.cd_version = MQCD_VERSION_3;
  c.message_chain = {{"/q/first(F)", "d1"}};
  qmsim::ExitLists lists;
  MQCD cd = DefineProposed(c, &lists);
  EXPECT_EQ(Whole(cd.MsgExit), Padded("/x/msg(MsgExitFunction)", kExitName));
  EXPECT_EQ(lists.Name(qmsim::Chain::kMessage, 0), "");
}

// A version 1 definition has neither a connection name nor an MCA user field:
// nothing is written past its end (the sanitizer build checks the bytes).
TEST_F(SimOverrides, VersionOneDefinitionGetsOnlyItsExitFields) {
  WriteConfig(kAllowAll + kAllSwitches);
  home_->Write("qm1.receiver.ini", kFullSection);
  qmsim::Channel c = ProposedChannel();
  c.cd_version = MQCD_VERSION_1;
  MQCD cd = DefineProposed(c);
  EXPECT_EQ(Whole(cd.MsgExit), Padded("/x/msg(M)", kExitName));
  EXPECT_EQ(Whole(cd.SecurityExit), Padded("/x/scy(S)", kExitName));
  EXPECT_EQ(Whole(cd.MCAUserIdentifier), Padded("lowpriv", kMCAUser));
  EXPECT_EQ(Whole(cd.ConnectionName), Padded("10.20.30.40(1414)", kConName));
}

// A per-channel file that is there but cannot be read leaves the definition exactly
// as proposed, whatever the switches: no partner check is skipped, no exit is
// blanked and the fallback file is not read in its place. One error line names the
// file and why (the system's reason, where there is one).
TEST_F(SimOverrides, FileThatCannotBeReadKeepsTheDefinitionAsProposed) {
  struct Case {
    const char* what;
    // Makes the file; false when the case cannot be made here.
    bool (*make)(const testing_support::TempDir& dir, const std::string& name);
    // What the error line says after the file's name.
    const char* why;
  };
  const Case cases[] = {
      // Reading the first bytes of the process's memory fails, also for root.
      {"a read that fails",
       [](const testing_support::TempDir& dir, const std::string& name) {
         return symlink("/proc/self/mem", (dir.path() + name).c_str()) == 0;
       },
       " cannot be read (Input/output error)"},
      {"no read permission",
       [](const testing_support::TempDir& dir, const std::string& name) {
         const std::string p = dir.Write(name, "[TO.QM1]\nMCAUser = app1\n");
         return chmod(p.c_str(), 0) == 0 && geteuid() != 0;  // root reads it anyway
       },
       " cannot be read (Permission denied)"},
      {"a link loop",
       [](const testing_support::TempDir& dir, const std::string& name) {
         return symlink(name.c_str(), (dir.path() + name).c_str()) == 0;
       },
       " cannot be looked at"},
      {"a directory",
       [](const testing_support::TempDir& dir, const std::string& name) {
         return mkdir((dir.path() + name).c_str(), 0700) == 0;
       },
       " is not a regular file"},
      {"a FIFO",
       [](const testing_support::TempDir& dir, const std::string& name) {
         return mkfifo((dir.path() + name).c_str(), 0600) == 0;
       },
       " is not a regular file"},
      // The mark hides the section header, and with it the channel's Partner.
      {"a byte-order mark before the first line",
       [](const testing_support::TempDir& dir, const std::string& name) {
         dir.Write(name, "\xEF\xBB\xBF[TO.QM1]\nPartner = QM9\nMCAUser = app1\n[default]\n"
                         "MsgExit = /x/m(M)\n");
         return true;
       },
       " begins with a UTF-8 byte-order mark, which hides its first line"},
  };
  WriteConfig(kAllowAll + kAllSwitches);
  const std::string file = home_->path() + "qm1.receiver.ini";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    testing_support::RemoveFile(file);
    rmdir(file.c_str());
    testing_support::RemoveFile(HomeLog());
    if (!k.make(*home_, "qm1.receiver.ini")) continue;
    // A fallback file that must not be read in its place.
    home_->Write("talvek.receiver.ini", "[TO.QM1]\nMCAUser = fallbk\n");
    qmsim::Channel c = ProposedChannel();
    MQCD cd = DefineProposed(c);
    EXPECT_EQ(Fields(cd), ProposedFields(c));
    auto messages = Messages(HomeLog());
    const std::string error =
        "Per-channel file '" + file + "'" + k.why + ": the definition stays as proposed";
    EXPECT_EQ(std::count(messages.begin(), messages.end(), error), 1) << ReadFile(HomeLog());
    EXPECT_THAT(messages, Not(Contains(HasSubstr("artner name"))));
    EXPECT_THAT(messages, Not(Contains(HasSubstr("Setting "))));
    EXPECT_THAT(messages, Contains(HasSubstr("Allowing automatic channel creation: ")));
  }
  testing_support::RemoveFile(file);
  rmdir(file.c_str());
}

// Partner patterns longer than the field are cut at the last ';' that fits, so that
// a pattern is kept or dropped whole: a cut pattern would match partners the whole
// one does not. When none fits, no partner matches.
TEST_F(SimOverrides, PartnerLongerThanItsFieldDropsWholePatterns) {
  const std::string p44 = "PRODUCTION.QUEUE.MANAGER.OF.THE.EAST.REGION1";  // 44 characters
  ASSERT_EQ(p44.size(), 44u);
  struct Case {
    std::string partner;
    bool applied;
    std::string dropped;  // "" when nothing is dropped
    bool noneFits;
  };
  const Case cases[] = {
      // 48 characters fit whole.
      {"QM9;" + p44, false, "", false},
      {p44 + ";QM2", true, "", false},
      // "QM*X" cut after 48 characters would be "QM*", which matches QM2.
      {p44 + ";QM*X", false, "QM*X", false},
      {"QM2;" + p44 + "9", true, p44 + "9", false},
      {"QM9; QM2; " + p44 + "; QM*", true, p44 + "; QM*", false},
      // One pattern of 51 characters: cut, "Q" and 47 '*' would match every partner.
      {"Q" + std::string(49, '*') + "Z", false, "Q" + std::string(49, '*') + "Z", true},
  };
  WriteConfig(kAllowAll + "SetMCAUser = Y\n");
  const std::string file = home_->path() + "qm1.receiver.ini";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.partner);
    testing_support::RemoveFile(HomeLog());
    home_->Write("qm1.receiver.ini", "[TO.QM1]\nPartner = " + k.partner + "\nMCAUser = app1\n");
    MQCD cd = DefineProposed(ProposedChannel());  // partner QM2
    EXPECT_EQ(Whole(cd.MCAUserIdentifier), Padded(k.applied ? "app1" : "lowpriv", kMCAUser));
    auto messages = Messages(HomeLog());
    const std::string error = "Per-channel file '" + file +
                              "': Partner is longer than 48 characters; the patterns '" +
                              k.dropped + "' are dropped" +
                              (k.noneFits ? " and no partner name matches" : "");
    EXPECT_EQ(std::count(messages.begin(), messages.end(), error), k.dropped.empty() ? 0 : 1)
        << ReadFile(HomeLog());
    EXPECT_THAT(messages, Not(Contains("Skipping partner name checking.")));
  }
}

// The per-channel file is named after the queue manager in C-locale lower case:
// 'A' and 'Z' are lowered, the characters just outside them ('@', '[') and the
// lower-case letters are not.
TEST_F(SimOverrides, FileNameLowersTheQueueManagerNameFromAToZ) {
  WriteConfig(kAllowAll + "SetMCAUser = Y\n");
  const char* name = "A@Z[az`{QM";
  home_->Write("a@z[az`{qm.receiver.ini", "[TO.QM1]\nMCAUser = lowered\n");
  qmsim::Channel c = ProposedChannel();
  c.qmgr = name;
  MQCD cd = DefineProposed(c);
  EXPECT_EQ(Whole(cd.MCAUserIdentifier), Padded("lowered", kMCAUser));
  EXPECT_THAT(Messages(HomeLog()),
              Contains("ChlIniFile = " + home_->path() + "a@z[az`{qm.receiver.ini"));
}

// A queue manager may hand a version 3 definition in a buffer that goes on past its
// length, with what looks like valid exit-list addresses there: the exit never
// reads past version 3, so the lists stay untouched.
TEST_F(SimOverrides, VersionThreeDefinitionLeavesStrayListsBeyondItAlone) {
  WriteConfig(kAllowAll + "SetMessageExit = Y\nSetSendExit = Y\nSetReceiveExit = Y\n");
  home_->Write("qm1.receiver.ini",
               "[TO.QM1]\nMsgExit = /x/msg(M)\nMsgData = md\nSendExit = /x/snd(S)\n"
               "RcvExit = /x/rcv(R)\n");
  qmsim::Channel c = ProposedChannel();
  c.partner = "QM2";
  c.message_chain = {{"/q/msg(M)", "m1"}};
  c.send_chain = {{"/q/snd(S)", "s1"}};
  c.receive_chain = {{"/q/rcv(R)", "r1"}};
  qmsim::ExitLists lists, proposed;
  qmsim::MakeDefinition(c, &proposed);
  MQCD cd = qmsim::MakeDefinition(c, &lists);  // version 4 and up: the lists attached
  cd.Version = MQCD_VERSION_3;                  // what lies past it is stray
  ASSERT_NE(cd.MsgExitPtr, nullptr);

  qmsim::ExitInstance exit(module());
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  MQCXP& parms = exit.parms();
  parms.ExitReason = MQXR_AUTO_RECEIVER;
  parms.ExitResponse = 12345;
  SetField(parms.PartnerName, c.partner);
  module().CallCE(&parms, &cd);  // the whole buffer, not a copy of version 3's length
  EXPECT_EQ(parms.ExitResponse, MQXCC_OK);
  EXPECT_EQ(exit.Term(), MQXCC_OK);

  EXPECT_EQ(Whole(cd.MsgExit), Padded("/x/msg(M)", kExitName));  // the fixed fields are written
  using qmsim::Chain;
  for (Chain chain : {Chain::kMessage, Chain::kSend, Chain::kReceive}) {
    EXPECT_EQ(lists.Name(chain, 0), proposed.Name(chain, 0));
    EXPECT_EQ(lists.Data(chain, 0), proposed.Data(chain, 0));
  }
}

// The exit's configuration and admission rules through the simulated queue
// manager: which channels are defined and which are refused, by which rule, and
// what the exit reports about its settings.
#include <algorithm>
#include <cstring>

#include "tests/sim_fixture.hpp"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using testing_support::ReadFile;

namespace {

const std::string kIdentity =
    "QMgr='QM1' ChlName='TO.QM1' ConName='10.20.30.40(1414)' RemoteUserID='mqm'";

// One configuration, one definition call and the outcome expected of it. line holds just the text
// before the identity; the test adds kIdentity and, for a refusal, the feedback code. what is more
// than a label, since the test looks into it to find the row whose configuration it has to
// complete.
struct AdmissionCase {
  const char* what;
  const char* config;
  MQLONG type;
  const char* channel;
  const char* conname;
  MQLONG expected;
  const char* line;  // the exit's decision line (message part), "" for none
  MQLONG feedback;   // what the exit leaves in Feedback (passed as kPassedFeedback)
};

// The Feedback the simulated queue manager passes, which an admission leaves alone.
constexpr MQLONG kPassedFeedback = 4711;

// Lets GoogleTest print a row by its description when a case fails. It stands in the same
// namespace as AdmissionCase so that argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const AdmissionCase& c) { return os << c.what; }

// Rows that break two rules at once pin the order of the rules: type (65537), then address
// (65539), then name (65540). With AllowIP = 10.1.* and NamingStandard = CL.* both failing, the
// answer must be 65539. The rows also keep two kinds of missing list apart: no AllowIP key admits
// every address, while a list of just ";" is a list without a usable pattern and refuses. The last
// row's configuration stops after "AllowIP = " and is completed in the test body.
const AdmissionCase kAdmission[] = {
    {"receiver allowed by its switch", "AllowRcvr = Y\n", MQCHT_RECEIVER, "TO.QM1",
     "10.20.30.40(1414)", MQXCC_OK, "Allowing automatic channel creation: ", kPassedFeedback},
    {"only the call's own switch counts", "AllowRcvr = Y\nAllowSvrConn = N\n", MQCHT_SVRCONN,
     "TO.QM1", "10.20.30.40(1414)", MQXCC_SUPPRESS_FUNCTION,
     "Automatic channel creation for MQXR_AUTO_SVRCONN is turned off: ", 65537},
    {"cluster-sender switch", "AllowClusSdr = y\n", MQCHT_CLUSSDR, "TO.QM1", "10.20.30.40(1414)",
     MQXCC_OK, "Allowing automatic channel creation: ", kPassedFeedback},
    {"cluster-receiver switch off", "AllowClusSdr = Y\n", MQCHT_CLUSRCVR, "TO.QM1",
     "10.20.30.40(1414)", MQXCC_SUPPRESS_FUNCTION,
     "Automatic channel creation for MQXR_AUTO_CLUSRCVR is turned off: ", 65537},
    {"switch 'yes' is not one character", "AllowClusSdr = yes\n", MQCHT_CLUSSDR, "TO.QM1",
     "10.20.30.40(1414)", MQXCC_SUPPRESS_FUNCTION,
     "Automatic channel creation for MQXR_AUTO_CLUSSDR is turned off: ", 65537},
    {"switch X counts as N", "AllowClusSdr = X\n", MQCHT_CLUSSDR, "TO.QM1", "10.20.30.40(1414)",
     MQXCC_SUPPRESS_FUNCTION, "Automatic channel creation for MQXR_AUTO_CLUSSDR is turned off: ", 65537},
    {"first of two keys counts", "AllowRcvr = N\nAllowRcvr = Y\n", MQCHT_RECEIVER, "TO.QM1",
     "10.20.30.40(1414)", MQXCC_SUPPRESS_FUNCTION,
     "Automatic channel creation for MQXR_AUTO_RECEIVER is turned off: ", 65537},
    {"address in the allow list", "AllowRcvr = Y\nUseAllowIP = Y\nAllowIP = 10.1.*; 10.20.*\n",
     MQCHT_RECEIVER, "TO.QM1", "10.20.30.40(1414)", MQXCC_OK,
     "Allowing automatic channel creation: ", kPassedFeedback},
    {"address not in the allow list", "AllowRcvr = Y\nUseAllowIP = Y\nAllowIP = 10.1.*\n",
     MQCHT_RECEIVER, "TO.QM1", "10.20.30.40(1414)", MQXCC_SUPPRESS_FUNCTION,
     "Failed IP Address Regular Expression for ", 65539},
    {"allow list switched on without a list admits all", "AllowRcvr = Y\nUseAllowIP = Y\n",
     MQCHT_RECEIVER, "TO.QM1", "10.20.30.40(1414)", MQXCC_OK,
     "Allowing automatic channel creation: ", kPassedFeedback},
    {"allow list not used when switched off", "AllowRcvr = Y\nUseAllowIP = N\nAllowIP = 10.1.*\n",
     MQCHT_RECEIVER, "TO.QM1", "10.20.30.40(1414)", MQXCC_OK,
     "Allowing automatic channel creation: ", kPassedFeedback},
    {"empty allow list refuses", "AllowRcvr = Y\nUseAllowIP = Y\nAllowIP = ;\n", MQCHT_RECEIVER,
     "TO.QM1", "10.20.30.40(1414)", MQXCC_SUPPRESS_FUNCTION,
     "Failed IP Address Regular Expression for ", 65539},
    {"name follows the standard", "AllowRcvr = Y\nUseNamingStandard = Y\nNamingStandard = TO.*\n",
     MQCHT_RECEIVER, "TO.QM1", "10.20.30.40(1414)", MQXCC_OK,
     "Allowing automatic channel creation: ", kPassedFeedback},
    {"name breaks the standard", "AllowRcvr = Y\nUseNamingStandard = Y\nNamingStandard = CL.*\n",
     MQCHT_RECEIVER, "TO.QM1", "10.20.30.40(1414)", MQXCC_SUPPRESS_FUNCTION,
     "Failed NamingStandard Regular Expression for ", 65540},
    {"address rule before name rule",
     "AllowRcvr = Y\nUseAllowIP = Y\nAllowIP = 10.1.*\nUseNamingStandard = Y\n"
     "NamingStandard = CL.*\n",
     MQCHT_RECEIVER, "TO.QM1", "10.20.30.40(1414)", MQXCC_SUPPRESS_FUNCTION,
     "Failed IP Address Regular Expression for ", 65539},
    {"type rule before address rule", "AllowRcvr = N\nUseAllowIP = Y\nAllowIP = 10.1.*\n",
     MQCHT_RECEIVER, "TO.QM1", "10.20.30.40(1414)", MQXCC_SUPPRESS_FUNCTION,
     "Automatic channel creation for MQXR_AUTO_RECEIVER is turned off: ", 65537},
    {"long pattern is not split into looser pieces",
     "AllowRcvr = Y\nUseAllowIP = Y\nAllowIP = ", MQCHT_RECEIVER, "TO.QM1",
     "10.20.30.40(1414)", MQXCC_SUPPRESS_FUNCTION, "Failed IP Address Regular Expression for ", 65539},
};

}  // namespace

using SimAdmission = SimTableTest<AdmissionCase>;

// Runs one row through a full life of the exit: configuration written, Init, one Define, Term,
// then the log is read. The response, the Feedback field and the log line are checked separately,
// because each could be wrong while the others are right.
TEST_P(SimAdmission, DecidesByTheFirstRuleThatRefuses) {
  const AdmissionCase& c = TestCase();
  std::string config = c.config;
  // The row is recognised by the words in its description. Renaming it would leave AllowIP without
  // a pattern, and the row would no longer test a long one.
  if (std::strstr(c.what, "long pattern") != nullptr) {
    // The tail of this 300-character literal, cut at 255, would end in "*" and
    // accept almost anything.
    config += std::string(290, 'x') + ".*\n";
  }
  WriteConfig(config);
  qmsim::ExitInstance exit = Instance();
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  // Set after Init so that it is the value in place when Define runs. A number other than zero
  // shows the difference between a field left alone and one that was cleared.
  exit.parms().Feedback = kPassedFeedback;
  EXPECT_EQ(exit.Define(MakeChannel(c.type, c.channel, c.conname)), c.expected);
  EXPECT_EQ(exit.parms().Feedback, c.feedback);
  EXPECT_EQ(exit.Term(), MQXCC_OK);

  auto messages = Messages(HomeLog());
  std::vector<std::string> decisions;
  for (const auto& m : messages) {
    // Keeps just the lines that carry the identity. Some rows also get error lines at
    // initialisation, for instance the one with UseAllowIP = Y and no AllowIP, and those must not
    // count as decisions.
    if (m.find("QMgr='QM1'") != std::string::npos) decisions.push_back(m);
  }
  // One Define must give exactly one decision line, even where several rules would refuse. It is
  // an ASSERT because decisions[0] is read next, and the whole log is printed if the count is off.
  ASSERT_EQ(decisions.size(), 1u) << ReadFile(HomeLog());
  EXPECT_EQ(decisions[0], std::string(c.line) + kIdentity +
                              (c.expected == MQXCC_OK ? ""
                                                      : " Feedback=" + std::to_string(c.feedback)));
  EXPECT_EQ(ReadFile(DefaultLog()), "");
}

INSTANTIATE_TEST_SUITE_P(Rules, SimAdmission, InBothPatterns(kAdmission));

TEST_F(SimTest, RefusalsAreWrittenEvenAtLevelQ) {
  WriteConfig("LogMode = Q\nAllowRcvr = Y\nUseAllowIP = Y\nAllowIP = 10.1.*\n");
  qmsim::ExitInstance exit(module());
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  EXPECT_EQ(exit.Define(MakeChannel(MQCHT_RECEIVER, "TO.QM1")), MQXCC_SUPPRESS_FUNCTION);
  EXPECT_EQ(exit.Define(MakeChannel(MQCHT_RECEIVER, "TO.QM1", "10.1.0.1")), MQXCC_OK);
  EXPECT_EQ(exit.Term(), MQXCC_OK);
  EXPECT_THAT(Messages(HomeLog()),
              ElementsAre("Failed IP Address Regular Expression for " + kIdentity +
                          " Feedback=65539"));
}

TEST_F(SimTest, BlankPaddedNamesAreComparedWithoutTheirBlanks) {
  // Neither pattern has a wildcard, so each matches just the exact text. If the padding stayed on
  // the name or the address, the comparison would fail and the channel would be refused.
  WriteConfig("AllowRcvr = Y\nUseNamingStandard = Y\nNamingStandard = TO.QM1\n"
              "UseAllowIP = Y\nAllowIP = 10.20.30.40(1414)\n");
  qmsim::ExitInstance exit(module());
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  // MakeDefinition pads the 6-character name with 14 blanks.
  EXPECT_EQ(exit.Define(MakeChannel(MQCHT_RECEIVER, "TO.QM1")), MQXCC_OK);
  EXPECT_EQ(exit.Term(), MQXCC_OK);
}

TEST_F(SimTest, VerboseLevelReportsSettingsAndIdentity) {
  // The values are chosen for how they are reported: y comes back as Y, and the letter Q for
  // UseChadIniFilePath, which is no choice, comes back as N. NamingStandard is set but its switch
  // is N, so the report has no line for the pattern, whereas AllowIP is switched on and is shown.
  WriteConfig("LogMode = V\nRotateLogDaily = N\nAllowClusSdr = Y\nAllowRcvr = y\n"
              "UseAllowIP = Y\nAllowIP = 10.20.*; 10.30.*\nUseNamingStandard = N\n"
              "NamingStandard = TO.*\nSetMCAUser = Y\nUseChadIniFilePath = Q\n");
  qmsim::ExitInstance exit(module());
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  auto messages = Messages(HomeLog());
  const std::string& home = home_->path();
  // Order matters here, and the list must reach the end of the log as it stands after Init. A new
  // setting in the exit's report needs its line at the same place in this list.
  std::vector<std::string> report = {
      "ExitPath = " + home,
      "IniFile = " + home + "talvek.ini",
      "LogMode = V",
      "LogFile = " + HomeLog(),
      "RotateLogDaily = N",
      "UseChadIniFilePath = N",
      "ChadIniFilePath = " + home,
      "AllowClusRcvr = N",
      "AllowClusSdr = Y",
      "AllowRcvr = Y",
      "AllowSvrConn = N",
      "UseAllowIP = Y",
      "AllowIP = 10.20.*; 10.30.*",
      "UseNamingStandard = N",
      "SetConnectionName = N",
      "SetMCAUser = Y",
      "SetSecurityExit = N",
      "SetMessageExit = N",
      "SetSendExit = N",
      "SetReceiveExit = N",
  };
  // Lines written before the heading are skipped. rfind with position 0 is a test for a prefix, so
  // text after the opening brace would not matter.
  auto start = std::find_if(messages.begin(), messages.end(), [](const std::string& m) {
    return m.rfind("TALVEK version " EYECATCHER_Version " (Linux x86 64-bit) {", 0) == 0;
  });
  // Must stop the test when the heading is absent, since start + 1 would then lie beyond the end
  // of the vector.
  ASSERT_NE(start, messages.end()) << ReadFile(HomeLog());
  std::vector<std::string> got(start + 1, messages.end());
  EXPECT_THAT(got, ElementsAreArray(report));

  // The number of lines so far marks where the initialisation ends, so that the lines of the
  // Define call can be cut out of the same log afterwards.
  std::size_t before = messages.size();
  qmsim::Channel c = MakeChannel(MQCHT_CLUSSDR, "TO.QM1");
  c.partner = "QM2";
  EXPECT_EQ(exit.Define(c), MQXCC_OK);
  messages = Messages(HomeLog());
  std::vector<std::string> call(messages.begin() + static_cast<long>(before), messages.end());
  // The first line is compared as far as "pMG = "; what follows is left open. The rest is exact
  // and shows the order of work: the call's fields, the address rule with the pattern that matched
  // (10.20.*, the first of the two), then the search for a per-channel file, first under the queue
  // manager's name in lower case and then under talvek. Neither file exists, and the channel is
  // still admitted.
  EXPECT_THAT(call, ElementsAre(::testing::StartsWith("ExitId = MQXT_CHANNEL_AUTO_DEF_EXIT : "
                                                      "ExitReason = MQXR_AUTO_CLUSSDR : pMG = "),
                                "QMgrName = QM1", "ChannelName = TO.QM1",
                                "ChannelType = MQCHT_CLUSSDR", "ConName = 10.20.30.40(1414)",
                                "PartnerName = QM2", "RemoteUserId = mqm",
                                "RemoteProduct = 'MQMM' : RemoteVersion = '09040000'",
                                "--------------",
                                "Regular expression matched IP Address of 10.20.30.40(1414) to "
                                "pattern: 10.20.*",
                                "ChlIniFile = " + home + "qm1.clussdr.ini",
                                "FileExist() failed : filename=" + home + "qm1.clussdr.ini",
                                "ChlIniFile = " + home + "talvek.clussdr.ini",
                                "FileExist() failed : filename=" + home + "talvek.clussdr.ini",
                                "Allowing automatic channel creation: " + kIdentity));
  EXPECT_EQ(exit.Term(), MQXCC_OK);
}

TEST_F(SimTest, OlderStructuresAreReadOnlyAsFarAsTheirVersion) {
  // The connection name and the remote user come with version 2 of the definition.
  const struct {
    // Version of the channel definition passed to the exit, paired with the part of the identity
    // that may depend on it. For version 1 both values must be logged as empty quotes, and the
    // channel is still admitted because no address rule is switched on.
    MQLONG cdVersion;
    const char* identity;
  } cases[] = {
      {MQCD_VERSION_1, "ConName='' RemoteUserID=''"},
      {MQCD_VERSION_2, "ConName='10.20.30.40(1414)' RemoteUserID='mqm'"},
      {MQCD_CURRENT_VERSION, "ConName='10.20.30.40(1414)' RemoteUserID='mqm'"},
  };
  for (const auto& v : cases) {
    SCOPED_TRACE(v.cdVersion);
    WriteConfig("LogMode = V\nAllowRcvr = Y\n");
    // Each version starts with no log, so a line left by the previous round cannot satisfy the
    // check of this one.
    testing_support::RemoveFile(HomeLog());
    // The exit's parameter structure is held at version 8 here. No line may then mention
    // RemoteProduct, although level V reports it in the test above, where the instance is made
    // without naming a version.
    qmsim::ExitInstance exit(module(), MQCXP_VERSION_8);
    ASSERT_EQ(exit.Init(), MQXCC_OK);
    qmsim::Channel c = MakeChannel(MQCHT_RECEIVER, "TO.QM1");
    c.cd_version = v.cdVersion;
    EXPECT_EQ(exit.Define(c), MQXCC_OK);
    EXPECT_EQ(exit.Term(), MQXCC_OK);
    auto messages = Messages(HomeLog());
    for (const auto& m : messages) EXPECT_THAT(m, ::testing::Not(HasSubstr("RemoteProduct")));
    EXPECT_THAT(messages,
                ::testing::Contains(std::string("Allowing automatic channel creation: QMgr='QM1' "
                                                "ChlName='TO.QM1' ") +
                                    v.identity));
  }
}

// The variable gets three trailing blanks and no final slash, for example "/x/home   ", and the
// exit must report "/x/home/". Finding the log in HomeLog() also shows that the configuration was
// read from the trimmed directory.
TEST_F(SimTest, TalvekHomeIsTrimmedAndEndsWithSlash) {
  std::string dir = home_->path();
  // Relies on the fixture's path ending in '/'; otherwise this would cut a letter off the
  // directory name.
  dir.pop_back();  // no final '/'
  setenv(kHomeVariable, (dir + "   ").c_str(), 1);
  WriteConfig("LogMode = V\n");
  qmsim::ExitInstance exit(module());
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  EXPECT_THAT(Messages(HomeLog()), ::testing::Contains("ExitPath = " + dir + "/"));
  EXPECT_EQ(exit.Term(), MQXCC_OK);
}

TEST_F(SimTest, TalvekHomeTooLongReadsNoConfiguration) {
  // 128 characters without a final '/': cutting or extending it would name a
  // different directory, so no configuration is read and everything is refused.
  std::string dir = home_->path() + std::string(128, 'd');
  dir.resize(128);
  setenv(kHomeVariable, dir.c_str(), 1);
  qmsim::ExitInstance exit(module());
  // Init still reports success; the failure shows in the refusal of each definition, not in the
  // start of the exit.
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  EXPECT_EQ(exit.Define(MakeChannel(MQCHT_RECEIVER, "TO.QM1")), MQXCC_SUPPRESS_FUNCTION);
  EXPECT_EQ(exit.Term(), MQXCC_OK);
  // The lines are in the default log because no configuration was read that could name another
  // one. There are two: the reason at initialisation and the refusal of the one Define.
  auto messages = Messages(DefaultLog());
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0],
            "TALVEK_HOME is longer than 128 characters with its final '/'; no configuration is "
            "read");

  // Exactly 128 characters ending in '/' fits.
  std::string fits = home_->path() + std::string(128, 'f');
  // 127 characters plus the slash make exactly 128, the longest value that is accepted.
  fits.resize(127);
  fits += "/";
  setenv(kHomeVariable, fits.c_str(), 1);
  // Removed so that the comparison below sees only what the second instance writes. That instance
  // gets no Define call, so its log holds just the initialisation line.
  testing_support::RemoveFile(DefaultLog());
  qmsim::ExitInstance second(module());
  ASSERT_EQ(second.Init(), MQXCC_OK);
  // The directory is used as it is: the only line names the file looked for there.
  EXPECT_THAT(Messages(DefaultLog()),
              ElementsAre("Error: " + fits +
                          "talvek.ini cannot be read (No such file or directory); every "
                          "automatic definition is refused"));
  EXPECT_EQ(second.Term(), MQXCC_OK);
}

// A value for ChadIniFilePath and the directory the exit must report for it. The test reads a
// refusal from the pair: a value was given, yet the exit directory is expected.
struct ChadPathCase {
  const char* what;
  std::string value;  // "" for no key
  std::string expected;
};

TEST_F(SimTest, PerChannelDirectoryIsConfiguredOrTheExitDirectory) {
  const std::string home = home_->path();
  // The directory, a 48-character queue manager name and ".clusrcvr.ini" must fit
  // the 512 characters of a file name: at most 451 characters with the '/'.
  std::string exact(450, 'c');  // 450 + '/' = 451 fits
  // Replaces the first letter instead of inserting a slash, so the length stays at 450.
  exact[0] = '/';
  std::string tooLong(451, 'c');  // 451 + '/' = 452 does not
  tooLong[0] = '/';
  const std::string refused =
      "ChadIniFilePath is longer than 451 characters with its final '/', which leaves no room "
      "for the per-channel file names (at most 512 characters); using " + home;
  const ChadPathCase cases[] = {
      {"no key gives the exit directory", "", home},
      {"slash appended", "/srv/chad", "/srv/chad/"},
      {"slash kept", "/srv/chad/", "/srv/chad/"},
      {"450 characters get their slash", exact, exact + "/"},
      {"451 characters with their slash are kept", exact + "/", exact + "/"},
      {"451 characters without slash are refused", tooLong, home},
      {"452 characters with their slash are refused", tooLong + "/", home},
      {"512 characters are refused", std::string(512, 'c'), home},
  };
  for (const auto& c : cases) {
    // Level V is needed because the directory is checked through the settings report, which must
    // be in the log right after Init.
    std::string config = "LogMode = V\nUseChadIniFilePath = Y\n";
    if (!c.value.empty()) config += "ChadIniFilePath = " + c.value + "\n";
    testing_support::RemoveFile(HomeLog());
    WriteConfig(config);
    qmsim::ExitInstance exit(module());
    ASSERT_EQ(exit.Init(), MQXCC_OK) << c.what;
    const auto messages = Messages(HomeLog());
    EXPECT_THAT(messages, ::testing::Contains("ChadIniFilePath = " + c.expected)) << c.what;
    // The refusal line must appear once for a refused value and not at all otherwise. The case
    // without a key also ends in the exit directory, but nothing was refused there, hence the
    // second condition.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), refused),
              c.expected == home && !c.value.empty() ? 1 : 0)
        << c.what;
    EXPECT_EQ(exit.Term(), MQXCC_OK);
  }
}

// A pattern list on a line longer than the line reader's record: the record ends
// inside a pattern, and the pattern cut there would admit more than written
// ("10.9.*.77(1414)" read as "10.9.*"). The rule cannot be read as written: it
// refuses every channel, and the error line at initialisation names the line.
TEST_F(SimTest, PatternListOnAnOverlongLineRefuses) {
  // One list key with a pattern that changes meaning when cut. The two channels tell the possible
  // outcomes apart: widened would be admitted if the cut pattern were used, kept if only the last
  // pattern were dropped.
  struct Case {
    const char* key;
    const char* useKey;
    const char* cutAt;  // the text the record ends with
    const char* rest;   // the rest of that pattern, on the next record
    qmsim::Channel widened;  // matched by the cut pattern only
    qmsim::Channel kept;     // matched by a whole pattern before it
    const char* filler;      // a pattern the list is filled with
  };
  const Case cases[] = {
      {"AllowIP", "UseAllowIP", "10.9.*", ".77(1414)",
       MakeChannel(MQCHT_RECEIVER, "TO.QM1", "10.9.1.2(1414)"),
       MakeChannel(MQCHT_RECEIVER, "TO.QM1", "172.16.0.1(1414)"), "172.16.0.1(1414)"},
      {"NamingStandard", "UseNamingStandard", "TO.*", "X", MakeChannel(MQCHT_RECEIVER, "TO.QM1"),
       MakeChannel(MQCHT_RECEIVER, "FROM.QM1"), "FROM.QM1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string head = std::string(c.key) + " = ";
    std::string list;
    // Adds filler patterns while another one, its ";" and the cut pattern still fit with room to
    // spare. For AllowIP the head takes 10 characters, each filler 17 and the cut pattern 6. The
    // strict comparison leaves at least two characters free, so the subtraction for the blanks
    // below cannot wrap around.
    while (list.size() + head.size() + std::strlen(c.filler) + 1 + std::strlen(c.cutAt) + 1 <
           static_cast<std::size_t>(MYFILE_MAX_RECLEN)) {
      list += std::string(c.filler) + ";";
    }
    // Blanks before the last pattern make the record end exactly after cutAt.
    list.append(MYFILE_MAX_RECLEN - head.size() - list.size() - std::strlen(c.cutAt), ' ');
    list += c.cutAt;
    // Guards the premise of the test: if the record did not end exactly after cutAt, the pattern
    // would be cut elsewhere and the refusals would prove something different.
    ASSERT_EQ(head.size() + list.size(), static_cast<std::size_t>(MYFILE_MAX_RECLEN));
    WriteConfig("AllowRcvr = Y\n" + std::string(c.useKey) + " = Y\n" + head + list + c.rest +
                ";*\n");
    testing_support::RemoveFile(HomeLog());
    qmsim::ExitInstance exit(module());
    ASSERT_EQ(exit.Init(), MQXCC_OK);
    EXPECT_EQ(exit.Define(c.widened), MQXCC_SUPPRESS_FUNCTION);
    EXPECT_EQ(exit.Define(c.kept), MQXCC_SUPPRESS_FUNCTION);
    EXPECT_EQ(exit.Term(), MQXCC_OK);
    EXPECT_THAT(Messages(HomeLog()),
                ::testing::Contains("Error: " + home_->path() +
                                    "talvek.ini line 4: the line is longer than 2046 characters, "
                                    "so " + c.key + " would be read cut; the rule " + c.key +
                                    " refuses every cluster-sender, cluster-receiver, receiver, "
                                    "server-connection channel until the line is mended"));
  }
}

// The README's table of feedback codes is the rules' own: one row per rule, in the
// rules' order, with its code, the key that names it and the start of its refusal
// line as the exit writes it.
TEST(FeedbackCodes, TheReadmeTableIsTheRulesTable) {
  std::vector<std::string> rows;
  for (const std::string& line :
       testing_support::ReadLines(std::string(TALVEK_SOURCE_DIR) + "/README.md")) {
    // Table rows are taken by their leading "| ". In the heading or another table strtol finds no
    // number and gives 0, which is below the range of application feedback codes, so such rows
    // drop out.
    if (line.rfind("| ", 0) != 0) continue;
    const long code = std::strtol(line.c_str() + 2, nullptr, 10);
    if (code >= MQFB_APPL_FIRST && code <= MQFB_APPL_LAST) rows.push_back(line);
  }
  std::vector<std::string> expected;
  for (const AdmissionRule& rule : kAdmissionRules) {
    std::string named;
    // A rule without a name is the type rule. It has no single key, so the README names it by the
    // switches of all channel types, in the order of kAutoReasons.
    if (rule.name != nullptr) {
      named = std::string("`") + rule.name + "`";
    } else {
      for (const AutoReasonRow& r : kAutoReasons) {
        // The empty string marks the first pass, which opens the phrase; later passes add a comma.
        // Each key gets its own backquotes, and the bracket is closed after the loop.
        named += (named.empty() ? "the type switch (`" : ", `") + std::string(r.switchKey) + "`";
      }
      named += ")";
    }
    std::string refusal(rule.refusal);
    // Keeps the text before the identity. Each refusal text must contain "QMgr=", because find
    // would otherwise return npos and resize would throw.
    refusal.resize(refusal.find("QMgr="));
    // Placeholders become "...", so a text with "creation for %s is turned off" is expected in the
    // README as "creation for ... is turned off". The replacement holds no "%s" itself, so the
    // loop ends.
    for (std::size_t p = refusal.find("%s"); p != std::string::npos; p = refusal.find("%s")) {
      refusal.replace(p, 2, "...");
    }
    // For the address rule this gives "| 65539 | `AllowIP` | `Failed IP Address Regular Expression
    // for ...` |". Spacing and backquotes count, since whole lines are compared.
    expected.push_back("| " + std::to_string(rule.feedback) + " | " + named + " | `" + refusal +
                       "...` |");
  }
  // Compares number, order and text of the rows, so a rule added, moved or reworded without the
  // same change in the README fails here.
  EXPECT_THAT(rows, ElementsAreArray(expected));
}

// What the exit says at initialisation about a configuration it will not use as
// written: one error line per finding, at every level, while each decision stays
// what the lookups make it. A correct configuration gets none of these lines.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/sim_fixture.hpp"

using ::testing::ElementsAreArray;
using testing_support::Expand;

namespace {

struct FindingCase {
  const char* what;
  // The whole talvek.ini; "{log}" stands for the LogFile line into the test's
  // directory.
  const char* config;
  MQLONG response;  // the exit's answer for a receiver from 10.20.30.40(1414)
  // The error lines of the initialisation; "{ini}" stands for the file's path.
  std::vector<std::string> lines;
};

std::ostream& operator<<(std::ostream& os, const FindingCase& c) { return os << c.what; }

const FindingCase kFindings[] = {
    // A rule's switch that cannot be read as written refuses rather than switching the
    // rule off.
    {"switch value of three characters", "{log}\nAllowRcvr = Y\nUseAllowIP = Yes\nAllowIP = 10.1.*\n",
     MQXCC_SUPPRESS_FUNCTION,
     {"Error: {ini} line 3: UseAllowIP = 'Yes' is not accepted (one character: Y or N)",
      "Error: {ini} line 3: UseAllowIP cannot be read as written (Y or N): the rule AllowIP "
      "refuses every cluster-sender, cluster-receiver, receiver, server-connection channel until "
      "the line is mended"}},
    {"switch value with a comment behind it",
     "{log}\nAllowRcvr = Y\nUseAllowIP = Y   # comment\nAllowIP = 10.1.*\n",
     MQXCC_SUPPRESS_FUNCTION,
     {"Error: {ini} line 3: UseAllowIP = 'Y # comment' is not accepted (one character: Y or N)",
      "Error: {ini} line 3: UseAllowIP cannot be read as written (Y or N): the rule AllowIP "
      "refuses every cluster-sender, cluster-receiver, receiver, server-connection channel until "
      "the line is mended"}},
    {"switch letter that is not a choice", "{log}\nAllowRcvr = X\n", MQXCC_SUPPRESS_FUNCTION,
     {"Error: {ini} line 2: AllowRcvr = 'X' is not accepted (one character: Y or N); N is used"}},
    {"log level word", "{log}\nLogMode = Verbose\nAllowRcvr = Y\n", MQXCC_OK,
     {"Error: {ini} line 2: LogMode = 'Verbose' is not accepted (one character: Q, N, V or D); N "
      "is used"}},
    {"log format word", "{log}\nLogFormat = XML\nAllowRcvr = Y\n", MQXCC_OK,
     {"Error: {ini} line 2: LogFormat = 'XML' is not accepted (JSON or TEXT); TEXT is used"}},
    {"rotation switch", "{log}\nRotateLogDaily = X\nAllowRcvr = Y\n", MQXCC_OK,
     {"Error: {ini} line 2: RotateLogDaily = 'X' is not accepted (one character: Y or N); Y is "
      "used"}},
    {"written at level Q too", "{log}\nLogMode = Q\nAllowRcvr = yes\n", MQXCC_SUPPRESS_FUNCTION,
     {"Error: {ini} line 3: AllowRcvr = 'yes' is not accepted (one character: Y or N); N is "
      "used"}},
    {"key in lower case", "{log}\nAllowRcvr = Y\nuseallowip = Y\nAllowIP = 10.1.*\n", MQXCC_OK,
     {"Error: {ini} line 3: 'useallowip' is not read as the key UseAllowIP (letters in another "
      "case); the line is ignored"}},
    {"key indented", "{log}\nAllowRcvr = Y\n  UseAllowIP = Y\nAllowIP = 10.1.*\n", MQXCC_OK,
     {"Error: {ini} line 3: 'UseAllowIP' is not read as the key UseAllowIP (leading blanks); the "
      "line is ignored"}},
    {"tab before '='", "{log}\nAllowRcvr = Y\nUseAllowIP\t= Y\nAllowIP = 10.1.*\n", MQXCC_OK,
     {"Error: {ini} line 3: 'UseAllowIP' is not read as the key UseAllowIP (a tab before '='); "
      "the line is ignored"}},
    {"indented, another case and a tab at once", "{log}\nAllowRcvr = Y\n\tUSEALLOWIP\t= Y\n",
     MQXCC_OK,
     {"Error: {ini} line 3: 'USEALLOWIP' is not read as the key UseAllowIP (leading blanks, "
      "letters in another case, a tab before '='); the line is ignored"}},
    {"byte-order mark before the first key",
     "\xEF\xBB\xBFUseAllowIP = Y\n{log}\nAllowRcvr = Y\nAllowIP = 10.1.*\n", MQXCC_OK,
     {"Error: {ini} line 1: 'UseAllowIP' is not read as the key UseAllowIP (a UTF-8 byte-order "
      "mark before it); the line is ignored"}},
    {"misspelt list key", "{log}\nAllowRcvr = Y\nUseAllowIP = Y\nAllowIp = 10.1.*\n", MQXCC_OK,
     {"Error: {ini} line 4: 'AllowIp' is not read as the key AllowIP (letters in another case); "
      "the line is ignored",
      "Error: {ini} line 3: UseAllowIP is Y but AllowIP is missing; the pattern \"*\" admits "
      "every connection name"}},
    {"empty list", "{log}\nAllowRcvr = Y\nUseAllowIP = Y\nAllowIP =\n", MQXCC_OK,
     {"Error: {ini} line 4: UseAllowIP is Y but AllowIP is empty; the pattern \"*\" admits every "
      "connection name"}},
    {"naming standard without its list", "{log}\nAllowRcvr = y\nUseNamingStandard = Y\n", MQXCC_OK,
     {"Error: {ini} line 3: UseNamingStandard is Y but NamingStandard is missing; the pattern "
      "\"*\" admits every channel name"}},
    {"per-type list given empty",
     "{log}\nAllowRcvr = Y\nUseAllowIP = Y\nAllowIP = 10.20.*\nAllowIP.Rcvr =\n", MQXCC_OK,
     {"Error: {ini} line 5: UseAllowIP is Y but AllowIP.Rcvr is empty; the pattern \"*\" admits "
      "every connection name of receiver channels, whatever AllowIP says"}},
    {"unknown key", "{log}\nAllowRcvr = Y\nUseAllowIPs = Y\nAllowIP = 10.1.*\n", MQXCC_OK,
     {"Error: {ini} line 3: 'UseAllowIPs' is not a key the exit reads in talvek.ini (did you "
      "mean UseAllowIP?); the line is ignored"}},
    {"key followed by ':'", "{log}\nAllowRcvr = Y\nUseAllowIP: Y\nAllowIP = 10.1.*\n", MQXCC_OK,
     {"Error: {ini} line 3: 'UseAllowIP: Y' is not read as the key UseAllowIP (a ':' in place "
      "of '='); the line is ignored"}},
    {"key followed by ':' without a blank", "{log}\nAllowRcvr:Y\n", MQXCC_SUPPRESS_FUNCTION,
     {"Error: {ini} line 2: 'AllowRcvr:Y' is not read as the key AllowRcvr (a ':' in place of "
      "'='); the line is ignored"}},
    {"switch and value without '='", "{log}\nAllowRcvr Y\n", MQXCC_SUPPRESS_FUNCTION,
     {"Error: {ini} line 2: AllowRcvr has no '=': the exit reads no value from this line and "
      "uses N; 'AllowRcvr = Y' gives it the value"}},
    {"list without '=' refuses", "{log}\nAllowRcvr = Y\nUseAllowIP = Y\nAllowIP 10.1.*\n",
     MQXCC_SUPPRESS_FUNCTION,
     {"Error: {ini} line 4: AllowIP has no '='; the rule AllowIP refuses every cluster-sender, "
      "cluster-receiver, receiver, server-connection channel until the line is mended"}},
    {"a line without '=' hides the later line of its key",
     "{log}\nAllowRcvr Y\nAllowRcvr = Y\n", MQXCC_SUPPRESS_FUNCTION,
     {"Error: {ini} line 2: AllowRcvr has no '=': the exit reads no value from this line and "
      "uses N; 'AllowRcvr = Y' gives it the value",
      "Error: {ini} line 3: AllowRcvr is given again; line 2 counts and this line is ignored"}},
    {"later duplicate: the first counts", "{log}\nAllowRcvr = N\nAllowRcvr = Y\n",
     MQXCC_SUPPRESS_FUNCTION,
     {"Error: {ini} line 3: AllowRcvr is given again; line 2 counts and this line is ignored"}},
    {"misspelt switch and a duplicate at level Q",
     "{log}\nLogMode = Q\nAllowRcvr = Y\nAllowRcvr = N\nAllowReceiver = Y\n", MQXCC_OK,
     {"Error: {ini} line 4: AllowRcvr is given again; line 3 counts and this line is ignored",
      "Error: {ini} line 5: 'AllowReceiver' is not a key the exit reads in talvek.ini (did you "
      "mean AllowRcvr?); the line is ignored"}},
    {"last line without a line end", "{log}\nAllowRcvr = Y", MQXCC_OK,
     {"Error: {ini} line 2: the last line has no line end; the file may have been cut short"}},
    {"last line without a line end after a comment", "{log}\nAllowRcvr = Y\n# end", MQXCC_OK,
     {"Error: {ini} line 3: the last line has no line end; the file may have been cut short"}},
    {"comment lines count in the line numbers",
     "# head\n{log}\n; note\n\nAllowRcvr = Y\nAllowSvrConn = maybe\n", MQXCC_OK,
     {"Error: {ini} line 6: AllowSvrConn = 'maybe' is not accepted (one character: Y or N); N is "
      "used"}},
};

class SimConfigCheck : public SimTest, public ::testing::WithParamInterface<FindingCase> {};

TEST_P(SimConfigCheck, InitialisationNamesTheMistakeAndDecidesAsBefore) {
  const FindingCase& c = GetParam();
  const std::string ini =
      home_->Write("talvek.ini", Expand(c.config, {{"log", "LogFile = " + HomeLog()}}));
  qmsim::ExitInstance exit(module());
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  std::vector<std::string> expected;
  for (const std::string& line : c.lines) expected.push_back(Expand(line, {{"ini", ini}}));
  // With the byte-order mark the LogFile line is the second: still read.
  EXPECT_THAT(Messages(HomeLog()), ElementsAreArray(expected));
  EXPECT_EQ(exit.Define(MakeChannel(MQCHT_RECEIVER, "TO.QM1")), c.response);
  EXPECT_EQ(exit.Term(), MQXCC_OK);
  EXPECT_EQ(testing_support::ReadFile(DefaultLog()), "");
}

// The initialisation lines talvek-check shows for the configuration directory dir:
// the text output's lines under their heading, without the indent.
std::vector<std::string> DryRunInitLines(const std::string& dir) {
  const std::string command = std::string("'") + TALVEK_CHECK_PROGRAM + "' --module '" +
                              TALVEK_TEST_MODULE + "' --config '" + dir +
                              "' --channel TO.QM1 --conname 10.20.30.40 2>&1";
  std::vector<std::string> lines;
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return lines;
  std::string text;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
  pclose(out);
  std::istringstream in(text);
  bool init = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "Log lines of the initialisation:") {
      init = true;
    } else if (init && line.rfind("  ", 0) == 0) {
      lines.push_back(line.substr(2));
    } else {
      init = false;
    }
  }
  return lines;
}

// Each line without its time: "YYYY/MM/DD hh:mm:ss.mmm ".
std::vector<std::string> WithoutTime(std::vector<std::string> lines) {
  for (std::string& line : lines) line.erase(0, std::min<std::size_t>(line.size(), 24));
  return lines;
}

// The dry run starts the exit as the queue manager does: for the same directory its
// initialisation lines are the simulator's, byte for byte but the time, line numbers,
// a byte-order mark on line 1 and the file's path included.
TEST_P(SimConfigCheck, DryRunShowsTheInitialisationTheExitLogs) {
  const FindingCase& c = GetParam();
  home_->Write("talvek.ini", Expand(c.config, {{"log", "LogFile = " + HomeLog()}}));
  qmsim::ExitInstance exit(module());
  ASSERT_EQ(exit.Init(), MQXCC_OK);
  EXPECT_EQ(exit.Term(), MQXCC_OK);
  const std::vector<std::string> logged = testing_support::ReadLines(HomeLog());
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(WithoutTime(DryRunInitLines(home_->path())), WithoutTime(logged));
}

INSTANTIATE_TEST_SUITE_P(Mistakes, SimConfigCheck, ::testing::ValuesIn(kFindings));

// Something in the file's place that cannot be read as a file: the path, the
// system's reason, and that every definition is refused. A named pipe never holds
// the initialisation.
TEST_F(SimTest, ConfigurationThatIsNoFileIsNamedAndRefusesEverything) {
  struct Case {
    const char* what;
    int (*make)(const char* path);
    const char* reason;
  };
  const Case cases[] = {
      {"directory", [](const char* p) { return mkdir(p, 0755); }, "Is a directory"},
      {"named pipe", [](const char* p) { return mkfifo(p, 0600); }, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string ini = home_->path() + "talvek.ini";
    ASSERT_EQ(c.make(ini.c_str()), 0);
    testing_support::RemoveFile(DefaultLog());
    qmsim::ExitInstance exit(module());
    ASSERT_EQ(exit.Init(), MQXCC_OK);
    EXPECT_EQ(exit.Define(MakeChannel(MQCHT_RECEIVER, "TO.QM1")), MQXCC_SUPPRESS_FUNCTION);
    EXPECT_EQ(exit.Term(), MQXCC_OK);
    auto messages = Messages(DefaultLog());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "Error: " + ini + " cannot be read (" + c.reason +
                               "); every automatic definition is refused");
    remove(ini.c_str());
  }
}

// Correct configurations, the shipped example and those the other tests use, give
// no error line at initialisation, at any level; nor does what only talvek-check
// --lint reports (it runs the same check).
TEST_F(SimTest, CorrectConfigurationsAndLintOnlyFindingsGiveNoErrorLine) {
  auto example = [](const char* name) {
    std::ifstream in(std::string(TALVEK_SOURCE_DIR) + "/examples/" + name);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
  };
  const std::string log = "LogFile = " + HomeLog() + "\n";
  const std::string configs[] = {
      // The examples name their log file talvek.log: the one in the exit's directory.
      example("talvek.ini"),
      example("overrides/talvek.ini"),
      example("policy/talvek.ini"),
      log + "AllowRcvr = Y\n",
      log + "AllowClusSdr = y\nAllowRcvr = n\n",
      log + "AllowRcvr = Y\nUseAllowIP = Y\nAllowIP = 10.1.*; 10.20.*\n",
      log + "AllowRcvr = Y\nUseAllowIP = N\nAllowIP = 10.1.*\n",
      log + "AllowRcvr = Y\nUseAllowIP = Y\nAllowIP = ;\n",
      log + "UseNamingStandard = Y\nNamingStandard = TO.*\nUseAllowIP=Y\nAllowIP=*\n",
      log + "LogMode = V\nRotateLogDaily = N\n",
      log + "LogMode = d\nBackupLogFileCount = 3\n",
      log + "UseChadIniFilePath = Y\nChadIniFilePath = /tmp/chad\nSetMCAUser = Y\n",
      log + "# comment\n; comment\n\n[section]\nAllowSvrConn = Y\n",
      log + "AllowIP = 10.1.*\nNamingStandard =\n",  // lists not switched on
      log + "AllowRcvr = Y\r\nUseAllowIP = Y\r\nAllowIP = 10.1.*(*)\r\n",
      log + "AllowRcvr = Y\nSetMCAUser =\nAllowIP = 10.1.*:1414\n",
      // Lint only: bare and widening addresses, malformed and over-long patterns, a
      // backup count out of range, a cut value.
      log + "UseAllowIP = Y\nAllowIP = 10.1.2.3; 10.1.2.3*; [!]; ;\n",
      log + "UseNamingStandard = Y\nNamingStandard = QM[1-; " + std::string(300, 'Q') + "\n",
      log + "BackupLogFileCount = 100\nNamingStandard = " + std::string(2100, 'N') + "\n",
      // Lint only: a per-type list whose rule is off, a network with host bits set.
      // (A network that does not parse refuses: sim_reading_test.)
      log + "AllowRcvr = Y\nUseAllowIP = N\nAllowIP.Rcvr = 10.1.0.0/16\n"
            "BlockIP = 10.2.3.0/16\n",
  };
  for (const std::string& config : configs) {
    SCOPED_TRACE(config.substr(0, 200));
    home_->Write("talvek.ini", config);
    testing_support::RemoveFile(HomeLog());
    qmsim::ExitInstance exit(module());
    ASSERT_EQ(exit.Init(), MQXCC_OK);
    EXPECT_EQ(exit.Term(), MQXCC_OK);
    for (const std::string& m : Messages(HomeLog())) {
      EXPECT_EQ(m.rfind("Error", 0), std::string::npos) << m;
    }
    EXPECT_EQ(testing_support::ReadFile(DefaultLog()), "");
  }
}

}  // namespace

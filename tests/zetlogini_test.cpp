// Log settings from a configuration file: level, log file name with its tokens and
// directory, rotation and backups, and the settings report. Every reading case runs
// twice: with a loaded handle and with a null handle (the file read directly).
#include "common/zetlogini.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "common/deliverable.hpp"
#include "common/fixed.hpp"
#include "common/zetini.hpp"
#include "common/zetio.hpp"
#include "tests/support.hpp"

namespace {

using testing_support::LogMessage;
using testing_support::ReadFile;
using testing_support::ReadLines;
using testing_support::TempDir;

// Gives the text a %UID% token should become: the login name of the effective user, cut to 32
// characters and put in upper case. A user without a password entry, or with an empty name there,
// yields "MQM".
std::string UserId() {
  struct passwd* pw = getpwuid(geteuid());
  std::string s = pw != nullptr ? pw->pw_name : "";
  if (s.empty()) return "MQM";
  s = s.substr(0, 32);
  // toupper is undefined for negative values other than EOF, so each character passes through
  // unsigned char first.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// What GetLogIniFileParms is given besides the file.
struct Inputs {
  std::string channel;
  // An empty channel or queue manager name leaves its token standing in the file name, which is
  // what cases that give no names rely on.
  std::string qmgr;
  int pid = 4242;
  // Handed to GetLogIniFileParms as an argument. Read always starts the record at
  // LOG_LEVEL_NORMAL, so a different level in the result can't have come from the record's own
  // start value.
  int defaultLevel = LOG_LEVEL_NORMAL;
};

Inputs Names(std::string channel, std::string qmgr = "", int pid = 4242) {
  Inputs in;
  in.channel = std::move(channel);
  in.qmgr = std::move(qmgr);
  in.pid = pid;
  return in;
}

// The bool parameter picks the reading path: true loads the file into a handle first, false passes
// a null handle so that the lookups go to the file by its path. Expectations don't depend on it,
// so both paths must give the same settings.
class LogIniTest : public ::testing::TestWithParam<bool> {
 protected:
  // Writes content as the configuration file and reads the settings from it into
  // parms, through a loaded handle or a null one as the parameter says.
  void ReadInto(LogIniFileParms* parms, const std::string& content, const Inputs& in = {},
                const std::string& directory = "") {
    std::string ini = dir_.Write("talvek.ini", content);
    LogFileTokens tokens = {};
    CopyText(tokens.ChannelName, in.channel.c_str());
    CopyText(tokens.QMgrName, in.qmgr.c_str());
    IniFile handle = {};
    handle.TrackModTime = 'N';
    bool loaded = GetParam();
    if (loaded) {
      // A file without lines loads nothing; its lookups then read the file.
      int rc = IniInitFile(parms, ini.c_str(), &handle);
      if (!content.empty()) {
        EXPECT_EQ(rc, INI_OK) << content;
      }
    }
    // The directory must end in '/', because it is joined to a bare file name without a separator:
    // the test's directory and "t.log" are expected to give path() + "t.log".
    std::string dir = directory.empty() ? dir_.path() : directory;
    GetLogIniFileParms(in.defaultLevel, parms, &tokens, loaded ? &handle : nullptr, ini.c_str(),
                       dir.c_str());
    // The handle is a local of this call, so it is ended here, after the last lookup. In file mode
    // it was never initialised and is left alone.
    if (loaded) IniTermFile(parms, &handle);
  }

  // The same into a record holding its defaults and the given process number.
  LogIniFileParms Read(const std::string& content, const Inputs& in = {},
                       const std::string& directory = "") {
    LogIniFileParms parms{};
    SetDefaultLogIniFileParms(&parms, LOG_LEVEL_NORMAL, 16);
    // Set after the defaults, so that filling them in can't replace the process number under test.
    parms.ProcessId = in.pid;
    ReadInto(&parms, content, in, directory);
    return parms;
  }

  TempDir dir_;
};

// The suffix names the path in the test's name, so a failure shows at once whether the loaded
// handle or the direct reading broke.
INSTANTIATE_TEST_SUITE_P(Handle, LogIniTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Loaded" : "FileMode"; });

// A letter counts in either case, but only when it is the whole value: "Verbose" with a default of
// LOG_LEVEL_QUIET stays quiet rather than being read as 'V'. An unknown value falls back to the
// default passed in, as a missing key does.
TEST_P(LogIniTest, LevelComesFromItsLetterOrTheDefault) {
  const struct {
    const char* content;
    int defaultLevel;
    int expected;
  } cases[] = {
      {"", LOG_LEVEL_NORMAL, LOG_LEVEL_NORMAL},
      {"", LOG_LEVEL_VERBOSE, LOG_LEVEL_VERBOSE},
      {"", 2500, LOG_LEVEL_NORMAL},  // no letter: 'N' is the default looked up
      {"LogMode = X\n", LOG_LEVEL_NORMAL, LOG_LEVEL_NORMAL},
      {"LogMode = X\n", LOG_LEVEL_DEBUG, LOG_LEVEL_DEBUG},
      {"LogMode = Verbose\n", LOG_LEVEL_QUIET, LOG_LEVEL_QUIET},
      {"LogMode = d\n", LOG_LEVEL_NORMAL, LOG_LEVEL_DEBUG},
      {"LogMode=v\n", LOG_LEVEL_NORMAL, LOG_LEVEL_VERBOSE},
      {"LogMode = Q\n", LOG_LEVEL_NORMAL, LOG_LEVEL_QUIET},
      {"LogMode = N\n", LOG_LEVEL_DEBUG, LOG_LEVEL_NORMAL},
  };
  for (const auto& c : cases) {
    Inputs in;
    in.defaultLevel = c.defaultLevel;
    EXPECT_EQ(Read(c.content, in).LogMode, c.expected)
        << "'" << c.content << "' default " << c.defaultLevel;
  }
}

// With QM1 and process 4242, "talvek_%QM%_%PID%.log" becomes "talvek_QM1_04242.log": the number is
// padded to five digits, and a longer one such as 1234567 is not cut. The directory goes in front
// only when the name has no '/', so "logs/t.log" stays relative. "%CHL%.log" with a channel
// holding '/' keeps its token, is therefore still a bare name, and does get the directory.
TEST_P(LogIniTest, LogFileTokensAreExpandedAndABareNameLiesInTheDirectory) {
  const std::string dir = dir_.path();
  const std::string uid = UserId();
  const struct {
    const char* what;
    std::string logFile;  // "" : no LogFile key
    Inputs in;
    std::string expected;
  } cases[] = {
      {"no key: the default log file", "", {}, kDeliverable.DefaultLogFile},
      {"QM and PID in a bare name", "talvek_%QM%_%PID%.log", Names("", "QM1", 4242),
       dir + "talvek_QM1_04242.log"},
      {"long PID shown in full", "/x/%PID%", Names("", "", 1234567), "/x/1234567"},
      {"UID upper case", "/tmp/%UID%.log", {}, "/tmp/" + uid + ".log"},
      {"every occurrence", "/l/%QM%/%QM%.log", Names("", "QM1"), "/l/QM1/QM1.log"},
      {"relative name stays", "logs/t.log", {}, "logs/t.log"},
      {"absolute name stays", "/var/log/t.log", {}, "/var/log/t.log"},
      {"empty CHL stays", "/tmp/%CHL%.log", Names("", "QM1"), "/tmp/%CHL%.log"},
      {"empty QM stays", "/tmp/%QM%.log", Names("TO.QM2", ""), "/tmp/%QM%.log"},
      {"CHL", "/tmp/%CHL%.log", Names("TO.QM2", "QM1"), "/tmp/TO.QM2.log"},
      {"tokens are case-sensitive", "/tmp/%chl%%Pid%.log", Names("TO.QM2"),
       "/tmp/%chl%%Pid%.log"},
      {"'/' in CHL stays", "%CHL%.log", Names("../../etc/x", "QM1"), dir + "%CHL%.log"},
      {"'/' in CHL stays, absolute", "/tmp/%CHL%.log", Names("a/b"), "/tmp/%CHL%.log"},
      {"'/' in QM stays", "/tmp/%QM%_%CHL%.log", Names("TO.QM2", "QM/1"),
       "/tmp/%QM%_TO.QM2.log"},
      {"value not expanded again", "/t/%QM%.log", Names("", "%QM%"), "/t/%QM%.log"},
      // A name that would move or break the file name stays a token, as '/' does.
      {"CHL '..' stays", "/logs/%CHL%/talvek.log", Names(".."), "/logs/%CHL%/talvek.log"},
      {"CHL '.' stays", "/logs/%CHL%/talvek.log", Names("."), "/logs/%CHL%/talvek.log"},
      {"QM '..' stays", "/logs/%QM%/t.log", Names("C", ".."), "/logs/%QM%/t.log"},
      {"'...' is a name", "/logs/%CHL%/t.log", Names("..."), "/logs/.../t.log"},
      {"'..x' is a name", "/logs/%CHL%/t.log", Names("..x"), "/logs/..x/t.log"},
      {"line feed in CHL stays", "/l/%CHL%.log", Names("A\nB"), "/l/%CHL%.log"},
      {"ESC in QM stays", "/l/%QM%.log", Names("", "Q\x1b[0m"), "/l/%QM%.log"},
      {"DEL in CHL stays", "/l/%CHL%.log", Names("A\x7f"), "/l/%CHL%.log"},
      // Every token is replaced in one pass: what a name brings is not scanned again.
      {"CHL holding UID", "/logs/%CHL%/t.log", Names("%UID%"), "/logs/%UID%/t.log"},
      {"CHL holding QM", "/l/%CHL%.log", Names("%QM%", "QM1"), "/l/%QM%.log"},
      {"QM holding UID", "/l/%QM%-%CHL%.log", Names("C", "%UID%"), "/l/%UID%-C.log"},
      {"QM holding PID", "/l/%QM%.log", Names("", "%PID%"), "/l/%PID%.log"},
  };
  for (const auto& c : cases) {
    // The LogMode line keeps the file from being empty in the case without a LogFile key, so the
    // loaded handle has something to load and its return code is checked there too.
    std::string content = "LogMode = N\n";
    if (!c.logFile.empty()) content += "LogFile = " + c.logFile + "\n";
    EXPECT_EQ(std::string(Read(content, c.in).LogFile), c.expected) << c.what;
  }
}

// The low 32 bits are shown as a signed number with at least five digits, the sign standing in
// front of them: 0x100000007 gives 00007, and 0xFFFFFFFE is -2 and gives -00002.
TEST_P(LogIniTest, ThreadTokenShowsTheLow32BitsOfTheThreadId) {
  const std::pair<unsigned long, const char*> cases[] = {
      {7, "/t/00007.log"}, {0x100000007UL, "/t/00007.log"}, {0xFFFFFFFEUL, "/t/-00002.log"}};
  for (const auto& [tid, expected] : cases) {
    // The record is built here instead of by Read, because the thread id has to be in place before
    // the tokens are replaced and Inputs has no field for it.
    LogIniFileParms parms{};
    SetDefaultLogIniFileParms(&parms, LOG_LEVEL_NORMAL, 16);
    parms.ThreadId = static_cast<pthread_t>(tid);
    ReadInto(&parms, "LogFile = /t/%TID%.log\n");
    EXPECT_STREQ(parms.LogFile, expected) << std::hex << tid;
  }
}

TEST_P(LogIniTest, ATokenWhoseExpansionPasses511CharactersStaysLiteral) {
  // "/" + k letters + "%QM%.log" with a 10-character queue manager name expands to
  // 1 + k + 14 characters: 511 still fits, 512 does not.
  const Inputs in = Names("", "QMGR123456");
  for (int k : {496, 497}) {
    std::string head(static_cast<std::size_t>(k) + 1, 'a');
    // The leading '/' keeps the name from being bare. Otherwise the directory would be put in
    // front and the lengths below would no longer hold.
    head[0] = '/';
    LogIniFileParms parms = Read("LogFile = " + head + "%QM%.log\n", in);
    // At 496 the result is 497 + 10 + 4 = 511 characters. At 497 it would be 512, so the token is
    // left whole, not cut, and the literal name measures 498 + 8 = 506.
    std::string expected = k == 496 ? head + "QMGR123456.log" : head + "%QM%.log";
    EXPECT_EQ(std::string(parms.LogFile), expected) << k;
    EXPECT_EQ(std::strlen(parms.LogFile), k == 496 ? 511u : 506u);
  }
}

TEST_P(LogIniTest, ABareNameThatDoesNotFitItsDirectoryIsRefused) {
  // Directory and name together: 512 characters fit, 513 are refused with an error
  // line, and the deliverable's default log file is used.
  const std::string directory = "/nonexistent/" + std::string(99, 'd') + "/";  // 113
  // The directory has 13 + 99 + 1 = 113 characters, which leaves 399 for the longest name that
  // fits.
  const std::string fits(512 - directory.size(), 'f');
  LogIniFileParms parms = Read("LogFile = " + fits + "\n", {}, directory);
  EXPECT_EQ(std::string(parms.LogFile), directory + fits);

  // The default log file may hold lines of other processes, so the process number goes into the
  // name to tell this line from theirs.
  const std::string marker = "refused" + std::to_string(getpid());
  const std::string refused = marker + std::string(513 - directory.size() - marker.size(), 'r');
  // Guards the arithmetic above: 113 for the directory and 400 for the name, one more than fits.
  ASSERT_EQ(directory.size() + refused.size(), 513u);
  parms = Read("LogFile = " + refused + "\n", {}, directory);
  EXPECT_STREQ(parms.LogFile, kDeliverable.DefaultLogFile);

  // The error line went to the default log file, which other tests share.
  bool found = false;
  for (const auto& line : ReadLines(kDeliverable.DefaultLogFile)) {
    // The whole 400-character name must appear in an error line, so a message that cut the name
    // short would not count.
    if (line.find("<E>") != std::string::npos && line.find(refused) != std::string::npos) {
      found = true;
    }
  }
  EXPECT_TRUE(found) << "no error line naming the refused log file";
}

// A missing, non-numeric or out-of-range count gives 9; the accepted range runs from 1 to 99, with
// 0 and 100 just outside. The planted 7 survives only with rotation off, where the key is not
// looked up. An unknown RotateLogDaily value counts as 'Y'.
TEST_P(LogIniTest, RotationAndBackupCount) {
  const struct {
    const char* content;
    char rotate;
    int backups;
  } cases[] = {
      {"", 'Y', 9},
      {"RotateLogDaily = maybe\n", 'Y', 9},
      {"RotateLogDaily = y\nBackupLogFileCount = 5\n", 'Y', 5},
      {"RotateLogDaily = N\nBackupLogFileCount = 5\n", 'N', 7},  // count not read
      {"BackupLogFileCount = 0\n", 'Y', 9},
      {"BackupLogFileCount = 1\n", 'Y', 1},
      {"BackupLogFileCount = 99\n", 'Y', 99},
      {"BackupLogFileCount = 100\n", 'Y', 9},
      {"BackupLogFileCount = -3\n", 'Y', 9},
      {"BackupLogFileCount = many\n", 'Y', 9},
  };
  for (const auto& c : cases) {
    LogIniFileParms parms{};
    SetDefaultLogIniFileParms(&parms, LOG_LEVEL_NORMAL, 16);
    parms.BackupLogFileCount = 7;  // shows whether the key was read
    ReadInto(&parms, c.content);
    EXPECT_EQ(parms.RotateLogDaily, c.rotate) << c.content;
    EXPECT_EQ(parms.BackupLogFileCount, c.backups) << c.content;
  }
}

TEST_P(LogIniTest, LogFormatIsJsonInAnyCaseAndTextOtherwise) {
  const std::pair<const char*, char> cases[] = {
      {"", LOG_FORMAT_TEXT},
      {"LogFormat = JSON\n", LOG_FORMAT_JSON},
      {"LogFormat = json\n", LOG_FORMAT_JSON},
      {"LogFormat = Json \n", LOG_FORMAT_JSON},
      {"LogFormat = TEXT\n", LOG_FORMAT_TEXT},
      {"LogFormat = JSONL\n", LOG_FORMAT_TEXT},
      {"LogFormat = JSO\n", LOG_FORMAT_TEXT},
      {"LogFormat =\n", LOG_FORMAT_TEXT},
  };
  for (const auto& [content, format] : cases) {
    EXPECT_EQ(Read(content).LogFormat, format) << content;
  }
  // Read first, so that the lookups after it trace in the format chosen.
  const std::string log = dir_.path() + "json.log";
  LogIniFileParms parms = Read("LogMode = D\nLogFormat = JSON\nLogFile = " + log + "\n");
  for (const auto& line : ReadLines(log)) EXPECT_EQ(line.rfind("{\"time\":", 0), 0u) << line;
  EXPECT_EQ(parms.LogFormat, LOG_FORMAT_JSON);
}

TEST_P(LogIniTest, AtDebugTracesFollowTheNameAsItIsRewrittenAndTheUserLookupIsSilent) {
  // While the tokens are replaced, the record logs to the name as it stands, tokens
  // still in place; the "%UID%" step writes nothing.
  const std::string literal = dir_.path() + "t_%UID%.log";
  LogIniFileParms parms = Read("LogMode = D\nLogFile = " + literal + "\n");
  EXPECT_EQ(parms.LogMode, LOG_LEVEL_DEBUG);
  EXPECT_EQ(std::string(parms.LogFile), dir_.path() + "t_" + UserId() + ".log");
  std::vector<std::string> messages;
  for (const auto& line : ReadLines(literal)) messages.push_back(LogMessage(line));
  // One line for each of "%PID%" and "%TID%" (the test gives no channel or queue
  // manager name, and the user's step is silent).
  EXPECT_EQ(messages, (std::vector<std::string>{"TokenReplacement()", "TokenReplacement()"}));
  for (const auto& line : ReadLines(parms.LogFile)) {
    EXPECT_EQ(line.find("SystemUserID"), std::string::npos) << line;
    EXPECT_EQ(line.find("UserIDFromSystem"), std::string::npos) << line;
  }
}

// The record starts at LOG_LEVEL_VERBOSE, the lowest level at which the report is written; the
// tests then change parms_ directly to vary what is reported.
class PrintLogIniTest : public testing_support::LogFileTest {
 protected:
  PrintLogIniTest() : LogFileTest(LOG_LEVEL_VERBOSE) {}
};

TEST_F(PrintLogIniTest, ReportsTheFourSettingsFromVerbose) {
  PrintLogIniFileParms(&parms_);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"LogMode = V", "LogFile = " + log_,
                                                  "RotateLogDaily = Y", "BackupLogFileCount = 9"}));
}

// The exact list also shows that raising the level to debug adds no trace line to the report.
TEST_F(PrintLogIniTest, OmitsTheBackupCountWithoutDailyRotation) {
  parms_.LogMode = LOG_LEVEL_DEBUG;
  parms_.RotateLogDaily = 'N';
  PrintLogIniFileParms(&parms_);
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{"LogMode = D", "LogFile = " + log_, "RotateLogDaily = N"}));
}

TEST_F(PrintLogIniTest, AnUnknownLevelIsReportedAsN) {
  // 3500 lies above verbose, so the report is written, but it equals none of the named levels. The
  // threshold is a comparison, the letter an exact match.
  parms_.LogMode = 3500;
  PrintLogIniFileParms(&parms_);
  auto messages = Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0], "LogMode = N");
}

TEST_F(PrintLogIniTest, ReportsTheJsonFormatOnlyWhenChosen) {
  parms_.LogFormat = LOG_FORMAT_JSON;
  PrintLogIniFileParms(&parms_);
  std::vector<std::string> messages;
  for (const auto& line : Lines()) {
    const auto at = line.find("\"message\":\"");
    ASSERT_NE(at, std::string::npos) << line;
    messages.push_back(line.substr(at + 11, line.size() - at - 11 - 2));
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"LogMode = V", "LogFile = " + log_,
                                                "RotateLogDaily = Y", "BackupLogFileCount = 9",
                                                "LogFormat = JSON"}));
}

// 2999 is one below verbose. The three calls share one log file, so a single check at the end
// covers them together.
TEST_F(PrintLogIniTest, WritesNothingBelowVerbose) {
  for (int level : {LOG_LEVEL_QUIET, LOG_LEVEL_NORMAL, 2999}) {
    parms_.LogMode = level;
    PrintLogIniFileParms(&parms_);
  }
  EXPECT_EQ(ReadFile(log_), "");
}

// Levels match exactly and are not rounded to a neighbour: 999 and 2999 both give 'N', as zero and
// negative values do.
TEST(LogLevelLetter, NamesTheFourLevelsAndNForAnyOther) {
  const std::pair<int, char> cases[] = {{1000, 'Q'}, {2000, 'N'}, {3000, 'V'}, {4000, 'D'},
                                        {0, 'N'},    {999, 'N'},  {2999, 'N'}, {5000, 'N'},
                                        {-1, 'N'}};
  for (const auto& [level, letter] : cases) EXPECT_EQ(LogLevelLetter(level), letter) << level;
}

}  // namespace

// talvek-check end to end: the program run as an administrator runs it, against the
// test module (whose built-in default log lies in the build tree) and a stand-in
// exit that rewrites definition fields; and qmsim, whose copy of the configuration
// is the dry run's.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "exit/config_check.hpp"
#include "exit/paths.hpp"
#include "exit/schema.hpp"
#include "exit/version.hpp"
#include "tests/support.hpp"

namespace {

using testing_support::Json;
using testing_support::MaskLogLine;
using testing_support::ParseJson;
using testing_support::ReadFile;
using testing_support::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

// ---- running the program --------------------------------------------------------------

struct RunResult {
  // Stays -1 when the program did not end by exiting: fork or waitpid failed, or a signal ended
  // it. No exit status is negative, so such an end cannot be mistaken for an expected status.
  int status = -1;
  std::string out;
  std::string err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs program with args, TMPDIR set to tmpdir (when given), TALVEK_HOME unset and
// the variables of env set.
RunResult RunProgram(const char* program, const std::vector<std::string>& args,
                     const std::string& tmpdir = "", const Environment& env = {}) {
  // Output goes to two files in a directory of this call's own and not through pipes, so a child
  // that writes much cannot block on a full pipe while the parent waits for it. The directory
  // lives until the function returns, after both files have been read back.
  TempDir io;
  std::string outPath = io.path() + "out";
  std::string errPath = io.path() + "err";
  pid_t pid = fork();
  // The child leaves by execv or _exit and so runs none of the parent's destructors: returning
  // from here would remove the directory the parent is about to read and go on with the tests a
  // second time. 127 stands for a child that could not open its output files or start the program;
  // it is none of the statuses 0, 1 and 2 that the tests expect.
  if (pid == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0) _exit(127);
    dup2(out, 1);
    dup2(err, 2);
    // The inherited home variable is removed first and env is applied last, so a caller can still
    // set it through env, or replace the TMPDIR given here. With an empty tmpdir the inherited
    // TMPDIR stays in force.
    unsetenv(kHomeVariable);
    if (!tmpdir.empty()) setenv("TMPDIR", tmpdir.c_str(), 1);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    // execv's parameter is an array of char* without const, for which the casts are needed. The
    // array points into program and args, which outlive the call, and has to end in a null
    // pointer.
    argv.push_back(const_cast<char*>(program));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program, argv.data());
    _exit(127);
  }
  RunResult r;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    r.status = WEXITSTATUS(status);
  }
  // Read only after the wait, when the child has ended and its last output is in the files. After
  // a failed fork they do not exist, and ReadFile gives empty texts.
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  return r;
}

// Runs talvek-check as RunProgram does.
RunResult RunCheck(const std::vector<std::string>& args, const std::string& tmpdir = "",
                   const Environment& env = {}) {
  return RunProgram(TALVEK_CHECK_PROGRAM, args, tmpdir, env);
}

// Every file below dir (recursively) with its content and modification time.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  // The map goes from path to content plus modification time down to the nanosecond, so a file
  // rewritten with the same bytes still shows by its time. A directory is entered with the word
  // dir alone, without its time. Tests compare a snapshot taken before a run with one taken after
  // it, or ask that one be empty; a directory that cannot be opened also gives an empty map.
  std::map<std::string, std::string> files;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return files;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    struct stat st;
    // lstat looks at a link itself, so a link to a directory is not descended into and a cycle of
    // links cannot make the recursion endless. An entry that has gone since readdir gave its name
    // is skipped.
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      for (auto& [k, v] : Snapshot(path)) files[k] = v;
      files[path] = "dir";
    } else {
      files[path] = ReadFile(path) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
                    std::to_string(st.st_mtim.tv_nsec);
    }
  }
  closedir(d);
  return files;
}

const std::string kModule = TALVEK_TEST_MODULE;

// A configuration in the spirit of the shipped example.
constexpr char kConfig[] =
    "LogMode = N\n"
    "AllowClusSdr = Y\nAllowClusRcvr = Y\nAllowRcvr = Y\nAllowSvrConn = N\n"
    "UseAllowIP = Y\nAllowIP = 10.20.*; 10.30.1.#\n"
    "UseNamingStandard = Y\nNamingStandard = TO.*; CL.*.TCP; QM??.*\n";

// Each test gets a configuration directory of its own, with kConfig written to talvek.ini by
// SetUp. Args puts the module and that directory in front of a test's own arguments. A test
// changes the configuration by writing talvek.ini again before it runs the program: Write
// truncates, so nothing of kConfig is left behind.
class TalvekCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { config_.Write("talvek.ini", kConfig); }
  std::vector<std::string> Args(std::vector<std::string> more) const {
    std::vector<std::string> args = {"--module", kModule, "--config", config_.path()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  TempDir config_;
};

TEST_F(TalvekCheckTest, AnswersAndRulesFollowTheConfiguration) {
  struct Case {
    std::vector<std::string> channel;
    // The exit status repeats the answer: 0 for defined, 1 for refused. An empty rule stands for a
    // definition that nothing refused.
    int status;
    const char* answer;
    const char* rule;
  };
  // Reason 18 is the cluster-sender's, as the help text lists it; its connection name carries the
  // port 1414 and still fits 10.20.*. The last case has an address that the list admits and is
  // refused all the same, because with version 1 the exit gets no name to compare.
  const Case cases[] = {
      {{"--type", "RCVR", "--channel", "QM42.TO.QM1", "--conname", "10.30.1.7"}, 0, "defined",
       ""},
      {{"--type", "RECEIVER", "--channel", "QM42.TO.QM1", "--conname", "10.40.1.7"}, 1,
       "refused", "AllowIP"},
      {{"--type", "CLUSRCVR", "--channel", "CL.QM1.SSL", "--conname", "10.20.1.2"}, 1, "refused",
       "NamingStandard"},
      {{"--type", "SVRCONN", "--channel", "TO.QM1", "--conname", "10.20.5.5"}, 1, "refused",
       "AllowSvrConn"},
      // The reason decides which switch applies; the type follows it unless given.
      {{"--reason", "MQXR_AUTO_SVRCONN", "--channel", "TO.QM1", "--conname", "10.20.5.5"}, 1,
       "refused", "AllowSvrConn"},
      {{"--reason", "18", "--channel", "TO.QM1", "--conname", "10.20.5.5(1414)"}, 0, "defined",
       ""},
      // Without a version 2 definition there is no connection name to match.
      {{"--channel", "TO.QM1", "--conname", "10.20.5.5", "--cd-version", "1"}, 1, "refused",
       "AllowIP"},
  };
  for (const Case& c : cases) {
    std::string label = ::testing::PrintToString(c.channel);
    std::vector<std::string> args = Args(c.channel);
    // Added last, so that pop_back below turns the same arguments into those of the text run.
    args.push_back("--json");
    RunResult r = RunCheck(args);
    EXPECT_EQ(r.status, c.status) << label << "\n" << r.out << r.err;
    Json j = ParseJson(r.out);
    EXPECT_EQ(j["answer"].text, c.answer) << label;
    EXPECT_EQ(j["rule"].text, c.rule) << label;
    EXPECT_EQ(j["status"].text, std::to_string(c.status)) << label;
    // The exit of an MQCD of version 1 sees no connection name, and the output says so.
    const bool version1 = std::find(args.begin(), args.end(), "1") != args.end();
    std::string notes;
    for (const Json& n : j["notes"].items) notes += n.text + "\n";
    // Compared as two booleans, so the note has to be there in the version 1 case and absent from
    // the others. version1 is found by looking for an argument that is exactly "1"; a new case
    // with such an argument for some other option would be taken for version 1.
    EXPECT_EQ(notes.find("the exit sees no connection name") != std::string::npos, version1)
        << label << "\n" << notes;
    // ASSERTs, because items[0] is read next and an empty list has no such element; a failure ends
    // the whole test, not just this case. The size is an expectation of its own: at LogMode N the
    // exit logs one line for its decision.
    ASSERT_EQ(j["log"]["definition"].type, Json::kArray) << label;
    ASSERT_EQ(j["log"]["definition"].items.size(), 1u) << label;
    EXPECT_THAT(j["log"]["definition"].items[0].text,
                HasSubstr(c.status == 0 ? "Allowing automatic channel creation" : "<E>"))
        << label;

    // The text output tells the same.
    args.pop_back();
    RunResult text = RunCheck(args);
    EXPECT_EQ(text.status, c.status) << label;
    EXPECT_THAT(text.out, HasSubstr(std::string("Answer:     ") + c.answer)) << label;
    if (c.rule[0] != '\0') {
      EXPECT_THAT(text.out, HasSubstr(std::string("Rule:       ") + c.rule));
    }
  }
}

// The rule in the report comes from the exit's record of its decision: every rule
// is named, at level Q as at N, under AuditOnly as "would refuse", and the change
// record is among the log lines.
TEST_F(TalvekCheckTest, TheReportNamesTheRuleFromTheExitsRecord) {
  // Each case puts its own first lines before the shared policy and names the rule, the feedback
  // code and whether the refusal is only reported. Every case is run three ways, initialised, with
  // --no-init and as text, and the three have to agree.
  struct Case {
    const char* config;
    std::vector<std::string> channel;
    int status;
    const char* rule;
    // Needed beside the rule and the status, as a named rule alone does not tell whether the
    // channel was refused: under AuditOnly the rule is named while status and feedback are both 0.
    bool wouldRefuse;
    long feedback;  // the code the exit gives the queue manager; 0 when nothing is refused
  };
  const std::string policy =
      "AllowClusSdr = Y\nAllowClusRcvr = Y\nAllowRcvr = Y\nAllowSvrConn = N\n"
      "UseAllowIP = Y\nAllowIP = 10.0.0.0/8\nBlockIP = 10.66.0.0/16\n"
      "UseNamingStandard = Y\nNamingStandard = TO.*\nRefusePartnerMismatch = Y\n"
      "SetMCAUser = Y\n";
  const std::vector<std::string> rcvr = {"--type", "RCVR", "--channel", "TO.QM1", "--partner",
                                         "QM2"};
  // Appends to the receiver's arguments, so an option given again comes after its first use. The
  // mismatch case relies on that: it passes --partner QM9 behind --partner QM2 and expects the
  // partner check to see QM9.
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = rcvr;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // The feedback codes run from 65537 for the type switch to 65541 for the partner check, one per
  // rule, in the order in which the cases first reach the rules. BlockIP keeps 65538 at LogMode N
  // and at Q, so the log level changes neither the rule nor the code. Under AuditOnly nothing is
  // refused, and the code is 0.
  const Case cases[] = {
      {"LogMode = N\n", with({"--conname", "10.1.1.1"}), 0, "", false, 0},
      {"LogMode = N\n", {"--type", "SVRCONN", "--channel", "TO.X", "--conname", "10.1.1.1"}, 1,
       "AllowSvrConn", false, 65537},
      {"LogMode = N\n", with({"--conname", "10.66.1.1"}), 1, "BlockIP", false, 65538},
      {"LogMode = Q\n", with({"--conname", "10.66.1.1"}), 1, "BlockIP", false, 65538},
      {"LogMode = Q\n", with({"--conname", "192.0.2.1"}), 1, "AllowIP", false, 65539},
      {"LogMode = Q\n", {"--type", "RCVR", "--channel", "X.QM1", "--conname", "10.1.1.1"}, 1,
       "NamingStandard", false, 65540},
      {"LogMode = Q\n", with({"--conname", "10.1.1.1", "--partner", "QM9"}), 1,
       "RefusePartnerMismatch", false, 65541},
      {"LogMode = Q\nAuditOnly = Y\n", with({"--conname", "10.66.1.1"}), 0, "BlockIP", true, 0},
  };
  // What the text report says of each rule.
  const std::map<std::string, std::string> meanings = {
      {"AllowSvrConn", "automatic definition of this channel type is switched off"},
      {"BlockIP", "the connection name matches the block list"},
      {"AllowIP", "the connection name matches none of its patterns"},
      {"NamingStandard", "the channel name matches none of its patterns"},
      {"RefusePartnerMismatch",
       "the partner matches none of the per-channel file's Partner patterns, or the file cannot "
       "be read"},
  };
  // Written once, since only talvek.ini changes from case to case. Partner makes QM2 the accepted
  // partner of TO.QM1, and with SetMCAUser on the file is also the source of the MCAUser='app7'
  // that the first case reports as a change.
  config_.Write("qm1.receiver.ini", "[TO.QM1]\nPartner = QM2\nMCAUser = app7\n");
  for (const Case& c : cases) {
    config_.Write("talvek.ini", std::string(c.config) + policy);
    const std::string label = c.config + ::testing::PrintToString(c.channel);
    std::vector<std::string> args = Args(c.channel);
    args.push_back("--json");
    RunResult r = RunCheck(args);
    EXPECT_EQ(r.status, c.status) << label << "\n" << r.out << r.err;
    Json j = ParseJson(r.out);
    EXPECT_EQ(j["rule"].text, c.rule) << label;
    // Only the presence of the key is tested: operator[] gives a null value for a missing key, and
    // Json keeps a boolean's type but not its value. When nothing would be refused, the report
    // therefore has to leave would_refuse out; writing it as false would fail here.
    EXPECT_EQ(j["would_refuse"].type == Json::kBool, c.wouldRefuse) << label;
    EXPECT_EQ(j["feedback"].text, std::to_string(c.feedback)) << label;

    // Called without MQXR_INIT and MQXR_TERM the exit decides alike: the same answer,
    // rule, code and changes, and as lines those of both calls of the initialised run.
    std::vector<std::string> noInitArgs = args;
    noInitArgs.push_back("--no-init");
    const RunResult n = RunCheck(noInitArgs);
    EXPECT_EQ(n.status, c.status) << label << "\n" << n.out << n.err;
    const Json k = ParseJson(n.out);
    EXPECT_EQ(k["rule"].text, c.rule) << label;
    EXPECT_EQ(k["feedback"].text, std::to_string(c.feedback)) << label;
    EXPECT_EQ(k["changes"].items.size(), j["changes"].items.size()) << label;
    // A run without the init and term calls has a single list of lines, under definition, while an
    // initialised run spreads the same lines over three. Joining init, definition and term in the
    // order of the calls makes the two comparable. Masking takes out the times and process
    // numbers, which differ between two runs.
    std::vector<std::string> initialised, alone;
    for (const char* part : {"init", "definition", "term"}) {
      for (const Json& line : j["log"][part].items) initialised.push_back(MaskLogLine(line.text));
    }
    for (const Json& line : k["log"]["definition"].items) alone.push_back(MaskLogLine(line.text));
    EXPECT_EQ(alone, initialised) << label;
    EXPECT_TRUE(k["log"]["init"].items.empty() && k["log"]["term"].items.empty()) << label;

    args.pop_back();
    RunResult text = RunCheck(args);
    // The text report puts a sentence from meanings behind the rule's name. at() throws for a name
    // the map lacks, so a case with a new rule needs an entry there as well.
    if (c.rule[0] != '\0') {
      EXPECT_THAT(text.out, HasSubstr(std::string("Rule:       ") + c.rule + " (" +
                                      meanings.at(c.rule) + ")\n"))
          << label;
    }
    // For a case that is not refused this looks for 'Feedback:   0 (' and demands that it is
    // missing; for a refused one the line has to show the code, 'Feedback:   65538 (' say. The
    // bracket keeps a code from matching the start of a longer one.
    EXPECT_EQ(text.out.find("Feedback:   " + std::to_string(c.feedback) + " (") !=
                  std::string::npos,
              c.feedback != 0)
        << label << text.out;
    EXPECT_EQ(text.out.find("Audit:      AuditOnly = Y") != std::string::npos, c.wouldRefuse)
        << label << text.out;
    // Of these cases the first alone gets in here: it is the one that is defined at LogMode N. The
    // record has to name the field that was written and its new value, taken from the per-channel
    // file.
    if (c.status == 0 && std::string(c.config) == "LogMode = N\n") {
      EXPECT_THAT(text.out, HasSubstr("Changed automatic channel definition: QMgr='QM1' "
                                      "ChlName='TO.QM1' ConName='10.1.1.1' RemoteUserID='' "
                                      "changes: MCAUser='app7'"))
          << text.out;
    }
  }
}

// The dry run puts its own log file in place of the configuration's LogFile line:
// the exit finds no duplicate there, and its findings keep the lines' numbers.
TEST_F(TalvekCheckTest, InitialisationFindingsKeepTheirLineNumbers) {
  // Each case gives a configuration and the error lines that initialisation has to log about it,
  // numbered as in the file the user wrote. If the dry run added or dropped a line while
  // redirecting the log, the numbers after that point would shift and the comparison would fail.
  struct Case {
    std::string config;
    std::vector<std::string> errors;  // the initialisation's lines after "<E> "
  };
  const Case cases[] = {
      {std::string(kConfig) + "LogFile = /elsewhere/talvek.log\n", {}},
      {"# head\nLogFile = talvek.log\n" + std::string(kConfig), {}},
      // kConfig has 9 lines, AllowRcvr on its 4th.
      {std::string(kConfig) + "AllowRcvr = N\nLogFile = x.log",
       {"line 10: AllowRcvr is given again; line 4 counts and this line is ignored",
        "line 11: the last line has no line end; the file may have been cut short"}},
      {"LogFile=x\nAllowRcvr = N\nAllowRcvr = Y\n" + std::string(kConfig),
       {"line 3: AllowRcvr is given again; line 2 counts and this line is ignored",
        "line 7: AllowRcvr is given again; line 2 counts and this line is ignored"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    config_.Write("talvek.ini", c.config);
    RunResult r = RunCheck(Args({"--channel", "TO.QM1", "--conname", "10.20.5.5(1)", "--json"}));
    Json j = ParseJson(r.out);
    ASSERT_EQ(j["log"]["init"].type, Json::kArray) << r.out << r.err;
    std::vector<std::string> errors;
    for (const auto& line : j["log"]["init"].items) {
      const std::string file = "talvek.ini ";
      std::size_t at = line.text.find(file);
      if (line.text.find("<E>") == std::string::npos || at == std::string::npos) continue;
      errors.push_back(line.text.substr(at + file.size()));
    }
    EXPECT_EQ(errors, c.errors) << r.out;
  }
}

TEST_F(TalvekCheckTest, UsageErrorsAndUnreadableInputExitWithTwo) {
  // The cases cover a directory or module that does not exist, an unknown option, a missing
  // channel or value, a type or reason that is not an automatic definition's, a value given to
  // --json, and names one character over their limit: 21 where a channel name takes 20, 13 where a
  // user identifier takes 12.
  const std::vector<std::string> cases[] = {
      {"--module", kModule, "--config", "/nonexistent/dir", "--channel", "X"},
      {"--module", "/nonexistent/talvek", "--channel", "X"},
      {"--module", kModule, "--version", "--bogus"},
      {"--module", kModule},                                         // no channel
      {"--module", kModule, "--channel", "X", "--type", "SENDER"},   // not automatic
      {"--module", kModule, "--channel", "X", "--reason", "MQXR_INIT"},
      {"--module", kModule, "--channel", "ABCDEFGHIJKLMNOPQRSTU"},   // 21 characters
      {"--module", kModule, "--channel", "X", "--mca-user", "ABCDEFGHIJKLM"},
      {"--module", kModule, "--channel"},                            // no value
      {"--module", kModule, "--channel", "X", "--json=yes"},
  };
  for (const auto& args : cases) {
    RunResult r = RunCheck(args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args) << "\n" << r.out;
    EXPECT_FALSE(r.err.empty()) << ::testing::PrintToString(args);
    // With --json, one JSON object with the status and the message, wherever the
    // option stands.
    std::vector<std::string> json = {"--json"};
    // In front, --json cannot be taken for the value of an option that lacks one, as it would be
    // behind the final --channel of one case. Standard output then has to be a single JSON value,
    // which ParseJson checks by itself.
    json.insert(json.end(), args.begin(), args.end());
    r = RunCheck(json);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(json);
    Json j = ParseJson(r.out);
    EXPECT_EQ(j["status"].text, "2") << ::testing::PrintToString(json);
    EXPECT_FALSE(j["error"].text.empty()) << ::testing::PrintToString(json);
  }
  // A version outside its range, against a configuration the dry run can read, so
  // that nothing but the version makes it a usage error.
  struct VersionCase {
    const char* option;
    const char* value;
  };
  // The ranges are tried just outside both ends, 0 and 13 for the one option, 0 and 10 for the
  // other. The remaining values are texts that a lenient number reader might let through: an empty
  // value, '9x' with a letter behind the digit, '+1' with a sign.
  const VersionCase versions[] = {
      {"--cd-version", "0"},  {"--cd-version", "00"}, {"--cd-version", "13"},
      {"--cd-version", "-1"}, {"--cd-version", ""},   {"--cxp-version", "0"},
      {"--cxp-version", "10"}, {"--cxp-version", "9x"}, {"--cxp-version", "+1"},
  };
  for (const VersionCase& v : versions) {
    RunResult r = RunCheck(Args({"--channel", "TO.QM1", v.option, v.value}));
    EXPECT_EQ(r.status, 2) << v.option << " " << v.value << "\n" << r.out;
    EXPECT_THAT(r.err, HasSubstr(std::string("talvek-check: ") + v.option)) << v.value;
  }
  // The longest accepted values are accepted.
  RunResult r = RunCheck(Args({"--channel", "ABCDEFGHIJKLMNOPQRST", "--mca-user", "ABCDEFGHIJKL",
                         "--cd-version", "12", "--cxp-version", "1"}));
  // Status 1 is a refusal by the rules of kConfig, which the exit can only give once the program
  // has accepted the arguments: 20 characters of channel name and 12 of user identifier. A usage
  // error would be 2.
  EXPECT_EQ(r.status, 1) << r.err;
}

TEST_F(TalvekCheckTest, HelpAndVersion) {
  // --help needs neither a module nor a channel. The block below is compared with its blanks and
  // line breaks, so a new channel type or a reworded option needs this text changed with it.
  RunResult help = RunCheck({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("usage: talvek-check"));
  // The four channel types and automatic-definition reasons the exit decides, by
  // their command-line words, MQ names and values, wrapped under the help column.
  EXPECT_THAT(help.out,
              HasSubstr("  --type TYPE          CLUSSDR, CLUSRCVR, RCVR (or RECEIVER), SVRCONN; "
                        "default RCVR\n"
                        "  --reason REASON      MQXR_AUTO_CLUSSDR, MQXR_AUTO_CLUSRCVR, "
                        "MQXR_AUTO_RECEIVER,\n"
                        "                       MQXR_AUTO_SVRCONN (or 18, 28, 19, 27); default: "
                        "the type's\n"
                        "  --channel NAME       the channel name (required)\n"));
  RunResult version = RunCheck({"--module", kModule, "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_THAT(version.out, HasSubstr(EYECATCHER_Version));
  Json j = ParseJson(RunCheck({"--version", "--json", "--module=" + kModule}).out);
  EXPECT_EQ(j["version"].text, EYECATCHER_Version);
  // Without --module, the module beside the program: the shipped build's.
  RunResult beside = RunCheck({"--version"});
  EXPECT_EQ(beside.status, 0) << beside.err;
  EXPECT_THAT(beside.out, HasSubstr(EYECATCHER_Version));
}

// A remote user identifier belongs to server-connection channels only: given for
// another type, the report says so.
TEST_F(TalvekCheckTest, NotesARemoteUserForATypeThatHasNone) {
  const std::string note = "--remote-user is given for a RCVR channel, which has none";
  Json j = ParseJson(RunCheck(Args({"--type", "RCVR", "--channel", "QM42.TO.QM1", "--conname",
                                    "10.30.1.7(1414)", "--remote-user", "app", "--json"}))
                         .out);
  // Stops the test if the report has no notes array. The first entry then has to be the note about
  // the remote user; the receiver's name and address are ones that kConfig admits.
  ASSERT_EQ(j["notes"].type, Json::kArray);
  EXPECT_THAT(j["notes"].items[0].text, HasSubstr(note));
  EXPECT_THAT(j["notes"].items[0].text,
              HasSubstr("relevant only to server-connection channels"));
  RunResult text = RunCheck(Args({"--type", "CLUSSDR", "--channel", "TO.QM1", "--remote-user",
                                  "mqm"}));
  EXPECT_THAT(text.out, HasSubstr("Note:       --remote-user is given for a CLUSSDR channel"));
  // The two situations in which the note has no place: a server-connection channel, where the
  // identifier belongs, and a receiver without the option. Searching for the option's name and not
  // for the full sentence catches the note in other wordings too.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--type", "SVRCONN", "--channel", "TO.QM1", "--remote-user",
                                 "app"},
        std::vector<std::string>{"--type", "RCVR", "--channel", "TO.QM1"}}) {
    RunResult r = RunCheck(Args(args));
    EXPECT_THAT(r.out, Not(HasSubstr("--remote-user"))) << ::testing::PrintToString(args);
  }
}

TEST_F(TalvekCheckTest, JsonEscapesWhateverTheChannelCarries) {
  // Quotes, a backslash, control characters, valid UTF-8 and a byte that is not.
  const std::string conname = "a\"b\\c\td\x01" "e\xC3\xA9" "f\xFF" "g";
  // The connection name above is written in pieces because \x takes as many hexadecimal digits as
  // follow it: \x01 and the letter e must not touch. Such a name fits none of kConfig's AllowIP
  // patterns, so the escaping is tried on a refusal, whose log line repeats the name.
  RunResult r = RunCheck(Args({"--channel", "TO.\"Q\"", "--conname", conname, "--partner", "P\\1",
                         "--json"}));
  EXPECT_EQ(r.status, 1);
  Json j = ParseJson(r.out);
  // These come back unchanged only if the program escaped the quotes and the backslash; left bare,
  // they would make the text invalid JSON or a different string.
  EXPECT_EQ(j["channel"]["name"].text, "TO.\"Q\"");
  EXPECT_EQ(j["channel"]["partner"].text, "P\\1");
  // Everything but the invalid byte comes back as it went in; that byte becomes the
  // code point of its value.
  EXPECT_EQ(j["channel"]["conname"].text, "a\"b\\c\td\x01" "e\xC3\xA9" "f\xC3\xBF" "g");
  EXPECT_EQ(j["channel"]["cd_version"].text, "12");
  EXPECT_EQ(j["rule"].text, "AllowIP");
  ASSERT_EQ(j["log"]["definition"].items.size(), 1u);
  // The exit's line shows the partner's bytes escaped, so it stays one line.
  EXPECT_THAT(j["log"]["definition"].items[0].text,
              HasSubstr("ConName='a\"b\\\\c\\x09d\\x01e\\xC3\\xA9f\\xFFg'"));
  EXPECT_EQ(j["notes"].type, Json::kArray);
}

// Uses the module whose rewriting is known in advance. Every field it changed has to be reported
// with its value before and after, and none that the definition's version does not have. The
// values before come from the options: --mca-user gives 'APP' and --msg-exit 'old.exit'.
TEST_F(TalvekCheckTest, ReportsEveryFieldTheExitChanged) {
  const std::string module = TALVEK_OVERRIDE_MODULE;
  struct Case {
    const char* cdVersion;
    std::vector<std::string> changes;  // "field:before:after"
  };
  // MsgExit and MsgExit[1] are reported apart although one option set both: the first is the
  // single field, the second the first entry of the exit list, counted from 1. Version 4 is the
  // lowest with the list and 3 the highest without, so the boundary is tried from both sides.
  const Case cases[] = {
      {"12",
       {"MsgExit:old.exit:new.exit", "MCAUserIdentifier:APP:OVERRIDE",
        "MsgExit[1]:old.exit:new.exit"}},
      {"4",
       {"MsgExit:old.exit:new.exit", "MCAUserIdentifier:APP:OVERRIDE",
        "MsgExit[1]:old.exit:new.exit"}},
      // Before version 4 there are no exit lists; version 1 has no MCA user.
      {"3", {"MsgExit:old.exit:new.exit", "MCAUserIdentifier:APP:OVERRIDE"}},
      {"1", {"MsgExit:old.exit:new.exit"}},
  };
  for (const Case& c : cases) {
    RunResult r = RunCheck({"--module", module, "--config", config_.path(), "--channel", "TO.QM1",
                      "--mca-user", "APP", "--msg-exit", "old.exit", "--msg-data", "d",
                      "--cd-version", c.cdVersion, "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    Json j = ParseJson(r.out);
    std::vector<std::string> changes;
    // Flattened to one string per change, so a failing comparison prints readable entries, and the
    // order of the report counts too. --msg-data is given as well but must not appear, since its
    // value is not changed.
    for (const Json& ch : j["changes"].items) {
      changes.push_back(ch["field"].text + ":" + ch["before"].text + ":" + ch["after"].text);
    }
    EXPECT_EQ(changes, c.changes) << "version " << c.cdVersion;
    EXPECT_EQ(j["version"].text, "9.9.9.9");
    // The log line in the scratch directory, and what the exit put on standard output,
    // are both shown; neither reaches the program's own output unmarked.
    std::vector<std::string> lines;
    for (const Json& l : j["log"]["definition"].items) lines.push_back(l.text);
    // Both sources end up among the definition's lines, the log first, and what came over standard
    // output carries a mark. Passed on as it is, it would stand beside the report, the output
    // would no longer be one JSON value, and ParseJson above would fail the test.
    EXPECT_EQ(lines, (std::vector<std::string>{"stand-in exit: overrides written",
                                               "(standard output) stand-in exit on standard output"}));
  }
  // Without --msg-exit the field starts empty, so its change reads '' -> 'new.exit'. The second
  // run gives the exit, which puts an entry into the list that can then show up as MsgExit[1].
  RunResult text = RunCheck({"--module", module, "--config", config_.path(), "--channel", "TO.QM1",
                       "--mca-user", "APP"});
  EXPECT_THAT(text.out, HasSubstr("  MCAUserIdentifier: 'APP' -> 'OVERRIDE'\n"));
  EXPECT_THAT(text.out, HasSubstr("  MsgExit: '' -> 'new.exit'\n"));
  RunResult listed = RunCheck({"--module", module, "--config", config_.path(), "--channel",
                               "TO.QM1", "--msg-exit", "old.exit"});
  EXPECT_THAT(listed.out, HasSubstr("  MsgExit[1]: 'old.exit' -> 'new.exit'\n"));
}

// A --test file names a list entry as the dry run does ("MsgExit[1]") or by its older
// spelling ("MsgExitPtr[0]"); both read the same entry, and a difference is named
// as the file wrote it.
TEST_F(TalvekCheckTest, TestFilesNameListEntriesInBothSpellings) {
  TempDir dir;
  const std::string file = dir.path() + "cases";
  // Two cases on two lines. The first holds in both spellings, since [1] counts from 1 and Ptr[0]
  // from 0; it also compares the user data and treats entries of lists that were not given as
  // empty texts. The second expects 'old.exit' in both spellings, but the exit has written
  // 'new.exit' there by then, so it differs twice.
  dir.Write("cases",
            "type=RCVR channel=TO.QM1 msg-exit=old.exit msg-data=d expect=defined "
            "MsgExit[1]=new.exit MsgExitPtr[0]=new.exit MsgData[1]=d MsgUserDataPtr[0]=d "
            "SendExit[1]=\"\" ReceiveUserDataPtr[0]=\"\"\n"
            "type=RCVR channel=TO.QM1 msg-exit=old.exit expect=defined MsgExit[1]=old.exit "
            "MsgExitPtr[0]=old.exit\n");
  RunResult r = RunCheck({"--module", TALVEK_OVERRIDE_MODULE, "--test", file, "--config",
                          config_.path()});
  // Status 1 says that a case differed. The output has to be this one line and no more: the 2
  // counts lines of the file, and the two differences follow in the order in which the case names
  // them.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, file + ":2: RCVR 'TO.QM1': got defined; expected MsgExit[1]='old.exit', not "
                          "'new.exit'; expected MsgExitPtr[0]='old.exit', not 'new.exit'\n");
}

TEST(TalvekCheckScratch, NothingOutsideTheScratchDirectoryChanges) {
  // The test module's built-in default log, which the exit uses until it has read
  // its configuration's LogFile.
  const std::string defaultLog = std::string(TALVEK_TEST_HOME) + "talvek.log";
  // A log left in the build tree's test home by an earlier test would be taken for one written
  // here. With it gone first, the stat below can read the file's mere existence as a write.
  testing_support::RemoveFile(defaultLog);
  TempDir elsewhere;  // where the configuration would log
  const std::string elsewhereLog = elsewhere.path() + "production.log";
  struct Case {
    const char* name;
    std::string ini;  // "" for no talvek.ini at all
    std::string shownLog;
  };
  // The first case asks for what could touch most files: debug output, daily rotation and backups
  // at an absolute path in another directory. In the tokens case %QM% is filled with QM1, which
  // the test recognises by '/QM1.log;' at the end of the path in the note.
  const Case cases[] = {
      {"absolute log file, debug level, rotation",
       "LogMode = D\nLogFile = " + elsewhereLog +
           "\nRotateLogDaily = Y\nBackupLogFileCount = 2\nAllowRcvr = Y\nSetMCAUser = Y\n",
       elsewhereLog},
      {"no log file", "LogMode = D\nAllowRcvr = Y\n", "talvek.log"},
      // Named as the exit names it for this queue manager, in the configuration's
      // directory.
      {"log file with tokens", "LogFile = %QM%.log\nLogMode = V\nAllowRcvr = Y\n", "/QM1.log;"},
      {"relative log file", "LogFile = mine.log\nLogMode = V\nAllowRcvr = Y\n", "/mine.log;"},
      {"no talvek.ini", "", "talvek.log"},
  };
  for (const Case& c : cases) {
    TempDir config;
    if (!c.ini.empty()) config.Write("talvek.ini", c.ini);
    // Gives each run a per-channel file as well, so that the scratch directory has more to hold
    // than talvek.ini. Its value is written only in the first case, the one with SetMCAUser = Y.
    config.Write("talvek.receiver.ini", "[TO.QM1]\nMCAUser = NEWUSER\n");
    // Passed as TMPDIR, so the program makes its scratch directory in here, and an empty snapshot
    // after the run shows that it was removed.
    TempDir tmp;  // the scratch directory's parent
    // Taken once all files are written and right before the run. Since times are part of a
    // snapshot, even a rewrite with the same bytes would show; elsewhere starts out empty, so a
    // log created there would be a new entry.
    auto configBefore = Snapshot(config.path());
    auto elsewhereBefore = Snapshot(elsewhere.path());

    RunResult r = RunCheck({"--module", kModule, "--config", config.path(), "--channel", "TO.QM1",
                      "--conname", "10.1.1.1(1414)", "--json"},
                     tmp.path());
    // Without talvek.ini nothing is allowed and the receiver is refused by AllowRcvr, hence status
    // 1. The other cases all set AllowRcvr = Y and have no rule against the address.
    EXPECT_EQ(r.status, c.ini.empty() ? 1 : 0) << c.name << "\n" << r.out << r.err;
    Json j = ParseJson(r.out);

    EXPECT_EQ(Snapshot(config.path()), configBefore) << c.name;
    EXPECT_EQ(Snapshot(elsewhere.path()), elsewhereBefore) << c.name;
    EXPECT_TRUE(Snapshot(tmp.path()).empty()) << c.name << ": scratch directory left behind";
    struct stat st;
    EXPECT_NE(stat(defaultLog.c_str(), &st), 0) << c.name << ": default log written:\n"
                                                << ReadFile(defaultLog);
    // The exit did log, into the scratch directory, and the output says where the
    // configuration would have logged.
    std::size_t lines = j["log"]["init"].items.size() + j["log"]["definition"].items.size();
    // Keeps the test from passing because the exit was silent: unchanged directories mean little
    // if no line was logged at all.
    EXPECT_GT(lines, 0u) << c.name;
    std::string notes;
    for (const Json& n : j["notes"].items) notes += n.text + "\n";
    EXPECT_THAT(notes, HasSubstr(c.shownLog)) << c.name;
    // Nothing shown names the scratch copies.
    std::string shown = notes;
    for (const char* part : {"init", "definition", "term"}) {
      for (const Json& l : j["log"][part].items) shown += l.text + "\n";
    }
    // The exit ran on copies in a scratch directory whose name contains 'talvek-check.', so its
    // lines would carry those paths if the program did not put the configuration's own back. The
    // notes and all three parts of the log are searched.
    EXPECT_THAT(shown, Not(HasSubstr("talvek-check."))) << c.name;
    // At LogMode V the exit logs the path of the file it read. That allows a positive check
    // besides the one above: the path shown has to be the one in the configuration's directory.
    if (c.ini.find("LogMode = V") != std::string::npos) {
      EXPECT_THAT(shown, HasSubstr("IniFile = " + config.path() + "talvek.ini\n")) << c.name;
    }
    if (c.ini.empty()) {
      EXPECT_EQ(j["rule"].text, "AllowRcvr");
      EXPECT_THAT(notes, HasSubstr("talvek.ini does not exist"));
    }
  }
}

// The configured log is watched while the exit runs, as the built-in one is: a
// change by whatever process is a warning, as it may be the exit's own.
TEST(TalvekCheckScratch, WarnsOfAConfiguredLogThatChangedDuringTheDryRun) {
  TempDir config;
  TempDir elsewhere;
  const std::string log = elsewhere.path() + "production.log";
  config.Write("talvek.ini", "LogFile = " + log + "\nAllowRcvr = Y\n");
  const std::string warning =
      "warning: " + log + " changed during the dry run (by the exit or another process)";
  struct Case {
    const char* name;
    // The exit of the override module takes the file to append to from OVERRIDE_EXIT_APPEND and so
    // plays a process that writes the production log while the dry run is going on.
    Environment env;  // for the stand-in exit
    bool warned;
  };
  // The order matters. The case that writes comes last, so the first one finds no log and must not
  // warn, and the text checked behind the loop comes from exactly one append.
  const Case cases[] = {
      {"nothing written outside the scratch directory", {}, false},
      {"the configured log written meanwhile", {{"OVERRIDE_EXIT_APPEND", log}}, true},
  };
  for (const Case& c : cases) {
    RunResult r = RunCheck({"--module", TALVEK_OVERRIDE_MODULE, "--config", config.path(),
                            "--channel", "TO.QM1", "--json"},
                           "", c.env);
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out << r.err;
    const Json j = ParseJson(r.out);
    std::vector<std::string> notes;
    for (const Json& n : j["notes"].items) notes.push_back(n.text);
    // Counts notes that equal the warning as a whole, so a reworded one, a second copy or a
    // warning in the quiet case fails. The status is 0 in both cases: the change is reported but
    // does not alter the answer.
    EXPECT_EQ(std::count(notes.begin(), notes.end(), warning), c.warned ? 1 : 0)
        << c.name << "\n" << r.out;
  }
  EXPECT_EQ(ReadFile(log), "meanwhile\n");  // and nothing from the exit
}

// qmsim copies the configuration as the dry run does: its exit logs into the work
// directory, whatever log talvek.ini names, and qmsim shows the lines from there.
TEST(TalvekCheckScratch, TheSimulatorLogsIntoItsWorkDirectory) {
  const std::string defaultLog = std::string(TALVEK_TEST_HOME) + "talvek.log";
  testing_support::RemoveFile(defaultLog);
  TempDir elsewhere;
  const std::string elsewhereLog = elsewhere.path() + "production.log";
  struct Case {
    const char* name;
    std::string ini;
  };
  const Case cases[] = {
      {"absolute log file", "LogFile = " + elsewhereLog + "\nAllowRcvr = Y\n"},
      {"no log file: the built-in default", "AllowRcvr = Y\n"},
  };
  for (const Case& c : cases) {
    TempDir config;
    config.Write("talvek.ini", c.ini);
    // The channel list goes into the configuration directory before the snapshot is taken, so it
    // belongs to what the simulator has to leave unchanged.
    const std::string channels = config.Write("channels", "RCVR QM42.TO.QM1 10.30.1.7 app\n");
    TempDir tmp;
    const auto configBefore = Snapshot(config.path());
    RunResult r = RunProgram(QMSIM_PROGRAM,
                             {"--module", kModule, "--home", config.path(), "--channels", channels},
                             tmp.path());
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out << r.err;
    // The expected text ends in a line break and four blanks: the exit's log lines have to follow
    // the channel's own line, indented. The next check finds the message itself behind the
    // layout's prefix.
    EXPECT_THAT(r.out, HasSubstr("RCVR QM42.TO.QM1 from 10.30.1.7 -> MQXCC_OK (defined)\n    "))
        << c.name;
    EXPECT_THAT(r.out, HasSubstr(" TALVEK I:  Allowing automatic channel creation: QMgr='QM1' "
                                 "ChlName='QM42.TO.QM1'"))
        << c.name;
    EXPECT_EQ(Snapshot(config.path()), configBefore) << c.name;
    EXPECT_TRUE(Snapshot(elsewhere.path()).empty()) << c.name;
    EXPECT_TRUE(Snapshot(tmp.path()).empty()) << c.name << ": work directory left behind";
    struct stat st;
    EXPECT_NE(stat(defaultLog.c_str(), &st), 0) << c.name << ": default log written";
  }
}

// A LogFile line longer than the line reader's record goes on as a line of its own,
// which the copy keeps where it was: here a key that allows receivers.
TEST(TalvekCheckScratch, LongLogFileLineKeepsWhatFollowsOnIt) {
  TempDir config;
  std::string line = "LogFile = " + config.path() + "talvek.log";
  // Blanks fill the line to exactly 2046 characters, the length of the reader's record, so
  // 'AllowRcvr = Y', written behind it without a line break, starts the next record. With one
  // blank less the 'A' would still belong to the LogFile line, and what is left, 'llowRcvr', is no
  // key.
  line.resize(2046, ' ');
  config.Write("talvek.ini", "LogMode = N\n" + line + "AllowRcvr = Y\n");
  RunResult r = RunCheck({"--module", kModule, "--config", config.path(), "--channel", "TO.QM1",
                          "--json"});
  // Being defined is the proof, since receivers are refused without an AllowRcvr that is read. Had
  // the copy replaced everything up to the line break along with LogFile, the key would be gone
  // and the status 1.
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(ParseJson(r.out)["answer"].text, "defined");
}

// ---- --lint --------------------------------------------------------------------------

// Replaces every "{dir}" of text by dir.
std::string WithDir(const std::string& text, const std::string& dir) {
  // A fixture keeps its {dir} until the temporary directory exists; this fills it in for file
  // contents and expected lines alike.
  return testing_support::Expand(text, {{"dir", dir}});
}

// The lines of an output.
std::vector<std::string> SplitLines(const std::string& out) {
  // start is the first character not yet handed out, and nl the line end after it. Text behind the
  // last line end is not returned: "a\nb" gives the one line "a". An empty line in between is kept
  // as an empty string.
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl = out.find('\n'); nl != std::string::npos; nl = out.find('\n', start)) {
    lines.push_back(out.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

// The lines of lint's output, each without the "finding: " or "note: " it starts
// with, which must be the one of its kind.
std::vector<std::string> OutputLines(const std::string& out) {
  std::vector<std::string> lines;
  for (std::string line : SplitLines(out)) {
    // The kind is read from the line itself, by the ': name: ' behind the file and line number,
    // and decides which prefix the line must have. A note printed as a finding, or the reverse,
    // thus fails in each test that calls this function, whatever that test compares afterwards.
    bool note = false;
    for (const ConfigFindingKindInfo& k : CONFIG_FINDING_KINDS) {
      if (line.find(std::string(": ") + k.name + ": ") != std::string::npos) {
        note = ConfigFindingIsNote(k.kind);
      }
    }
    const std::string kind = note ? "note: " : "finding: ";
    EXPECT_EQ(line.compare(0, kind.size(), kind), 0) << line;
    if (line.compare(0, kind.size(), kind) == 0) line.erase(0, kind.size());
    lines.push_back(line);
  }
  return lines;
}

// The lines of lint's output that are notes (notes == true) or the others.
std::vector<std::string> LinesOf(const std::string& out, bool notes) {
  std::vector<std::string> kept;
  for (const std::string& line : OutputLines(out)) {
    // OutputLines has cut the prefix off, so whether the line is a note is worked out again from
    // the kind's name. |= keeps the answer true once a kind has matched, whichever kinds are tried
    // after it.
    bool note = false;
    for (const ConfigFindingKindInfo& k : CONFIG_FINDING_KINDS) {
      note |= ConfigFindingIsNote(k.kind) && line.find(std::string(": ") + k.name + ": ") !=
                                          std::string::npos;
    }
    if (note == notes) kept.push_back(line);
  }
  return kept;
}

// The lines of lint's output but those of kind.
std::vector<std::string> LinesWithout(const std::string& out, ConfigFindingKind kind) {
  // Indexes the table with the enum's value, which relies on the entries standing in the order of
  // the enum. The colons and blanks around the name keep a kind from being found inside a longer
  // word.
  const std::string tag = std::string(": ") + CONFIG_FINDING_KINDS[kind].name + ": ";
  std::vector<std::string> kept;
  for (const std::string& line : OutputLines(out)) {
    if (line.find(tag) == std::string::npos) kept.push_back(line);
  }
  return kept;
}

// One directory to lint and what the program has to print about it. The test that runs the table
// compares the lines in order, so an entry states both what is reported and that nothing else is,
// apart from the cluster-suppressed notes, which are filtered out there.
struct LintCase {
  const char* what;
  // The configuration directory's files, "{dir}" standing for its path.
  std::vector<std::pair<std::string, std::string>> files;
  // Used by one entry alone: with --channel TO.QM1 lint knows the name a section should have and
  // can tell that [to.qm1] differs from it only in case.
  std::vector<std::string> extra;  // further arguments
  // The findings, each "file:line: kind: text" with "{dir}" for the directory.
  std::vector<std::string> expected;
  // The entries that give 0 have an address-host-name, address-port, cluster-host-names or
  // file-hidden note and nothing else. An address-port note also turns up in an entry with status
  // 1, where an inbound-port finding stands beside it.
  int status = 1;  // 0 when the findings are notes only
};

// 45 characters more than the 255 a pattern may have. The message quotes only the first 40 and
// gives the full length, so the expected line is built from this same string with substr(0, 40).
const std::string kLong300(300, 'A');
// Receivers allowed and the per-channel keys of the cases below written.
const std::string kWritten = "AllowRcvr = Y\nSetMCAUser = Y\nSetSecurityExit = Y\n";

// One mistake per configuration: the file, the line and what the exit does with it.
const LintCase kLintCases[] = {
    {"unknown key", {{"talvek.ini", "AllowRcvr = Y\nAllowReceiver = Y\n"}}, {},
     {"{dir}talvek.ini:2: unknown-key: 'AllowReceiver' is not a key the exit reads in "
      "talvek.ini (did you mean AllowRcvr?); the line is ignored"}},
    {"key in another case", {{"talvek.ini", "# head\nallowRcvr = Y\n"}}, {},
     {"{dir}talvek.ini:2: key-case: 'allowRcvr' is not read as the key AllowRcvr (letters in "
      "another case); the line is ignored"}},
    {"key after leading blanks", {{"talvek.ini", "  AllowRcvr = Y\n"}}, {},
     {"{dir}talvek.ini:1: key-indented: 'AllowRcvr' is not read as the key AllowRcvr (leading "
      "blanks); the line is ignored"}},
    {"tab before '='", {{"talvek.ini", "AllowRcvr = Y\nLogMode\t= V\n"}}, {},
     {"{dir}talvek.ini:2: key-tab: 'LogMode' is not read as the key LogMode (a tab before '='); "
      "the line is ignored"}},
    {"key without '='", {{"talvek.ini", "AllowRcvr\n"}}, {},
     {"{dir}talvek.ini:1: unknown-key: 'AllowRcvr' has no '=' and is not read as the key "
      "AllowRcvr; the line is ignored"}},
    {"byte-order mark", {{"talvek.ini", "\xEF\xBB\xBF" "AllowRcvr = Y\n"}}, {},
     {"{dir}talvek.ini:1: byte-order-mark: 'AllowRcvr' is not read as the key AllowRcvr (a "
      "UTF-8 byte-order mark before it); the line is ignored"}},
    {"switch value of a word", {{"talvek.ini", "AllowRcvr = Yes\n"}}, {},
     {"{dir}talvek.ini:1: switch-value: AllowRcvr = 'Yes' is not accepted (one character: Y or "
      "N); N is used"}},
    {"unknown LogMode letter", {{"talvek.ini", "LogMode = X\nAllowRcvr = Y\n"}}, {},
     {"{dir}talvek.ini:1: switch-value: LogMode = 'X' is not accepted (one character: Q, N, V "
      "or D); N is used"}},
    {"unknown LogFormat", {{"talvek.ini", "LogFormat = jsonl\nAllowRcvr = Y\n"}}, {},
     {"{dir}talvek.ini:1: switch-value: LogFormat = 'jsonl' is not accepted (JSON or TEXT); "
      "TEXT is used"}},
    {"backup count above its range", {{"talvek.ini", "AllowRcvr = Y\nBackupLogFileCount = 100\n"}},
     {},
     {"{dir}talvek.ini:2: number-range: BackupLogFileCount = '100' is outside 1 to 99; 9 is "
      "used"}},
    {"backup count below its range", {{"talvek.ini", "BackupLogFileCount = 0\n"}}, {},
     {"{dir}talvek.ini:1: number-range: BackupLogFileCount = '0' is outside 1 to 99; 9 is "
      "used"}},
    {"backup count with text after it", {{"talvek.ini", "BackupLogFileCount = 5 days\n"}}, {},
     {"{dir}talvek.ini:1: number-range: BackupLogFileCount = '5 days' is not a number as "
      "written; 5 is used"}},
    {"findings in the order of their lines",
     {{"talvek.ini", "UseAllowIP = Y\nAllowIP = 10.1.2.3;\nAllowRcvr = Yes\nAllowRcvr = N\n"}},
     {},
     {"{dir}talvek.ini:2: trailing-separator: AllowIP ends in ';', after which the exit reads no "
      "pattern; remove the ';' or give the pattern meant after it",
      "{dir}talvek.ini:3: switch-value: AllowRcvr = 'Yes' is not accepted (one character: Y or "
      "N); N is used",
      "{dir}talvek.ini:4: duplicate: AllowRcvr is given again; line 3 counts and this line is "
      "ignored"}},
    {"later duplicate", {{"talvek.ini", "AllowRcvr = Y\n\nAllowRcvr = N\n"}}, {},
     {"{dir}talvek.ini:3: duplicate: AllowRcvr is given again; line 1 counts and this line is "
      "ignored"}},
    {"rule on with an empty list", {{"talvek.ini", "UseAllowIP = Y\nAllowIP =\n"}}, {},
     {"{dir}talvek.ini:2: empty-pattern-list: UseAllowIP is Y but AllowIP is empty; the pattern "
      "\"*\" admits every connection name"}},
    {"rule on without a list", {{"talvek.ini", "UseNamingStandard = Y\n"}}, {},
     {"{dir}talvek.ini:1: empty-pattern-list: UseNamingStandard is Y but NamingStandard is "
      "missing; the pattern \"*\" admits every channel name"}},
    {"range without upper bound", {{"talvek.ini", "UseNamingStandard = Y\nNamingStandard = TO.*; QM[1-\n"}},
     {},
     {"{dir}talvek.ini:2: pattern-malformed: NamingStandard pattern 'QM[1-' matches nothing: a "
      "range in a set has no upper bound"}},
    {"set not closed", {{"talvek.ini", "UseNamingStandard = Y\nNamingStandard = QM[12\n"}}, {},
     {"{dir}talvek.ini:2: pattern-malformed: NamingStandard pattern 'QM[12' matches nothing: a "
      "set is not closed by ']'"}},
    {"escape at the end", {{"talvek.ini", "UseNamingStandard = Y\nNamingStandard = QM\\\n"}}, {},
     {"{dir}talvek.ini:2: pattern-malformed: NamingStandard pattern 'QM\\' matches nothing: a "
      "'\\' ends the pattern"}},
    {"empty negated set", {{"talvek.ini", "UseNamingStandard = Y\nNamingStandard = QM[!]\n"}}, {},
     {"{dir}talvek.ini:2: pattern-malformed: NamingStandard pattern 'QM[!]' matches nothing: a "
      "set is empty"}},
    {"pattern too long", {{"talvek.ini", "UseNamingStandard = Y\nNamingStandard = TO.*;" + kLong300 + "\n"}},
     {},
     {"{dir}talvek.ini:2: pattern-too-long: NamingStandard entry '" + kLong300.substr(0, 40) +
      "...' is 300 characters long, more than the 255 a pattern may have; it matches nothing"}},
    // Connection names: a bare address for inbound channels, the remote definition's
    // connection name for cluster-senders. What none of them can be:
    {"address with a blank", {{"talvek.ini", "UseAllowIP = Y\nAllowIP = 10.20.*; 10.1. 2.3\n"}},
     {},
     {"{dir}talvek.ini:2: rule-unreadable: AllowIP entry '10.1. 2.3' cannot be read as "
      "written: it holds a blank: text after an entry is no part of any connection or channel "
      "name (separate entries with ';', and write comments on lines of their own); the rule "
      "AllowIP refuses every cluster-sender, cluster-receiver, receiver, server-connection "
      "channel until the line is mended",
      "{dir}talvek.ini:2: address-unmatchable: AllowIP pattern '10.1. 2.3' holds a blank, which "
      "no connection name has; '10.1.2.3' is the pattern without it"}},
    {"address in host:port form", {{"talvek.ini", "UseAllowIP = Y\nAllowIP = 10.1.2.3:1414\n"}},
     {},
     {"{dir}talvek.ini:2: address-unmatchable: AllowIP pattern '10.1.2.3:1414' can never match: "
      "the queue manager gives receiver, server-connection and cluster-receiver channels the "
      "partner's address alone ('10.1.2.3') and writes a cluster-sender's port in parentheses "
      "('10.1.2.3(1414)')"}},
    {"IPv6 address in brackets", {{"talvek.ini", "UseAllowIP = Y\nAllowIP = [2001:db8::5]\n"}}, {},
     {"{dir}talvek.ini:2: address-unmatchable: AllowIP pattern '[2001:db8::5]' can never match: "
      "connection names carry an IPv6 address without brackets (and in a pattern '[...]' is one "
      "character of a set); '2001:db8::5' matches the address"}},
    {"comma list in one pattern", {{"talvek.ini", "UseAllowIP = Y\nAllowIP = 10.1.2.3,10.1.2.4\n"}},
     {},
     {"{dir}talvek.ini:2: list-comma: AllowIP entry '10.1.2.3,10.1.2.4' holds a ',', but entries "
      "are separated by ';': it is read as one entry, which matches only a cluster-sender's "
      "connection name written as that same list; '10.1.2.3; 10.1.2.4' makes each part an entry "
      "of its own"}},
    // Networks: what does not parse matches nothing; host bits set name a network.
    {"network that does not parse",
     {{"talvek.ini", "UseAllowIP = Y\nAllowIP = 10.1.0.0/33; 10.1/16; 2001:db8::/129; 10.*/8; "
                     "10.2.0.0/\n"}},
     {},
     {"{dir}talvek.ini:2: rule-unreadable: AllowIP entry '10.1.0.0/33' cannot be read as "
      "written: the prefix length is not a decimal from 0 to 32 (IPv4) or 0 to 128 (IPv6); the "
      "rule AllowIP refuses every cluster-sender, cluster-receiver, receiver, server-connection "
      "channel until the line is mended",
      "{dir}talvek.ini:2: network-malformed: AllowIP network '10.1.0.0/33' matches nothing: the "
      "prefix length is not a decimal from 0 to 32 (IPv4) or 0 to 128 (IPv6)",
      "{dir}talvek.ini:2: network-malformed: AllowIP network '10.1/16' matches nothing: the part "
      "before '/' is not an IPv4 or IPv6 address",
      "{dir}talvek.ini:2: network-malformed: AllowIP network '2001:db8::/129' matches nothing: "
      "the prefix length is not a decimal from 0 to 32 (IPv4) or 0 to 128 (IPv6)",
      "{dir}talvek.ini:2: network-malformed: AllowIP network '10.*/8' matches nothing: the part "
      "before '/' is not an IPv4 or IPv6 address",
      "{dir}talvek.ini:2: network-malformed: AllowIP network '10.2.0.0/' matches nothing: the "
      "prefix length is not a decimal from 0 to 32 (IPv4) or 0 to 128 (IPv6)"}},
    {"network with host bits set",
     {{"talvek.ini", "AllowRcvr = Y\nUseAllowIP = Y\nAllowIP = 10.1.2.0/16; 2001:db8::1/32\n"}},
     {},
     {"{dir}talvek.ini:3: network-host-bits: AllowIP network '10.1.2.0/16' has address bits set "
      "after its first 16: the exit reads it as the network 10.1.0.0/16, 65536 addresses; write "
      "'10.1.0.0/16' if that is meant, or '10.1.2.0/24' (256 addresses) for a network that "
      "starts at the address written",
      "{dir}talvek.ini:3: network-host-bits: AllowIP network '2001:db8::1/32' has address bits "
      "set after its first 32: the exit reads it as the network 2001:db8::/32, 2^96 addresses; "
      "write '2001:db8::/32' if that is meant, or '2001:db8::1/128' (1 address) for a network "
      "that starts at the address written"}},
    // Forms that never match what they are written for, each named with the form meant.
    {"port in a list only inbound channels reach",
     {{"talvek.ini", "AllowRcvr = Y\nAllowSvrConn = Y\nUseAllowIP = Y\nAllowIP = 10.1.*\n"
                     "AllowIP.SvrConn = 192.168.64.6(1414)\nAllowIP.ClusSdr = mq1(1414)\n"}},
     {},
     {"{dir}talvek.ini:5: inbound-port: AllowIP.SvrConn pattern '192.168.64.6(1414)' has a port, "
      "but AllowIP.SvrConn decides only for server-connection channels, whose connection name is "
      "the partner's address alone: it never matches; '192.168.64.6' matches that address"}},
    // A global list whose cluster-sender type is off decides for the inbound types alone.
    {"port in a global list with cluster-senders off",
     {{"talvek.ini", "AllowRcvr = Y\nAllowClusRcvr = Y\nUseAllowIP = Y\nAllowIP = 10.1.2.3(*)\n"}},
     {},
     {"{dir}talvek.ini:4: inbound-port: AllowIP pattern '10.1.2.3(*)' has a port, but AllowIP "
      "decides only for cluster-receiver, receiver channels, whose connection name is the "
      "partner's address alone: it never matches; '10.1.2.3' matches that address"}},
    {"host name in a list only inbound channels reach",
     {{"talvek.ini", "AllowRcvr = Y\nUseAllowIP = Y\nAllowIP = 10.1.*\nAllowIP.Rcvr = hub?.example.com; "
                     "10.20.*; fe80::1%eth0\n"}},
     {},
     {"{dir}talvek.ini:4: inbound-host-name: AllowIP.Rcvr pattern 'hub?.example.com' is a host "
      "name, but AllowIP.Rcvr decides only for receiver channels, whose connection name is the "
      "partner's network address: it never matches; give the partner's address or network"}},
    {"host name in a list that also decides for cluster-senders",
     {{"talvek.ini", "AllowClusSdr = Y\nAllowRcvr = Y\nUseAllowIP = Y\nAllowIP = mq1.example.com(1414); "
                     "10.1.*\n"}},
     {},
     {"{dir}talvek.ini:4: address-host-name: AllowIP pattern 'mq1.example.com(1414)' is a host "
      "name, which only a cluster-sender's connection name carries: the queue manager gives "
      "receiver, server-connection and cluster-receiver channels the partner's address alone, so "
      "it matches none of those (AllowRcvr Y)"},
     0},
    {"ranges of addresses and of a number",
     {{"talvek.ini", "AllowRcvr = Y\nUseAllowIP = Y\nAllowIP = 10.20.1-99.*; 10.20.0.0-10.20.255.255; "
                     "10.0.0.6 - 10.0.0.9; 10.0-127.*; 10.1.2.200-255\n"}},
     {},
     {"{dir}talvek.ini:3: rule-unreadable: AllowIP entry '10.0.0.6 - 10.0.0.9' cannot be read as "
      "written: it holds a blank: text after an entry is no part of any connection or channel "
      "name (separate entries with ';', and write comments on lines of their own); the rule "
      "AllowIP refuses every cluster-sender, cluster-receiver, receiver, server-connection "
      "channel until the line is mended",
      "{dir}talvek.ini:3: address-range: AllowIP pattern '10.20.1-99.*' is a range, which a "
      "pattern does not take ('-' stands for itself, and no address holds it): it matches "
      "nothing; write one pattern per range: '10.20.[1-9].*; 10.20.[1-9]#.*'",
      "{dir}talvek.ini:3: address-range: AllowIP entry '10.20.0.0-10.20.255.255' is a range of "
      "addresses, which an address list does not take: it matches nothing; write it as the "
      "network '10.20.0.0/16'",
      "{dir}talvek.ini:3: address-range: AllowIP entry '10.0.0.6 - 10.0.0.9' is a range of "
      "addresses, which an address list does not take: it matches nothing; write it as the "
      "networks '10.0.0.6/31; 10.0.0.8/31'",
      "{dir}talvek.ini:3: address-range: AllowIP pattern '10.0-127.*' is a range, which a pattern "
      "does not take ('-' stands for itself, and no address holds it): it matches nothing; write "
      "the network '10.0.0.0/9' or one pattern per range: '10.#.*; 10.[1-9]#.*; 10.1[0-1]#.*; "
      "10.12[0-7].*'",
      "{dir}talvek.ini:3: address-range: AllowIP pattern '10.1.2.200-255' is a range, which a "
      "pattern does not take ('-' stands for itself, and no address holds it): it matches "
      "nothing; write the networks '10.1.2.200/29; 10.1.2.208/28; 10.1.2.224/27' or one pattern "
      "per range: '10.1.2.2[0-4]#; 10.1.2.25[0-5]'"}},
    {"',' in lists of every kind",
     {{"talvek.ini", "AllowRcvr = Y\nUseAllowIP = Y\nAllowIP.Rcvr = 10.20.0.0/16,10.30.0.0/16\n"
                     "AllowIP = 10.1.*\n"
                     "UseNamingStandard = Y\nNamingStandard = TO.HUB1.*,APP.*\n"
                     "BlockIP = 10.20.9.*, 10.20.8-9.*\n"}},
     {},
     {"{dir}talvek.ini:3: rule-unreadable: AllowIP.Rcvr entry '10.20.0.0/16,10.30.0.0/16' cannot "
      "be read as written: it holds a ',', which separates no entries (entries are separated by "
      "';'), so it is no network; the rule AllowIP refuses every receiver channel until the line "
      "is mended",
      "{dir}talvek.ini:3: list-comma: AllowIP.Rcvr entry '10.20.0.0/16,10.30.0.0/16' holds a ',', "
      "but entries are separated by ';': it is read as one entry, which matches nothing, since "
      "it is no network; '10.20.0.0/16; 10.30.0.0/16' makes each part an entry of its own",
      "{dir}talvek.ini:6: list-comma: NamingStandard entry 'TO.HUB1.*,APP.*' holds a ',', but "
      "entries are separated by ';': it is read as one entry, which matches only a name holding "
      "that ','; 'TO.HUB1.*; APP.*' makes each part an entry of its own",
      "{dir}talvek.ini:7: rule-unreadable: BlockIP entry '10.20.9.*, 10.20.8-9.*' cannot be read "
      "as written: it holds a blank: text after an entry is no part of any connection or channel "
      "name (separate entries with ';', and write comments on lines of their own); the rule "
      "BlockIP refuses every cluster-sender, cluster-receiver, receiver, server-connection "
      "channel until the line is mended",
      // Each part is then checked as the entry it was meant to be.
      "{dir}talvek.ini:7: list-comma: BlockIP entry '10.20.9.*, 10.20.8-9.*' holds a ',', but "
      "entries are separated by ';': it is read as one entry, which matches only a "
      "cluster-sender's connection name written as that same list; '10.20.9.*; 10.20.8-9.*' "
      "makes each part an entry of its own",
      "{dir}talvek.ini:7: address-range: BlockIP pattern '10.20.8-9.*' is a range, which a "
      "pattern does not take ('-' stands for itself, and no address holds it): it matches "
      "nothing; write the network '10.20.8.0/23' or one pattern per range: '10.20.[8-9].*'"}},
    {"',' in a per-channel Partner list",
     {{"talvek.ini", "AllowRcvr = Y\n"}, {"talvek.receiver.ini", "[A]\nPartner = QM2,QM3\n"}}, {},
     {"{dir}talvek.receiver.ini:2: list-comma: Partner entry 'QM2,QM3' holds a ',', but entries "
      "are separated by ';': it is read as one entry, which matches only a name holding that "
      "','; 'QM2; QM3' makes each part an entry of its own"}},
    {"entries separated by blanks, and a netmask for a prefix length",
     {{"talvek.ini", "AllowRcvr = Y\nUseAllowIP = Y\nAllowIP = 10.1.2.0/24 10.1.3.0/24; "
                     "10.5.1.3 10.5.1.4; 10.1.2.0/255.255.255.0\n"}},
     {},
     {"{dir}talvek.ini:3: rule-unreadable: AllowIP entry '10.1.2.0/24 10.1.3.0/24' cannot be read "
      "as written: it holds a blank: text after an entry is no part of any connection or channel "
      "name (separate entries with ';', and write comments on lines of their own); the rule "
      "AllowIP refuses every cluster-sender, cluster-receiver, receiver, server-connection "
      "channel until the line is mended",
      "{dir}talvek.ini:3: address-unmatchable: AllowIP entry '10.1.2.0/24 10.1.3.0/24' holds "
      "entries separated by blanks, but entries are separated by ';': it is read as one entry, "
      "which matches nothing; '10.1.2.0/24; 10.1.3.0/24' makes each an entry of its own",
      "{dir}talvek.ini:3: address-unmatchable: AllowIP entry '10.5.1.3 10.5.1.4' holds entries "
      "separated by blanks, but entries are separated by ';': it is read as one entry, which "
      "matches nothing; '10.5.1.3; 10.5.1.4' makes each an entry of its own",
      "{dir}talvek.ini:3: network-malformed: AllowIP network '10.1.2.0/255.255.255.0' matches "
      "nothing: the part after '/' is a netmask, not a prefix length; '10.1.2.0/24' is the "
      "network it stands for"}},
    {"a /24 written as /20",
     {{"talvek.ini", "AllowSvrConn = Y\nUseAllowIP = Y\nAllowIP.SvrConn = 192.168.70.0/20\n"
                     "AllowIP = 10.1.*\n"}},
     {},
     {"{dir}talvek.ini:3: network-host-bits: AllowIP.SvrConn network '192.168.70.0/20' has "
      "address bits set after its first 20: the exit reads it as the network 192.168.64.0/20, "
      "4096 addresses; write '192.168.64.0/20' if that is meant, or '192.168.70.0/24' (256 "
      "addresses) for a network that starts at the address written"}},
    // The exit fills %QM% at initialisation, but not %CHL%, and no token it does not know.
    {"log file tokens left as written",
     {{"talvek.ini", "AllowRcvr = Y\nLogFile = {dir}HUB1.%QM%.%CHL%.%DAY%.log\n"}}, {},
     {"{dir}talvek.ini:2: log-token: LogFile holds %CHL%, which the exit cannot fill: it reads "
      "LogFile once, at initialisation, when no channel is being defined; it stays as written, "
      "and every exit instance logs to {dir}HUB1.QM1.%CHL%.%DAY%.log",
      "{dir}talvek.ini:2: log-token: LogFile holds %DAY%, which is no token the exit fills; it "
      "stays as written, and every exit instance logs to {dir}HUB1.QM1.%CHL%.%DAY%.log"}},
    // The policy keys: per-type lists, block lists and audit mode.
    {"per-type lists whose rule is off",
     {{"talvek.ini", "AllowRcvr = Y\nUseAllowIP = N\nAllowIP.Rcvr = 10.1.0.0/16\n"
                     "NamingStandard.SvrConn = APP.*\nBlockIP.Rcvr = 10.9.*\n"}},
     {},
     {"{dir}talvek.ini:3: rule-off: AllowIP.Rcvr is given, but UseAllowIP is N: the exit never "
      "reads it",
      "{dir}talvek.ini:4: rule-off: NamingStandard.SvrConn is given, but UseNamingStandard is "
      "missing (N): the exit never reads it"}},
    {"per-type list given empty",
     {{"talvek.ini", "AllowRcvr = Y\nUseAllowIP = Y\nAllowIP = 10.1.0.0/16\nAllowIP.SvrConn =\n"
                     "BlockIP.SvrConn =\n"}},
     {},
     {"{dir}talvek.ini:4: type-list-empty: UseAllowIP is Y but AllowIP.SvrConn is empty; the "
      "pattern \"*\" admits every connection name of server-connection channels, whatever "
      "AllowIP says"}},
    {"global list missing beside per-type lists",
     {{"talvek.ini", "AllowRcvr = Y\nUseNamingStandard = Y\nNamingStandard.SvrConn = APP.*\n"}},
     {},
     {"{dir}talvek.ini:2: empty-pattern-list: UseNamingStandard is Y but NamingStandard is "
      "missing; the pattern \"*\" admits every channel name of the channel types without a list "
      "of their own (AllowClusSdr, AllowClusRcvr, AllowRcvr)"}},
    {"audit mode on", {{"talvek.ini", "AllowRcvr = Y\nAuditOnly = y\n"}}, {},
     {"{dir}talvek.ini:2: audit-only: AuditOnly is Y: the exit refuses no channel; each channel "
      "a rule would refuse is admitted, with an error line naming the rule. Remove it (or set it "
      "to N) once the policy is tried"}},
    {"networks of block lists, read without a switch",
     {{"talvek.ini", "AllowRcvr = Y\nBlockIP = 10.1.2.0/16\nBlockIP.Rcvr = 10.1/16\n"}}, {},
     {"{dir}talvek.ini:2: network-host-bits: BlockIP network '10.1.2.0/16' has address bits set "
      "after its first 16: the exit reads it as the network 10.1.0.0/16, 65536 addresses; write "
      "'10.1.0.0/16' if that is meant, or '10.1.2.0/24' (256 addresses) for a network that "
      "starts at the address written",
      "{dir}talvek.ini:3: rule-unreadable: BlockIP.Rcvr entry '10.1/16' cannot be read as "
      "written: the part before '/' is not an IPv4 or IPv6 address; the rule BlockIP refuses "
      "every receiver channel until the line is mended",
      "{dir}talvek.ini:3: network-malformed: BlockIP.Rcvr network '10.1/16' matches nothing: the "
      "part before '/' is not an IPv4 or IPv6 address"}},
    // A port, per list: the types each list decides for.
    {"port in per-type lists",
     {{"talvek.ini", "AllowClusSdr = Y\nAllowSvrConn = Y\nUseAllowIP = Y\nAllowIP = 10.1.*\n"
                     "AllowIP.ClusSdr = mq1(1414)\nAllowIP.SvrConn = 10.1.2.3(1414)\n"
                     "BlockIP = 10.1.9.9(*)\n"}},
     {},
     {"{dir}talvek.ini:6: inbound-port: AllowIP.SvrConn pattern '10.1.2.3(1414)' has a port, but "
      "AllowIP.SvrConn decides only for server-connection channels, whose connection name is "
      "the partner's address alone: it never matches; '10.1.2.3' matches that address",
      "{dir}talvek.ini:7: address-port: BlockIP pattern '10.1.9.9(*)' has a port, which only a "
      "cluster-sender's connection name carries: the queue manager gives receiver, "
      "server-connection and cluster-receiver channels the partner's address alone, so it "
      "matches none of those (AllowSvrConn Y)"}},
    // The checks of every key know the policy keys as keys.
    {"policy keys misspelt or repeated",
     {{"talvek.ini", "AllowRcvr = Y\nUseAllowIP = Y\nAllowIP = 10.1.*\nallowIP.SvrConn = 10.2.*\n"
                     "BlockIP = 10.9.*\nBlockIP = 10.8.*\nAllowIP.Receiver = 10.3.*\n"
                     "AllowIP.Rcvr: 10.4.*\nRefusePartnerMismatch = Yes\n"}},
     {},
     {"{dir}talvek.ini:4: key-case: 'allowIP.SvrConn' is not read as the key AllowIP.SvrConn "
      "(letters in another case); the line is ignored",
      "{dir}talvek.ini:6: duplicate: BlockIP is given again; line 5 counts and this line is "
      "ignored",
      "{dir}talvek.ini:7: unknown-key: 'AllowIP.Receiver' is not a key the exit reads in "
      "talvek.ini (did you mean AllowIP.Rcvr?); the line is ignored",
      "{dir}talvek.ini:8: unknown-key: 'AllowIP.Rcvr: 10.4.*' is not read as the key "
      "AllowIP.Rcvr (a ':' in place of '='); the line is ignored",
      "{dir}talvek.ini:9: switch-value: RefusePartnerMismatch = 'Yes' is not accepted (one "
      "character: Y or N); Y is used: a partner that matches no Partner pattern is refused"}},
    {"per-type line longer than a record",
     {{"talvek.ini", "AllowRcvr = Y\nBlockIP.Rcvr = 10.9.*;" + std::string(2100, 'B') + "\n"}},
     {},
     {"{dir}talvek.ini:2: rule-unreadable: the line is longer than 2046 characters, so "
      "BlockIP.Rcvr would be read cut; the rule BlockIP refuses every receiver channel until "
      "the line is mended"}},
    {"empty address pattern", {{"talvek.ini", "UseAllowIP = Y\nAllowIP = ;10.1.*\n"}}, {},
     {"{dir}talvek.ini:2: address-unmatchable: AllowIP holds an empty pattern, which matches no "
      "connection name the queue manager gives"}},
    {"star that lengthens a number", {{"talvek.ini", "UseAllowIP = Y\nAllowIP = 10.1.2.3*\n"}}, {},
     {"{dir}talvek.ini:2: address-prefix: AllowIP pattern '10.1.2.3*' matches more than the "
      "address '10.1.2.3': its '*' also takes further digits (as in 10.1.2.33); '10.1.2.3; "
      "10.1.2.3(*)' matches that address alone, with or without a port"}},
    // A port only cluster-senders' connection names carry: a note when other types
    // are allowed, nothing when only cluster-senders are.
    {"port with inbound types allowed",
     {{"talvek.ini",
       "AllowClusSdr = Y\nAllowRcvr = Y\nAllowSvrConn = Y\nUseAllowIP = Y\n"
       "AllowIP = 10.20.*; 10.30.1.#(1414)\n"}},
     {},
     {"{dir}talvek.ini:5: address-port: AllowIP pattern '10.30.1.#(1414)' has a port, which "
      "only a cluster-sender's connection name carries: the queue manager gives receiver, "
      "server-connection and cluster-receiver channels the partner's address alone, so it matches "
      "none of those (AllowRcvr, AllowSvrConn Y)"},
     0},
    {"list ending in ';'",
     {{"talvek.ini", "UseNamingStandard = Y\nNamingStandard = TO.*;\n"}}, {},
     {"{dir}talvek.ini:2: trailing-separator: NamingStandard ends in ';', after which the exit "
      "reads no pattern; remove the ';' or give the pattern meant after it"}},
    {"switch without '='", {{"talvek.ini", "AllowClusSdr Y\nAllowClusSdr = Y\n"}}, {},
     {"{dir}talvek.ini:1: key-without-equals: AllowClusSdr has no '=': the exit reads no value from this "
      "line and uses N; 'AllowClusSdr = Y' gives it the value",
      "{dir}talvek.ini:2: duplicate: AllowClusSdr is given again; line 1 counts and this line is "
      "ignored"}},
    {"indented comment", {{"talvek.ini", "AllowRcvr = Y\n   # receivers only\n"}}, {},
     {"{dir}talvek.ini:2: comment-indented: '# receivers only' is a comment written with leading "
      "blanks: only a '#' or ';' in the first column starts a comment, and the exit reads this "
      "line as no key; the line is ignored"}},
    {"log directory missing", {{"talvek.ini", "AllowRcvr = Y\nLogFile = {dir}none/talvek.log\n"}},
     {},
     {"{dir}talvek.ini:2: log-directory: the directory {dir}none/ of the log file "
      "{dir}none/talvek.log does not exist: the exit cannot open its log there and writes its "
      "lines to standard output instead"}},
    {"log file name cut", {{"talvek.ini", "LogFile = /" + std::string(600, 'l') + "\n"}}, {},
     {"{dir}talvek.ini:1: value-cut: LogFile is 601 characters long; the exit keeps its first "
      "512: '/" + std::string(79, 'l') + "'"}},
    {"line longer than a record",
     {{"talvek.ini", "AllowRcvr = Y\nNamingStandard = " + std::string(2100, 'N') + "\n"}}, {},
     {"{dir}talvek.ini:2: value-cut: the line is longer than 2046 characters; NamingStandard is "
      "cut to the 2029 characters on it and the rest is read as a line of its own"}},
    // 451 characters and the '/': one more than leaves room for a 48-character queue
    // manager name and ".clusrcvr.ini" within the 512 of a file name.
    {"per-channel directory too long for the per-channel file names",
     {{"talvek.ini", "UseChadIniFilePath = Y\nChadIniFilePath = /" + std::string(450, 'c') + "\n"}},
     {},
     {"{dir}talvek.ini:2: value-cut: ChadIniFilePath is longer than 451 characters with its "
      "final '/', which leaves no room for the per-channel file names (at most 512 "
      "characters); the exit's directory is used"}},
    // Per-channel files.
    {"key outside any section",
     {{"talvek.ini", "AllowRcvr = Y\n"}, {"talvek.receiver.ini", "MCAUser = app\n[TO.QM1]\n"}}, {},
     {"{dir}talvek.receiver.ini:1: key-outside-section: MCAUser is outside any section; the exit "
      "reads keys only from a channel's section and [default]"}},
    {"unknown key in a section",
     {{"talvek.ini", "AllowRcvr = Y\n"}, {"qm1.svrconn.ini", "[TO.QM1]\nUser = app\n"}}, {},
     {"{dir}qm1.svrconn.ini:2: unknown-key: 'User' is not a key the exit reads in a section; the "
      "line is ignored"}},
    {"per-channel key in another case",
     {{"talvek.ini", "AllowRcvr = Y\n"}, {"talvek.clussdr.ini", "[TO.QM1]\nMcaUser = app\n"}}, {},
     {"{dir}talvek.clussdr.ini:2: key-case: 'McaUser' is not read as the key MCAUser (letters in "
      "another case); the line is ignored"}},
    {"channel key in [default]",
     {{"talvek.ini", "AllowRcvr = Y\n"}, {"talvek.receiver.ini", "[default]\nPartner = QM2\n"}}, {},
     {"{dir}talvek.receiver.ini:2: unknown-key: Partner is not read from [default], only from a "
      "channel's own section"}},
    {"duplicate key in a section",
     {{"talvek.ini", kWritten},
      {"talvek.receiver.ini", "[A]\nMCAUser = a\n[B]\nMCAUser = b\nMCAUser = c\n"}}, {},
     {"{dir}talvek.receiver.ini:5: duplicate: MCAUser is given again in this section; line 4 "
      "counts and this line is ignored"}},
    {"section given twice",
     {{"talvek.ini", kWritten},
      {"talvek.receiver.ini", "[A]\nMCAUser = a\n[B]\n[A]\nMCAUser = b\n"}}, {},
     {"{dir}talvek.receiver.ini:4: duplicate: section [A] is given again; the one at line 1 "
      "counts and this one is not read"}},
    {"section differing from the channel in case",
     {{"talvek.ini", kWritten}, {"talvek.receiver.ini", "[to.qm1]\nMCAUser = a\n"}},
     {"--channel", "TO.QM1"},
     {"{dir}talvek.receiver.ini:1: section-case: section [to.qm1] differs from [TO.QM1] only in "
      "case; the exit looks for [TO.QM1] and does not read this one"}},
    {"default section in another case",
     {{"talvek.ini", kWritten}, {"talvek.receiver.ini", "[Default]\nScyExit = x\n"}}, {},
     {"{dir}talvek.receiver.ini:1: section-case: section [Default] differs from [default] only in "
      "case; the exit looks for [default] and does not read this one"}},
    {"per-channel value cut",
     {{"talvek.ini", kWritten}, {"talvek.receiver.ini", "[A]\nMCAUser = abcdefghijklm\n"}},
     {},
     {"{dir}talvek.receiver.ini:2: value-cut: MCAUser is 13 characters long, more than the 12 "
      "of its field; the exit does not use it and what it sets stays as proposed"}},
    {"per-channel pattern list cut at its last ';' that fits",
     {{"talvek.ini", "AllowRcvr = Y\n"},
      {"talvek.receiver.ini", "[A]\nPartner = QM1; " + std::string(40, 'P') + "; QM[2\n"}},
     {},
     // The malformed pattern is dropped: the filter never sees it.
     {"{dir}talvek.receiver.ini:2: value-cut: Partner is 51 characters long, more than the 48 of "
      "its field; the exit drops the patterns after its last ';' that fits: 'QM[2'"}},
    {"malformed partner pattern",
     {{"talvek.ini", "AllowRcvr = Y\n"}, {"talvek.receiver.ini", "[A]\nPartner = QM[2\n"}}, {},
     {"{dir}talvek.receiver.ini:2: pattern-malformed: Partner pattern 'QM[2' matches nothing: a "
      "set is not closed by ']'"}},
    {"per-channel files where ChadIniFilePath says",
     {{"talvek.ini", "UseChadIniFilePath = Y\nChadIniFilePath = {dir}chad\n"},
      {"chad/talvek.receiver.ini", "MCAUser = a\n"},
      {"talvek.receiver.ini", "MCAUser = not read by the exit\n"}},
     {},
     {"{dir}chad/talvek.receiver.ini:1: key-outside-section: MCAUser is outside any section; "
      "the exit reads keys only from a channel's section and [default]"}},
    // What the exit will silently not do with a per-channel file.
    {"key without '=' in a section",
     {{"talvek.ini", kWritten}, {"talvek.receiver.ini", "[A]\nMCAUser app\n"}}, {},
     {"{dir}talvek.receiver.ini:2: key-without-equals: MCAUser has no '='; the exit does not use "
      "this file: the definitions it would change stay as proposed, and under "
      "RefusePartnerMismatch = Y their channels are refused"}},
    {"near miss of Partner in a section",
     {{"talvek.ini", kWritten}, {"talvek.receiver.ini", "[A]\nPartners = QM2\n"}}, {},
     {"{dir}talvek.receiver.ini:2: unknown-key: 'Partners' is not a key the exit reads in a "
      "section (did you mean Partner?); the line is ignored; the exit does not use this file: "
      "the definitions it would change stay as proposed, and under RefusePartnerMismatch = Y "
      "their channels are refused"}},
    {"near miss of a block list",
     {{"talvek.ini", "AllowRcvr = Y\nBlockIP.Receiver = 10.1.*\nRefusePartnerMissmatch = Y\n"}},
     {},
     {"{dir}talvek.ini:2: unknown-key: 'BlockIP.Receiver' is not a key the exit reads in "
      "talvek.ini (did you mean BlockIP.Rcvr?); the line is ignored; the block check it meant "
      "is not in force",
      "{dir}talvek.ini:3: unknown-key: 'RefusePartnerMissmatch' is not a key the exit reads in "
      "talvek.ini (did you mean RefusePartnerMismatch?); the line is ignored; the partner check "
      "it meant is not in force"}},
    {"keys meant, by type word and spelling",
     {{"talvek.ini", "AllowClusterSender = Y\nNamingStandard.Receiver = X.*\n"
                     "UseAlowIP = Y\nBlockIP.Clusterrcvr = 10.1.*\nNamingStandard.Svrconn = A.*\n"
                     "SetMCAUsr = Y\nLogFiles = x.log\nColour = blue\n"}},
     {},
     {"{dir}talvek.ini:1: unknown-key: 'AllowClusterSender' is not a key the exit reads in "
      "talvek.ini (did you mean AllowClusSdr?); the line is ignored",
      "{dir}talvek.ini:2: unknown-key: 'NamingStandard.Receiver' is not a key the exit reads in "
      "talvek.ini (did you mean NamingStandard.Rcvr?); the line is ignored",
      "{dir}talvek.ini:3: unknown-key: 'UseAlowIP' is not a key the exit reads in talvek.ini "
      "(did you mean UseAllowIP?); the line is ignored",
      "{dir}talvek.ini:4: unknown-key: 'BlockIP.Clusterrcvr' is not a key the exit reads in "
      "talvek.ini (did you mean BlockIP.ClusRcvr?); the line is ignored; the block check it "
      "meant is not in force",
      "{dir}talvek.ini:5: key-case: 'NamingStandard.Svrconn' is not read as the key "
      "NamingStandard.SvrConn (letters in another case); the line is ignored",
      "{dir}talvek.ini:6: unknown-key: 'SetMCAUsr' is not a key the exit reads in talvek.ini "
      "(did you mean SetMCAUser?); the line is ignored",
      "{dir}talvek.ini:7: unknown-key: 'LogFiles' is not a key the exit reads in talvek.ini "
      "(did you mean LogFile?); the line is ignored",
      "{dir}talvek.ini:8: unknown-key: 'Colour' is not a key the exit reads in talvek.ini; the "
      "line is ignored"}},
    {"cluster-senders under a block list with a network",
     {{"talvek.ini", "AllowClusSdr = Y\nBlockIP = 10.1.99.0/24\n"}}, {},
     {"{dir}talvek.ini:2: cluster-host-names: BlockIP holds a network and AllowClusSdr is Y: a "
      "cluster-sender channel whose connection name names a host cannot be checked against a "
      "network and is refused; give such hosts by address, or put the network in the block "
      "lists of the other types only"},
     0},
    {"per-channel file with NUL bytes",
     {{"talvek.ini", kWritten}, {"talvek.receiver.ini", std::string("[A]\nMCAUser = a\0b\n", 18)}},
     {},
     {"{dir}talvek.receiver.ini: encoding-mark: holds NUL bytes, which hide text from the lines "
      "the exit reads; the exit does not use this file: the definitions it would change stay as "
      "proposed, and under RefusePartnerMismatch = Y their channels are refused"}},
    {"value whose switch is N",
     {{"talvek.ini", "AllowRcvr = Y\nSetMCAUser = N\n"},
      {"talvek.receiver.ini", "[A]\nPartner = QM2\nMCAUser = app\n[default]\nScyExit = x\n"}},
     {},
     {"{dir}talvek.receiver.ini:3: override-off: MCAUser is given, but SetMCAUser is N in "
      "talvek.ini: the exit never writes it",
      "{dir}talvek.receiver.ini:5: override-off: ScyExit is given, but SetSecurityExit is N in "
      "talvek.ini: the exit never writes it"}},
    {"section header with wildcards",
     {{"talvek.ini", kWritten}, {"talvek.svrconn.ini", "[APP.*]\nMCAUser = app\n"}}, {},
     {"{dir}talvek.svrconn.ini:1: section-pattern: section [APP.*] holds wildcard characters, "
      "but the exit finds a channel's section by its exact name, and no channel name holds "
      "them; its keys are never read"}},
    {"an empty Partner under RefusePartnerMismatch = Y",
     {{"talvek.ini", "AllowRcvr = Y\nRefusePartnerMismatch = Y\nSetMCAUser = Y\n"},
      {"talvek.receiver.ini", "[QM42.TO.QM1]\nPartner =\nMCAUser = app42\n"}},
     {},
     {"{dir}talvek.receiver.ini:2: partner-empty: Partner is empty, which checks no partner: "
      "although RefusePartnerMismatch is Y, any partner gets this channel with its overrides"}},
    {"section header with blanks inside its brackets",
     {{"talvek.ini", kWritten}, {"talvek.receiver.ini", "[ QM42.TO.QM1 ]\nPartner = QM42\n"}}, {},
     {"{dir}talvek.receiver.ini:1: section-pattern: section [ QM42.TO.QM1 ] holds a blank, but "
      "the exit finds a channel's section by its exact name, and no channel name holds one; its "
      "keys are never read"}},
    {"exits blanked for channels without their own",
     {{"talvek.ini", "AllowRcvr = Y\nSetMessageExit = Y\nSetReceiveExit = Y\n"},
      {"talvek.receiver.ini",
       "[A]\nMsgExit = a\nRcvExit = r\n[default]\nRcvExit = d\n"}},
     {},
     {"{dir}talvek.receiver.ini:4: exit-blanked: SetMessageExit is Y and [default] gives no "
      "MsgExit: every channel whose own section gives none has MsgExit and MsgData blanked"}},
    {"queue manager name in capitals",
     {{"talvek.ini", kWritten}, {"QM1.receiver.ini", "[A]\nMCAUser = app\n"}}, {},
     {"{dir}QM1.receiver.ini: file-not-read: the exit looks for the queue manager's name in "
      "lower case, so it never reads this file; name it qm1.receiver.ini"}},
    {"type word the exit does not use",
     {{"talvek.ini", kWritten}, {"talvek.rcvr.ini", "[A]\nMCAUser = app\n"}}, {},
     {"{dir}talvek.rcvr.ini: file-not-read: 'rcvr' is no channel type the exit reads, so it "
      "never reads this file: it reads <qmgr>.<type>.ini (the queue manager's name in lower "
      "case), else talvek.<type>.ini, with <type> one of clussdr, clusrcvr, receiver, svrconn"}},
    {"fallback file beside a queue manager's",
     {{"talvek.ini", kWritten},
      {"talvek.svrconn.ini", "[A]\nMCAUser = app\n"},
      {"qm1.svrconn.ini", "[A]\nMCAUser = app1\n"}},
     {},
     {"{dir}talvek.svrconn.ini: file-hidden: the queue manager whose name in lower case is "
      "'qm1' reads qm1.svrconn.ini instead, for all its svrconn channels; every other queue "
      "manager reads this file"},
     0},
};

// A signal that ends the program by default (output to a pipe whose reader has gone,
// as in "| head", once the report is longer than the output buffer; a terminal's
// quit key; a timer; a resource limit) while the exit runs: the program still ends
// by that signal, and its scratch directory is gone.
const int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGPIPE, SIGQUIT,   SIGALRM, SIGUSR1,
                              SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGRTMIN + 1};

// For each signal a new child is brought to a known point, the exit waiting inside the dry run,
// and then sent the signal. fork and execl are written out because RunCheck returns only when the
// program has ended, while this test needs the process number of one that is still running.
TEST(TalvekCheckScratch, ASignalRemovesTheScratchDirectory) {
  for (int sig : kEndingSignals) {
    SCOPED_TRACE(strsignal(sig));
    TempDir config;
    config.Write("talvek.ini", "AllowRcvr = Y\n");
    config.Write("talvek.receiver.ini", "[X]\nMCAUser = A\n");
    TempDir tmp;
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      // Ignored signals stay ignored across exec. A test run started with SIGHUP or SIGPIPE
      // ignored, as under nohup, would hand that on, and the program would not end by them.
      // Resetting each to its default makes the children start alike.
      for (int s : kEndingSignals) signal(s, SIG_DFL);
      setenv("TMPDIR", tmp.path().c_str(), 1);
      // Makes the exit stop in the middle of its call, which gives the parent time to see the
      // scratch directory in use and to send the signal while it exists.
      setenv("OVERRIDE_EXIT_WAIT", "1", 1);
      unsetenv(kHomeVariable);
      execl(TALVEK_CHECK_PROGRAM, TALVEK_CHECK_PROGRAM, "--module", TALVEK_OVERRIDE_MODULE,
            "--config", config.path().c_str(), "--channel", "X", static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Until the stand-in exit, in the scratch directory, says it waits.
    bool waiting = false;
    // Polls for up to 2000 rounds of 5 ms, ten seconds plus the time of the reads, until a file in
    // the scratch directory holds the exit's line. A signal sent earlier could hit the program
    // before the directory is made, and the empty snapshot at the end would then prove nothing.
    for (int i = 0; i < 2000 && !waiting; ++i) {
      for (const auto& [path, content] : Snapshot(tmp.path())) {
        if (content.find("stand-in exit: waiting") != std::string::npos) waiting = true;
      }
      if (!waiting) usleep(5000);
    }
    // A program that did not get that far is killed outright, so that the waitpid below cannot
    // block the test run. The case has failed by then in any event, through the EXPECT that
    // follows.
    if (!waiting) kill(pid, SIGKILL);
    EXPECT_TRUE(waiting);
    kill(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The program has to die of the signal itself and not exit with a status after catching it, so
    // that a shell or other parent sees the real cause. Together with the empty snapshot this
    // demands an order: clean up first, then end by the same signal.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(Snapshot(tmp.path()), (std::map<std::string, std::string>{}));
  }
}

// A FIFO among the configuration files is refused, not read and not skipped.
TEST(TalvekCheckScratch, AFifoInTheConfigurationIsAUsageError) {
  // Tries the main file, a per-channel file and a name that is neither, and all three have to be
  // refused. talvek.ini is written only where the FIFO does not take its place, because mkfifo
  // fails on a name that exists.
  for (const char* name : {"talvek.ini", "talvek.receiver.ini", "other.ini"}) {
    SCOPED_TRACE(name);
    TempDir config;
    if (std::string(name) != "talvek.ini") config.Write("talvek.ini", "AllowRcvr = Y\n");
    const std::string fifo = config.path() + name;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    TempDir tmp;
    // Opening a FIFO for reading waits for a writer, and there is none here: a program that tried
    // would hang in this call and not reach the checks.
    RunResult r = RunCheck({"--module", kModule, "--config", config.path(), "--channel", "X"},
                           tmp.path());
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_THAT(r.err, HasSubstr(fifo + " is a FIFO, not a regular file"));
    EXPECT_TRUE(Snapshot(tmp.path()).empty());
  }
}

// A configuration file that cannot be looked at (a link loop) is unreadable input:
// the exit keeps the definition as proposed for it, so the dry run must not read the
// fallback file instead. A dangling link is no file, to the exit as to the dry run.
TEST(TalvekCheckScratch, ALinkThatCannotBeFollowedIsUnreadableInput) {
  TempDir config;
  config.Write("talvek.ini", "AllowRcvr = Y\nSetMCAUser = Y\n");
  config.Write("talvek.receiver.ini", "[X]\nMCAUser = FALLBACK\n");
  const std::string name = config.path() + "qm1.receiver.ini";
  // The same arguments serve all three stages. What changes is the thing that lies under the queue
  // manager's own file name: a link to itself, a link to nowhere, a directory. The fallback file
  // is there throughout and shows by its value FALLBACK whether it was used.
  const std::vector<std::string> args = {"--module", kModule, "--config", config.path(),
                                         "--channel", "X"};
  // A link that points to its own name cannot be resolved, and the system gives up with ELOOP.
  // strerror supplies the expected text, so the check does not depend on one C library's wording.
  ASSERT_EQ(symlink("qm1.receiver.ini", name.c_str()), 0);
  RunResult r = RunCheck(args);
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_THAT(r.err, HasSubstr("cannot read " + name + ": " + std::strerror(ELOOP)));

  ASSERT_EQ(unlink(name.c_str()), 0);
  // The target does not exist, so for the exit there is no file of this name and the fallback is
  // read: the change to 'FALLBACK' in the report is the proof.
  ASSERT_EQ(symlink("nowhere.ini", name.c_str()), 0);
  r = RunCheck(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("MCAUserIdentifier: '' -> 'FALLBACK'"));

  // A directory under the file's name holds its place, as it does for the exit.
  ASSERT_EQ(unlink(name.c_str()), 0);
  // Status 0 together with 'Changed:    none' tells two things apart: the channel is still
  // defined, but without the fallback's user. The line about the file that is not regular gives
  // the reason.
  ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
  r = RunCheck(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Changed:    none"));
  EXPECT_THAT(r.out, HasSubstr("Per-channel file '" + name + "' is not a regular file"));
  ASSERT_EQ(rmdir(name.c_str()), 0);
}

// Runs the table above, each entry in a directory of its own. Some expected texts carry sums that
// move with the exit's limits: 'NamingStandard = ' takes 17 characters of a 2046-character record,
// which leaves 2029 for the value; a '/', 450 letters and the final '/' are 452, and with a
// 48-character queue manager name and the 13 of '.clusrcvr.ini' that makes 513, one over 512.
TEST(TalvekCheckLint, FindsEachMistakeWithItsFileAndLine) {
  for (const LintCase& c : kLintCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& [name, content] : c.files) {
      // One entry has a file in a subdirectory, chad/. The directory has to be made first, since
      // opening a file for writing does not create it. One level is all that is handled here.
      if (name.find('/') != std::string::npos) {
        mkdir((dir.path() + name.substr(0, name.find('/'))).c_str(), 0700);
      }
      // Contents are std::string throughout, so the NUL byte of one entry gets into its file. That
      // entry states its length, 18, because a string made from the literal alone would end at the
      // NUL.
      dir.Write(name, WithDir(content, dir.path()));
    }
    std::vector<std::string> args = {"--lint", dir.path()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    RunResult r = RunCheck(args);
    std::vector<std::string> expected;
    for (const std::string& e : c.expected) expected.push_back(WithDir(e, dir.path()));
    // The notes on cluster types these small files leave at N are pinned below.
    EXPECT_EQ(LinesWithout(r.out, CONFIG_CLUSTER_SUPPRESSED), expected) << r.err;
    // The status is compared unfiltered: the cluster notes left out above do not raise it, so an
    // entry that does not set AllowClusRcvr can still expect 0.
    EXPECT_EQ(r.status, c.status) << r.err;
  }
}

// Notes: what a configuration read as written makes the queue manager do. Alone they
// leave the status at 0.
TEST(TalvekCheckLint, NotesOnClusterTypesAndKeysThatDoNotApply) {
  // The message exits below are written, so that only the notes are left.
  const std::string bothY = "AllowClusSdr = Y\nAllowClusRcvr = Y\nSetMessageExit = Y\n";
  // Unlike the table of mistakes, expected holds the complete output here, cluster notes included,
  // so an entry with an empty list says that nothing at all is printed. The files are written as
  // they stand; {dir} is filled in only in the expected lines.
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    // 0 for all entries but the one with AllowClusRcvr = Yes. There the exit takes N, and the same
    // line is reported twice: as a finding for its value and as a note for the effect.
    int status;
    std::vector<std::string> expected;  // every line of the output
  } cases[] = {
      {"cluster types missing", {{"talvek.ini", "AllowRcvr = Y\n"}}, 0,
       {"{dir}talvek.ini: cluster-suppressed: AllowClusSdr is missing (N), so the exit "
        "suppresses every cluster-sender channel it is called for and a suppressed channel "
        "cannot start: cluster-sender channels of this queue manager will not start",
        "{dir}talvek.ini: cluster-suppressed: AllowClusRcvr is missing (N), so the exit "
        "suppresses every cluster-receiver channel it is called for and a suppressed channel "
        "cannot start: cluster-receiver channels of this queue manager will not start"}},
      {"one cluster type at N as written",
       {{"talvek.ini", "AllowClusRcvr = y\nAllowClusSdr = n\n"}}, 0,
       {"{dir}talvek.ini:2: cluster-suppressed: AllowClusSdr is N, so the exit suppresses every "
        "cluster-sender channel it is called for and a suppressed channel cannot start: "
        "cluster-sender channels of this queue manager will not start"}},
      {"a value the exit takes as N", {{"talvek.ini", "AllowClusSdr = Y\nAllowClusRcvr = Yes\n"}},
       1,
       {"{dir}talvek.ini:2: switch-value: AllowClusRcvr = 'Yes' is not accepted (one character: "
        "Y or N); N is used",
        "{dir}talvek.ini:2: cluster-suppressed: AllowClusRcvr is N, so the exit suppresses every "
        "cluster-receiver channel it is called for and a suppressed channel cannot start: "
        "cluster-receiver channels of this queue manager will not start"}},
      {"message exit and partner in a svrconn file",
       {{"talvek.ini", bothY},
        {"qm1.svrconn.ini", "[A]\nPartner = app*\nMsgExit = m(X)\n[B]\nPartner = b\n"
                            "MsgExit =\n[default]\nMsgExit = d(X)\n"}},
       0,
       {"{dir}qm1.svrconn.ini:2: partner-user-id: Partner in a svrconn file matches user "
        "identifiers: the partner name of a server-connection channel is the client's "
        "logged-on user identifier, not a queue manager name",
        "{dir}qm1.svrconn.ini:3: not-for-type: MsgExit in a svrconn file: a message exit is not "
        "valid on a server-connection channel",
        "{dir}qm1.svrconn.ini:8: not-for-type: MsgExit in a svrconn file: a message exit is not "
        "valid on a server-connection channel"}},
      {"the same keys in other types' files",
       {{"talvek.ini", bothY},
        {"talvek.receiver.ini", "[A]\nPartner = QM2\nMsgExit = m(X)\n[default]\nMsgExit = d(X)\n"},
        {"talvek.clussdr.ini", "[A]\nPartner = QM2\nMsgExit = m(X)\n[default]\nMsgExit = d(X)\n"}},
       0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& [name, content] : c.files) dir.Write(name, content);
    RunResult r = RunCheck({"--lint", dir.path()});
    std::vector<std::string> expected;
    for (const std::string& e : c.expected) expected.push_back(WithDir(e, dir.path()));
    // OutputLines and not LinesWithout, since the cluster-suppressed notes are themselves under
    // test here.
    EXPECT_EQ(OutputLines(r.out), expected) << r.err;
    EXPECT_EQ(r.status, c.status) << r.err;
  }

  TempDir dir;
  dir.Write("talvek.ini", "AllowClusSdr = N\nAllowClusRcvr = Y\n");
  RunResult r = RunCheck({"--lint", dir.path(), "--json"});
  EXPECT_EQ(r.status, 0);
  Json j = ParseJson(r.out);
  ASSERT_EQ(j["findings"].items.size(), 1u);
  EXPECT_EQ(j["findings"].items[0]["kind"].text, "cluster-suppressed");
  // Looked for in the raw text because Json records that a member is a boolean but not its value,
  // so true could not be told from false through j. The text also pins the order of the two keys.
  EXPECT_THAT(r.out, HasSubstr("\"kind\":\"cluster-suppressed\",\"note\":true"));
  r = RunCheck({"--lint", dir.path()});
  // The summary goes to standard error and leaves standard output to the report lines. Singular
  // and plural are part of the expected text: 0 findings, 1 note, 1 file.
  EXPECT_EQ(r.err, "talvek-check: 0 findings and 1 note in 1 file\n");
}

// The shipped samples and correct configurations report nothing; with --json the
// same as one object.
TEST(TalvekCheckLint, CorrectConfigurationsReportNothing) {
  const std::string examples = std::string(TALVEK_SOURCE_DIR) + "/examples";
  RunResult r = RunCheck({"--lint", examples});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  r = RunCheck({"--lint", examples, "--channel", "QM42.TO.QM1"});
  EXPECT_EQ(r.status, 0) << r.out;
  r = RunCheck({"--lint", examples + "/overrides", "--channel", "QM42.TO.QM1"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");
  r = RunCheck({"--lint", examples + "/policy", "--channel", "QM42.TO.QM1"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");

  const std::string configs[] = {
      // Addresses as inbound channels carry them, IPv6 included; ports only where
      // only cluster-senders are allowed.
      "AllowRcvr = Y\nUseAllowIP = Y\nAllowIP = 10.1.2.3; 10.1.2.#; 2001:db8::5; 2001:db8:*; 10.20.*\n",
      // Networks, also with a port-less cluster-sender's name and a mapped address.
      "AllowRcvr = Y\nAllowClusSdr = Y\nUseAllowIP = Y\nAllowIP = 10.1.2.0/24; 10.9.0.0/20; "
      "2001:db8::/32; ::ffff:10.0.0.0/104; 0.0.0.0/0; 10.1.2.3/32\n",
      // A per-type list for every type leaves the global one unused.
      "AllowRcvr = Y\nUseNamingStandard = Y\nNamingStandard.ClusSdr = CL.*\n"
      "NamingStandard.ClusRcvr = CL.*\nNamingStandard.Rcvr = QM??.*\n"
      "NamingStandard.SvrConn = APP.*\nBlockIP = 10.1.99.0/24\nBlockIP.SvrConn =\n"
      "AuditOnly = N\nRefusePartnerMismatch = Y\n",
      "AllowClusSdr = Y\nUseAllowIP = Y\nAllowIP = 10.1.2.3(*); host.example.com(1414); "
      "10.1.2.3(14*); *\n",
      "UseAllowIP = Y\nAllowIP = *\nUseNamingStandard = Y\nNamingStandard = [!X]*; \\[A\\]\n",
      "UseAllowIP = N\nAllowIP = 10.1.2.3\nRotateLogDaily = N\nBackupLogFileCount = 0\n",
      "[ignored]\nLogMode = d\nBackupLogFileCount = +99\n",
  };
  for (const std::string& config : configs) {
    TempDir dir;
    // The two switches are appended because the per-channel file below gives MCAUser and ScyExit;
    // with either switch at N lint would report that the value is not written. Each text therefore
    // has to end in a line break and must not set these keys itself, or they would count as
    // duplicates.
    dir.Write("talvek.ini", config + "SetMCAUser = Y\nSetSecurityExit = Y\n");
    // The user has 12 characters, the most its field takes, against 13 in the table of mistakes.
    // The section has the very name passed with --channel, so no difference in case can be
    // reported.
    dir.Write("talvek.svrconn.ini", "# c\n[TO.QM1]\nPartner = QM?\nMCAUser = abcdefghijkl\n"
                                    "[default]\nScyExit = x\n");
    r = RunCheck({"--lint", dir.path(), "--channel", "TO.QM1"});
    EXPECT_EQ(r.status, 0) << config << r.out;
    // Notes are allowed, and only findings have to be missing: none of these texts allows both
    // cluster types, and Partner in a svrconn file is noted as matching user identifiers. The
    // status is 0 all the same.
    EXPECT_EQ(LinesOf(r.out, false), std::vector<std::string>{}) << config;
  }

  TempDir dir;
  dir.Write("talvek.ini", "AllowRcvr = Y\nAllowRcvr = N\n" + std::string(
                                                                  "AllowClusSdr = Y\nAllowClusRcvr = Y\n"));
  Json j = ParseJson(RunCheck({"--lint", dir.path(), "--json"}).out);
  ASSERT_EQ(j["findings"].items.size(), 1u);
  const Json& f = j["findings"].items[0];
  EXPECT_EQ(f["file"].text, dir.path() + "talvek.ini");
  EXPECT_EQ(f["line"].text, "2");
  EXPECT_EQ(f["kind"].text, "duplicate");
  ASSERT_EQ(j["files"].items.size(), 1u);
}

TEST(TalvekCheckLint, UnreadableInputExitsWithTwo) {
  TempDir dir;
  // The directory exists but is empty, which counts as an unreadable talvek.ini and gives status 2
  // where an ordinary finding gives 1. The output in r is compared only after the JSON run below,
  // so r must not be assigned again before that.
  RunResult r = RunCheck({"--lint", dir.path()});  // no talvek.ini
  EXPECT_EQ(r.status, 2);
  Json j = ParseJson(RunCheck({"--lint", dir.path() + "none", "--json"}).out);
  EXPECT_EQ(j["status"].text, "2");
  ASSERT_EQ(j["findings"].items.size(), 1u);
  EXPECT_EQ(j["findings"].items[0]["kind"].text, "file-unreadable");
  EXPECT_EQ(r.out, "finding: " + dir.path() + "talvek.ini: file-unreadable: cannot be read (No such file or "
                                "directory); every automatic definition is refused\n");
  dir.Write("talvek.ini", "UseChadIniFilePath = Y\nChadIniFilePath = " + dir.path() + "none\n");
  r = RunCheck({"--lint", dir.path()});
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_THAT(r.out, HasSubstr(dir.path() + "none/: file-unreadable: the per-channel directory "
                                            "cannot be read (No such file or directory)"));
  // A per-channel file that is no regular file.
  dir.Write("talvek.ini", "AllowRcvr = Y\n");
  // Lint has to learn the type of the file before it opens it, as an open for reading would wait
  // for a writer.
  ASSERT_EQ(mkfifo((dir.path() + "talvek.receiver.ini").c_str(), 0600), 0);
  r = RunCheck({"--lint", dir.path()});
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_THAT(r.out, HasSubstr("talvek.receiver.ini: file-unreadable: cannot be read (not a "
                               "regular file)"));
  // One that cannot be looked at, and a dangling link, which is no file.
  ASSERT_EQ(symlink("qm1.svrconn.ini", (dir.path() + "qm1.svrconn.ini").c_str()), 0);
  // The FIFO of the step before is still in the directory, so the links are judged by the text of
  // the output: the one to itself is named with the message for ELOOP, the dangling one is not
  // mentioned.
  ASSERT_EQ(symlink("nowhere", (dir.path() + "qm1.clussdr.ini").c_str()), 0);
  r = RunCheck({"--lint", dir.path()});
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_THAT(r.out, HasSubstr("qm1.svrconn.ini: file-unreadable: cannot be read (" +
                               std::string(std::strerror(ELOOP)) + ")"));
  EXPECT_THAT(r.out, Not(HasSubstr("qm1.clussdr.ini")));
}

}  // namespace

namespace {

// ---- --lint-file ---------------------------------------------------------------------

// One file, read as the exit would read it in its place: the same per-channel file is
// clean where talvek.ini writes its keys and under a name the exit reads, and not
// where it does not; only the file's own findings are printed, under its path.
TEST(TalvekCheckLintFile, AFileIsCheckedInItsPlace) {
  // written switches on what the staged per-channel file sets, unwritten does not, and staged
  // holds the files to check, away from both. Keeping the three apart shows that --config supplies
  // the surroundings and the path given to --lint-file only the content.
  TempDir written, unwritten, staged;
  const std::string clusters = "AllowClusSdr = Y\nAllowClusRcvr = Y\n";
  written.Write("talvek.ini", "AllowRcvr = Y\nSetMCAUser = Y\n" + clusters);
  // A file of the directory with findings of its own, which are not the staged file's.
  written.Write("talvek.svrconn.ini", "[A]\nUser = x\n");
  unwritten.Write("talvek.ini", "AllowRcvr = Y\n" + clusters);
  // The file's own name says nothing about its type; --as supplies that. The same three lines are
  // checked below under four names and get a different judgement as a receiver's file, a server
  // connection's and one whose name has capitals.
  staged.Write("receiver", "[TO.QM1]\nPartner = QM2\nMCAUser = app\n");
  staged.Write("good.ini", "AllowRcvr = Y\nLogFile = talvek.log\n" + clusters);
  // Two mistakes of different kinds: a switch value, which can be judged from the line alone, and
  // a log directory, which has to be looked for on the disk. The relative path is repeated in the
  // finding as it was written.
  staged.Write("bad.ini", "AllowRcvr = Yes\nLogFile = none/talvek.log\n" + clusters);
  const std::string receiver = staged.path() + "receiver";
  // The expected lines keep their 'finding: ' or 'note: ', which the tests of --lint cut off,
  // because whole lines are compared here.
  const struct {
    const TempDir* dir;
    std::string file;
    std::string as;
    int status;
    std::vector<std::string> expected;  // "{file}" for the staged file, "{dir}" for dir
  } cases[] = {
      {&written, receiver, "talvek.receiver.ini", 0, {}},
      {&written, receiver, "qm1.receiver.ini", 0, {}},
      {&written, receiver, "QM1.receiver.ini", 1,
       {"finding: {file}: file-not-read: the exit looks for the queue manager's name in lower "
        "case, so it never reads this file; name it qm1.receiver.ini"}},
      {&written, receiver, "qm1.svrconn.ini", 0,
       {"note: {file}:2: partner-user-id: Partner in a svrconn file matches user identifiers: "
        "the partner name of a server-connection channel is the client's logged-on user "
        "identifier, not a queue manager name"}},
      {&unwritten, receiver, "talvek.receiver.ini", 1,
       {"finding: {file}:3: override-off: MCAUser is given, but SetMCAUser is N in talvek.ini: "
        "the exit never writes it"}},
      {&written, staged.path() + "good.ini", "talvek.ini", 0, {}},
      // Its log file lies in the directory it is checked for.
      {&written, staged.path() + "bad.ini", "talvek.ini", 1,
       {"finding: {file}:1: switch-value: AllowRcvr = 'Yes' is not accepted (one character: Y "
        "or N); N is used",
        "finding: {file}:2: log-directory: the directory none/ of the log file none/talvek.log "
        "does not exist: the exit cannot open its log there and writes its lines to standard "
        "output instead"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.as + " " + c.file);
    RunResult r = RunCheck({"--lint-file", c.file, "--as", c.as, "--config", c.dir->path()});
    std::vector<std::string> expected;
    for (const std::string& e : c.expected) {
      // {file} becomes the staged path and not the name given with --as: a finding has to point to
      // the file that was handed in. Expand fills both names in one pass, so a path that is put in
      // is not expanded again.
      expected.push_back(testing_support::Expand(e, {{"file", c.file}, {"dir", c.dir->path()}}));
    }
    EXPECT_EQ(OutputLines(r.out).size(), expected.size()) << r.out;  // the kinds agree
    EXPECT_EQ(SplitLines(r.out), expected);
    EXPECT_EQ(r.status, c.status) << r.err;
    Json j = ParseJson(RunCheck({"--lint-file", c.file, "--as", c.as, "--config",
                                 c.dir->path(), "--json"}).out);
    EXPECT_EQ(j["status"].text, std::to_string(c.status));
    // The list holds the staged path alone, although for a per-channel file the talvek.ini of the
    // directory decides part of the findings. The directory's own svrconn file with its unknown
    // key User must not show up either.
    ASSERT_EQ(j["files"].items.size(), 1u);
    EXPECT_EQ(j["files"].items[0].text, c.file);
  }
  // Without --as the file's own name says which file it is.
  RunResult r = RunCheck({"--lint-file", staged.path() + "good.ini", "--config", written.path()});
  // good.ini is neither talvek.ini nor the name of a per-channel file, so without --as the program
  // cannot tell which keys belong in it. Under the name talvek.ini the option can be left out, as
  // the next step shows.
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_THAT(r.err, HasSubstr("say with --as which file of the configuration it stands for"));
  staged.Write("talvek.ini", "AllowRcvr = Y\n" + clusters);
  r = RunCheck({"--lint-file", staged.path() + "talvek.ini", "--config", written.path()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // No file of a configuration, and a file that cannot be read.
  EXPECT_EQ(RunCheck({"--lint-file", receiver, "--as", "receiver.ini"}).status, 2);
  // --as takes a bare file name: a path such as a/talvek.ini is refused although its last
  // component is a name of the configuration.
  EXPECT_EQ(RunCheck({"--lint-file", receiver, "--as", "a/talvek.ini"}).status, 2);
  r = RunCheck({"--lint-file", staged.path() + "none", "--as", "talvek.receiver.ini", "--config",
                written.path()});
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_THAT(r.out, HasSubstr(staged.path() + "none: file-unreadable"));
}

// ---- --test --------------------------------------------------------------------------

const std::string kPolicy = std::string(TALVEK_SOURCE_DIR) + "/examples/policy";

// The shipped policy passes its own tests; a file with wrong expectations names each
// case that differs with what the exit gave, the rule that decided and what was
// expected, and leaves the cases that hold unnamed.
TEST(TalvekCheckPolicyTest, CasesThatDifferAreNamedWithTheRuleThatDecided) {
  RunResult r = RunCheck({"--module", kModule, "--test", kPolicy + "/policy.tests", "--config",
                          kPolicy});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr(" cases of " + kPolicy + "/policy.tests, each as expected\n"));

  TempDir dir;
  const std::string file = dir.path() + "cases";
  dir.Write("cases",
            "# wrong expectations, and one that holds\n"
            "\n"
            "type=SVRCONN channel=APP.ORDERS conname=10.1.99.7 expect=defined\n"
            "type=SVRCONN channel=APP.ORDERS conname=10.1.99.7 expect=refused rule=AllowIP\n"
            "type=RCVR channel=QM42.TO.QM1 conname=10.30.1.7 partner=QM42 expect=defined "
            "MCAUserIdentifier=app43\n"
            "  type=SVRCONN channel=\"APP.ORDERS\" conname=10.1.2.3 expect=defined rule=\"\"  # ok\n"
            "type=SVRCONN channel=APP.ORDERS conname=10.1.2.3 expect=defined rule=AllowIP\n"
            "type=RCVR channel=QM42.TO.QM1 conname=10.30.1.7 partner=QM43 expect=refused "
            "rule=RefusePartnerMismatch SecurityExit=\"\"\n");
  r = RunCheck({"--module", kModule, "--test", file, "--config", kPolicy});
  EXPECT_EQ(r.status, 1) << r.err;
  // The order is that of the file. Each line gives its number, the channel as the case describes
  // it, what the exit gave and what was expected; parts that the case left out, such as the
  // partner, are left out here as well.
  EXPECT_EQ(SplitLines(r.out),
            (std::vector<std::string>{
                file + ":3: SVRCONN 'APP.ORDERS' from '10.1.99.7': got refused by BlockIP; "
                       "expected defined",
                file + ":4: SVRCONN 'APP.ORDERS' from '10.1.99.7': got refused by BlockIP; "
                       "expected refused by AllowIP",
                file + ":5: RCVR 'QM42.TO.QM1' from '10.30.1.7', partner 'QM42': got defined; "
                       "expected MCAUserIdentifier='app43', not 'app42'",
                file + ":7: SVRCONN 'APP.ORDERS' from '10.1.2.3': got defined; expected "
                       "defined (AuditOnly: AllowIP would refuse it)"}));
  EXPECT_THAT(r.err, HasSubstr("6 cases of " + file + ", 4 not as expected"));

  Json j = ParseJson(RunCheck({"--module", kModule, "--test", file, "--config", kPolicy,
                               "--json"}).out);
  EXPECT_EQ(j["status"].text, "1");
  EXPECT_EQ(j["differ"].text, "4");
  ASSERT_EQ(j["cases"].items.size(), 6u);
  const Json& held = j["cases"].items[3];
  EXPECT_EQ(held["line"].text, "6");
  // Checked for its type only, as Json does not keep a boolean's value; that the case holds is
  // shown by its empty list of differences.
  EXPECT_EQ(held["as_expected"].type, Json::kBool);
  EXPECT_TRUE(held["differences"].items.empty());
  EXPECT_EQ(held["got"]["answer"].text, "defined");
  EXPECT_EQ(j["cases"].items[0]["differences"].items.size(), 1u);
  const Json& partner = j["cases"].items[5];
  EXPECT_TRUE(partner["differences"].items.empty());
  EXPECT_EQ(partner["got"]["rule"].text, "RefusePartnerMismatch");
  EXPECT_EQ(partner["got"]["fields"]["SecurityExit"].text, "");
  EXPECT_EQ(j["cases"].items[2]["got"]["fields"]["MCAUserIdentifier"].text, "app42");
}

// A malformed case line stops the run before any case, named with its line number.
TEST(TalvekCheckPolicyTest, AMalformedLineIsAUsageErrorWithItsNumber) {
  // line is one bad case line, and message the start of what has to be said about it. The table
  // goes through the grammar: required keys, quotes and backslashes, unknown keys, values that are
  // not accepted, a key given twice, a word without '='. module is turned down like an unknown
  // key, so a case file cannot choose the module that is loaded.
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"type=RCVR channel=X", "expect (defined or refused) is required"},
      {"channel=X expect=defined", "type (or reason) is required"},
      {"type=RCVR channel=\"A B expect=defined", "the value of channel has no closing '\"'"},
      {"type=RCVR channel=a\"b expect=defined", "the value of channel holds a '\"'"},
      {"type=RCVR channel=\"a\\b\" expect=defined",
       "in the value of channel, a '\\' stands before neither"},
      {"type=RCVR channel=\"a\"b expect=defined",
       "the quoted value of channel is followed by text without a blank"},
      {"type=RCVR channel=X expect=yes", "expect must be defined or refused, not 'yes'"},
      {"type=RCVR channel=X expect=defined Bogus=1", "'Bogus' is no key of a case"},
      {"type=RCVR channel=X expect=defined module=/tmp/x", "'module' is no key of a case"},
      {"type=RCVR channel=X expect=defined rule=AllowIp", "'AllowIp' is no rule the exit names"},
      {"type=RCVR channel=X channel=Y expect=defined", "channel is given twice"},
      {"type=RCVR channel=ABCDEFGHIJKLMNOPQRSTU expect=defined",
       "channel is longer than 20 characters"},
      {"type=SENDER channel=X expect=defined", "unknown channel type 'SENDER'"},
      {"type=RCVR channel=X expect=defined cd-version=13", "cd-version must be 1 to 12"},
      {"type=RCVR channel=X expect defined", "'expect' is no key=value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TempDir dir;
    // The bad line is the fourth, behind a comment, a good case and an empty line. The good case
    // in front is there to show that the file is read to its end before anything is run.
    dir.Write("cases", std::string("# one good case first\ntype=RCVR channel=TO.QM1 "
                                   "expect=refused\n\n") + c.line + "\n");
    const std::string file = dir.path() + "cases";
    RunResult r = RunCheck({"--module", kModule, "--test", file, "--config", kPolicy});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");  // no case was run
    // Program, path and line number come first and c.message has to follow at once, so the table
    // gives each message from its first word.
    EXPECT_THAT(r.err, HasSubstr("talvek-check: " + file + ":4: " + c.message));
    Json j = ParseJson(RunCheck({"--module", kModule, "--test", file, "--config", kPolicy,
                                 "--json"}).out);
    EXPECT_EQ(j["status"].text, "2");
    ASSERT_EQ(j["malformed"].items.size(), 1u);
    EXPECT_EQ(j["malformed"].items[0]["line"].text, "4");
  }
  // A byte-order mark in front of the first line is no part of it.
  {
    TempDir bom;
    bom.Write("cases", "\xEF\xBB\xBFtype=RCVR channel=TO.QM1 conname=10.30.1.7 expect=refused "
                       "rule=NamingStandard\n");
    EXPECT_EQ(RunCheck({"--module", kModule, "--test", bom.path() + "cases", "--config", kPolicy})
                  .status,
              0);
  }
  // Every malformed line is named; a file without a case, or none at all, is an error.
  TempDir dir;
  dir.Write("cases", "type=RCVR\n# c\nexpect=refused\n");
  RunResult r = RunCheck({"--module", kModule, "--test", dir.path() + "cases"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("cases:1: "));
  EXPECT_THAT(r.err, HasSubstr("cases:3: "));
  // Comments and blank lines alone are an error and not a success with 0 cases, so an emptied file
  // does not pass for a tested policy.
  dir.Write("empty", "# nothing yet\n\n");
  r = RunCheck({"--module", kModule, "--test", dir.path() + "empty"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("holds no test case"));
  EXPECT_EQ(RunCheck({"--module", kModule, "--test", dir.path() + "none"}).status, 2);
}

}  // namespace

// Fault injection: every open, stream read, write, close, rename, remove, stat and
// allocation that an exit instance makes (initialisation with and without a due
// rotation, automatic definitions with and without a per-channel file,
// termination) is made to fail in turn, one per run of the driver, with each error
// of its row. In every run the exit must still answer by its rules, give each
// admitted definition either all of its overrides or none, leak no descriptor and
// no allocation, leave only intact lines in its log, and leave the log's backups
// and marker in a state a rotation may leave them in.
//
// A row is (scenario, call, error); the loop first counts the calls of a clean run
// and then fails the 1st, 2nd, ... of them. New scenarios (a configuration, files and
// a channel list) and rows are one line each.
#include <cctype>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "exit/paths.hpp"
#include "tests/rotate_support.hpp"
#include "tests/support.hpp"

extern char** environ;

namespace {

using testing_support::ReadLines;
using testing_support::TempDir;

using Files = std::vector<std::pair<const char*, const char*>>;  // name, content

// A configuration (null: no talvek.ini at all), the files written beside it, the
// state of the log directory every run starts from (empty: the log is only
// emptied) and the channels to define, with the answers of a run without faults
// (INIT, one per channel, TERM) and, where given, the override fields of each
// definition after its call. In file contents "{today}" and "{other}" stand for
// today's day of the month and another one.
struct Scenario {
  const char* name;
  const char* config;  // lines after "LogFile = <home>talvek.log"
  const char* channels;
  std::vector<long> answers;
  Files files = {};
  Files logState = {};
  std::vector<std::string> definitions = {};
};

constexpr char kRules[] =
    "AllowRcvr = Y\nAllowSvrConn = N\nAllowClusSdr = Y\n"
    "UseAllowIP = Y\nAllowIP = 10.*\nUseNamingStandard = Y\nNamingStandard = OK.*\n";
constexpr char kChannels[] =
    "RCVR OK.ONE 10.1.2.3(1414) mqm QM2\n"       // admitted
    "RCVR BAD.ONE 10.1.2.3(1414) mqm QM2\n"      // naming standard
    "RCVR OK.TWO 192.168.1.1(1414) mqm QM2\n"    // connection name
    "SVRCONN OK.THREE 10.1.2.3(1414) mqm QM2\n"  // type switched off
    "CLUSSDR OK.FOUR 10.9.9.9(1414) mqm QM2\n";  // admitted

constexpr char kRotation[] = "LogMode = N\nRotateLogDaily = Y\nBackupLogFileCount = 3\n";
// A log, all three backups and a marker: a due rotation removes backup 3.
const Files kLogBefore = {{"talvek.log", "original log\n"},
                          {"talvek.log.1", "backup one\n"},
                          {"talvek.log.2", "backup two\n"},
                          {"talvek.log.3", "backup three\n"}};
Files WithMarker(const char* day) {
  Files f = kLogBefore;
  f.emplace_back("talvek.log.day", day);
  return f;
}

// Every override switched on; a file named after the queue manager with the
// channel's section after the "default" one, and a fallback file that must never
// be read while the first exists.
constexpr char kOverrides[] =
    "LogMode = N\nSetConnectionName = Y\nSetMCAUser = Y\nSetSecurityExit = Y\n"
    "SetMessageExit = Y\nSetSendExit = Y\nSetReceiveExit = Y\n";
const Files kChannelFiles = {
    {"qm1.receiver.ini",
     "[default]\nScyExit = def/scy(S)\nScyData = dsd\nMsgExit = def/msg(M)\n"
     "[OK.ONE]\nPartner = QM2\nConName = 10.7.7.7(1415)\nMCAUser = app1\n"
     "ScyExit = ok/scy(S)\nScyData = osd\nMsgData = omd\nSendExit = ok/snd(S)\n"
     "SendData = ond\nRcvExit = ok/rcv(R)\nRcvData = ord\n"
     "[BAD.ONE]\nPartner = QM2\nMCAUser = bad\n"},
    {"talvek.receiver.ini",
     "[default]\nScyExit = fallback/scy(S)\n[OK.ONE]\nMCAUser = fallbk\nConName = 1.1.1.1\n"}};
constexpr char kOverrideChannels[] =
    "RCVR OK.ONE 10.1.2.3(1414) mqm QM2\n"    // admitted, every override from the file
    "RCVR BAD.ONE 10.1.2.3(1414) mqm QM2\n";  // naming standard: refused, file unread
const std::string kProposed =
    "propusr|prop/scy(S)|psd|prop/msg(M)|pmd|prop/snd(S)|pnd|prop/rcv(R)|prd";

const Scenario kScenarios[] = {
    {"level N", "LogMode = N\n", kChannels, {0, 0, -1, -1, -1, 0, 0}},
    {"level V", "LogMode = V\n", kChannels, {0, 0, -1, -1, -1, 0, 0}},
    {"no configuration", nullptr, kChannels, {0, -1, -1, -1, -1, -1, 0}},
    {"rotation due", kRotation, kChannels, {0, 0, -1, -1, -1, 0, 0}, {},
     WithMarker("{other}\n")},
    {"rotation same day", kRotation, kChannels, {0, 0, -1, -1, -1, 0, 0}, {},
     WithMarker("{today}\n")},
    {"overrides", kOverrides, kOverrideChannels, {0, 0, -1, 0}, kChannelFiles, {},
     {"10.7.7.7(1415)|app1|ok/scy(S)|osd|def/msg(M)|omd|ok/snd(S)|ond|ok/rcv(R)|ord",
      "10.1.2.3(1414)|" + kProposed}},
    // The partner does not match the channel's Partner: the definition stays as
    // proposed, and a file that could not be read must not turn that into overrides.
    {"overrides, other partner", kOverrides, "RCVR OK.ONE 10.1.2.3(1414) mqm QM3\n", {0, 0, 0},
     kChannelFiles, {}, {"10.1.2.3(1414)|" + kProposed}},
    // Policy keys: a block list inside the type's own list, which replaces the global
    // one. However a reading of talvek.ini fails, neither the block list nor the
    // per-type list may go: the blocked client and the one outside its type's list
    // stay refused.
    {"policy", "AllowSvrConn = Y\nAllowIP.SvrConn = 10.1.0.0/16\nBlockIP = 10.1.99.0/24\n",
     "SVRCONN OK.LAB 10.1.99.7 app QM2\n"    // blocked
     "SVRCONN OK.OUT 10.2.3.4 app QM2\n"     // outside AllowIP.SvrConn, inside AllowIP
     "SVRCONN OK.IN 10.1.2.3 app QM2\n",     // admitted
     {0, -1, -1, 0, 0}},
};

struct Row {
  const char* scenario;
  const char* call;
  const char* error;
  long run = 1;  // calls of that kind failing in a row from the n-th on
  // Called without MQXR_INIT and MQXR_TERM: every definition initialises for itself.
  bool noInit = false;
};

// More calls of a kind than any scenario makes: the fault persists to the end.
constexpr long kPersists = 100000;

// rename and remove are made by the exit only when it rotates.
const Row kRows[] = {
    {"policy", "open", "EACCES"},   {"policy", "read", "EIO"},
    {"policy", "malloc", "ENOMEM"}, {"policy", "stat", "EIO"},
    {"level N", "open", "EACCES"},  {"level N", "open", "EINTR"},
    {"level N", "read", "EIO"},     {"level N", "read", "EINTR"},
    {"level N", "write", "ENOSPC"}, {"level N", "write", "EIO"},
    {"level N", "write", "EINTR"},  {"level N", "write", "SHORT"},
    {"level N", "close", "EIO"},    {"level N", "stat", "EACCES"},
    {"level N", "malloc", "ENOMEM"},
    {"level V", "open", "ENOSPC"},  {"level V", "read", "EIO"},
    {"level V", "write", "EIO"},    {"level V", "write", "SHORT"},
    {"level V", "close", "EINTR"},  {"level V", "stat", "EIO"},
    {"level V", "malloc", "ENOMEM"},
    {"no configuration", "open", "EACCES"}, {"no configuration", "write", "ENOSPC"},
    {"no configuration", "stat", "EIO"},    {"no configuration", "malloc", "ENOMEM"},
    {"rotation due", "open", "EACCES"},     {"rotation due", "open", "EINTR"},
    {"rotation due", "read", "EIO"},        {"rotation due", "read", "EINTR"},
    {"rotation due", "write", "ENOSPC"},    {"rotation due", "write", "EIO"},
    {"rotation due", "write", "EINTR"},     {"rotation due", "write", "SHORT"},
    {"rotation due", "close", "EIO"},       {"rotation due", "rename", "EACCES"},
    {"rotation due", "rename", "EIO"},      {"rotation due", "remove", "EACCES"},
    {"rotation due", "remove", "EIO"},      {"rotation due", "stat", "EACCES"},
    {"rotation due", "stat", "EIO"},        {"rotation due", "malloc", "ENOMEM"},
    {"rotation same day", "open", "EACCES"}, {"rotation same day", "read", "EIO"},
    {"rotation same day", "read", "EINTR"},  {"rotation same day", "write", "ENOSPC"},
    {"rotation same day", "write", "SHORT"}, {"rotation same day", "close", "EIO"},
    {"rotation same day", "stat", "EIO"},    {"rotation same day", "malloc", "ENOMEM"},
    {"overrides", "open", "EACCES"},   {"overrides", "open", "EINTR"},
    {"overrides", "read", "EIO"},      {"overrides", "read", "EINTR"},
    {"overrides", "write", "ENOSPC"},  {"overrides", "write", "SHORT"},
    {"overrides", "close", "EIO"},     {"overrides", "stat", "EACCES"},
    {"overrides", "stat", "EIO"},      {"overrides", "malloc", "ENOMEM"},
    // A second fault right after the first, and one that persists: the load of the
    // per-channel file fails and so would every reading after it.
    {"overrides", "open", "EACCES", 2},          {"overrides", "open", "EACCES", kPersists},
    {"overrides", "read", "EIO", 2},             {"overrides", "read", "EIO", kPersists},
    {"overrides", "malloc", "ENOMEM", 2},        {"overrides", "malloc", "ENOMEM", kPersists},
    {"overrides, other partner", "open", "EACCES", 2},
    {"overrides, other partner", "open", "EACCES", kPersists},
    {"overrides, other partner", "read", "EIO", kPersists},
    {"overrides, other partner", "malloc", "ENOMEM", 2},
    // Without an initialisation call each definition allocates its block, reads
    // talvek.ini and releases the block before it returns.
    {"level N", "malloc", "ENOMEM", 1, true},     {"level N", "open", "EACCES", 1, true},
    {"rotation due", "rename", "EIO", 1, true},   {"overrides", "malloc", "ENOMEM", 1, true},
    {"overrides", "read", "EIO", kPersists, true},
};

using rotate_support::OtherDay;
using rotate_support::Today;

std::string Expand(const std::string& text, const std::string& home) {
  return testing_support::Expand(text, {{"today", Today()}, {"other", OtherDay()}, {"home", home}});
}

// A log line with what differs between runs masked: time, process and thread
// numbers, block addresses.
std::string Masked(const std::string& line) {
  static const std::regex pointer("0x[0-9a-fA-F]+|\\(nil\\)");
  static const std::regex area("ExitUserArea = [0-9A-F]*");
  std::string m = testing_support::MaskLogLine(line);
  m = std::regex_replace(m, pointer, "PTR");
  return std::regex_replace(m, area, "ExitUserArea = AREA");
}

std::vector<std::string> MaskedLines(const std::string& path) {
  std::vector<std::string> out;
  for (const auto& l : ReadLines(path)) out.push_back(Masked(l));
  return out;
}

// True when every line of part appears in whole, in the same order.
bool IsSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  std::size_t at = 0;
  for (const auto& line : part) {
    while (at < whole.size() && whole[at] != line) ++at;
    if (at == whole.size()) return false;
    ++at;
  }
  return true;
}

// The lines other than a rotation's error lines: a failed write of the day marker
// is reported, the rotation it would have led to is not made.
std::vector<std::string> WithoutRotationErrors(const std::vector<std::string>& lines) {
  static const std::regex rotation(
      ".*<E> (WriteMarkerFile|UpdateMarkerFile|RotateLogFiles|RenameMoveLogFiles)\\(\\).*");
  std::vector<std::string> out;
  for (const auto& l : lines) {
    if (!std::regex_match(l, rotation)) out.push_back(l);
  }
  return out;
}

// The log directory after a run of a scenario with a log state: the lines the run
// wrote, wherever rotation put them, and what is wrong with the backups and the
// marker (empty when nothing). A rotation may leave each original content (log,
// backups 1 to N) in place or one number up, never in two files, never lose one
// except the oldest, never change their order; only the log may have lines
// appended, and only a new log holds nothing original. The marker holds exactly
// today's day and a line feed, or what it held before, or is absent.
struct LogDirectory {
  std::vector<std::string> lines;
  std::string fault;
};

LogDirectory Survey(const std::string& log, const Scenario& s, const std::string& home) {
  LogDirectory out;
  std::vector<std::string> originals;  // by number, 0 = the log itself
  std::string marker;
  for (const auto& [name, content] : s.logState) {
    std::string n = name;
    if (n == "talvek.log.day") {
      marker = Expand(content, home);
    } else {
      std::size_t number = n == "talvek.log" ? 0 : std::stoul(n.substr(sizeof "talvek.log"));
      if (originals.size() <= number) originals.resize(number + 1);
      originals[number] = content;
    }
  }
  std::vector<int> at(originals.size(), -1);
  std::vector<std::string> appended, fresh;
  for (int i = 0; i <= 99; ++i) {
    const std::string path = i == 0 ? log : log + "." + std::to_string(i);
    const std::string content = testing_support::ReadFile(path);
    if (content.empty()) continue;
    std::size_t k = 0;
    while (k < originals.size() && content.compare(0, originals[k].size(), originals[k]) != 0) {
      ++k;
    }
    std::vector<std::string>* lines = &fresh;
    if (k < originals.size()) {
      if (at[k] >= 0) out.fault += "content " + std::to_string(k) + " twice; ";
      at[k] = i;
      lines = &appended;
    } else if (i != 0) {
      out.fault += "backup " + std::to_string(i) + " holds no original content; ";
    }
    if (k != 0 && content.size() > (k < originals.size() ? originals[k].size() : 0) &&
        k < originals.size()) {
      out.fault += "backup content " + std::to_string(k) + " grew; ";
    }
    std::istringstream rest(content.substr(k < originals.size() ? originals[k].size() : 0));
    for (std::string line; std::getline(rest, line);) lines->push_back(Masked(line));
  }
  for (std::size_t k = 0; k < originals.size(); ++k) {
    if (at[k] < 0 && k + 1 < originals.size()) {
      out.fault += "content " + std::to_string(k) + " lost; ";
    }
    for (std::size_t j = 0; j < k; ++j) {
      if (at[j] >= 0 && at[k] >= 0 && at[j] >= at[k]) {
        out.fault += "contents " + std::to_string(j) + " and " + std::to_string(k) +
                     " out of order; ";
      }
    }
  }
  const std::string day = testing_support::ReadFile(log + ".day");
  if (!day.empty() && day != Today() + "\n" && day != marker) {
    out.fault += "marker holds '" + day + "'; ";
  }
  out.lines = appended;
  out.lines.insert(out.lines.end(), fresh.begin(), fresh.end());
  return out;
}

struct Report {
  std::vector<long> answers;
  std::vector<std::string> definitions;  // override fields after each definition call
  std::vector<std::string> proposed;     // the same fields as proposed
  std::map<std::string, long> values;  // fds_before, ..., count.<call>
  std::string stdoutText;
};

class FaultTest : public ::testing::Test {
 protected:
  // Prepares the scenario's directory, its files and channel list, and the state of
  // the log directory in "stash/".
  void Prepare(const Scenario& s) {
    home_ = std::make_unique<TempDir>();
    channels_ = home_->Write("channels.txt", s.channels);
    for (const auto& [name, content] : s.files) home_->Write(name, Expand(content, home_->path()));
    stash_.clear();
    if (!s.logState.empty()) {
      stash_ = home_->path() + "stash";
      ASSERT_EQ(mkdir(stash_.c_str(), 0700), 0);
      for (const auto& [name, content] : s.logState) {
        home_->Write(std::string("stash/") + name, Expand(content, home_->path()));
      }
    }
    if (s.config != nullptr) {
      log_ = home_->path() + "talvek.log";
      home_->Write("talvek.ini", "LogFile = " + log_ + "\n" + s.config + kRules);
    } else {
      log_ = std::string(TALVEK_TEST_HOME) + "talvek.log";
    }
  }

  // Runs the driver under the seam; call empty: count only.
  // run: how many calls in a row fail from the nth on; moreEnv: further settings.
  Report RunDriver(const std::string& call, long nth, const std::string& error, long run = 1,
                   const std::vector<std::string>& moreEnv = {}) {
    const std::string report = home_->path() + "report.txt";
    const std::string out = home_->path() + "stdout.txt";
    testing_support::RemoveFile(report);
    std::vector<std::string> env = {"LD_PRELOAD=" FAULT_SEAM,
                                    std::string(kHomeVariable) + "=" + home_->path()};
    env.insert(env.end(), moreEnv.begin(), moreEnv.end());
    if (!call.empty()) {
      env.push_back("TALVEK_FI_CALL=" + call);
      env.push_back("TALVEK_FI_NTH=" + std::to_string(nth));
      env.push_back("TALVEK_FI_ERRNO=" + error);
      env.push_back("TALVEK_FI_RUN=" + std::to_string(run));
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {FAULT_DRIVER, "--module", TALVEK_TEST_MODULE, "--channels",
                                     channels_, "--report", report, "--log", log_};
    if (noInit_) args.push_back("--no-init");
    if (!stash_.empty()) {
      args.push_back("--restore");
      args.push_back(stash_);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    int rc = posix_spawn(&pid, FAULT_DRIVER, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Report r;
    EXPECT_EQ(rc, 0);
    if (rc != 0) return r;
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << call << " #" << nth << " " << error << ": driver ended with status " << status;

    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) {
      std::istringstream f(line);
      std::string key;
      f >> key;
      if (key == "responses") {
        for (long v; f >> v;) r.answers.push_back(v);
      } else if (key == "definition" || key == "proposed") {
        std::size_t index = 0;
        std::string fields;
        f >> index;
        f.get();
        std::getline(f, fields);
        auto& list = key == "definition" ? r.definitions : r.proposed;
        if (list.size() < index) list.resize(index);
        if (index > 0) list[index - 1] = fields;
      } else {
        f >> r.values[key];
      }
    }
    r.stdoutText = testing_support::ReadFile(out);
    return r;
  }

  // The lines the last run wrote.
  std::vector<std::string> RunLines(const Scenario& s) const {
    if (s.logState.empty()) return MaskedLines(log_);
    return Survey(log_, s, home_->path()).lines;
  }

  std::unique_ptr<TempDir> home_;
  std::string channels_;
  std::string log_;
  std::string stash_;  // empty: the scenario does not start from a log state
  bool noInit_ = false;  // the driver calls without MQXR_INIT and MQXR_TERM
};

const Scenario& FindScenario(const std::string& name) {
  for (const Scenario& s : kScenarios) {
    if (name == s.name) return s;
  }
  ADD_FAILURE() << "no scenario " << name;
  return kScenarios[0];
}

TEST_F(FaultTest, CleanRunsAnswerAsConfiguredAndLeakNothing) {
  for (const Scenario& s : kScenarios) {
    for (const bool noInit : {false, true}) {
      SCOPED_TRACE(std::string(s.name) + (noInit ? ", without MQXR_INIT" : ""));
      noInit_ = noInit;
      Prepare(s);
      Report r = RunDriver("", 0, "");
      EXPECT_EQ(r.answers, s.answers);
      if (!s.definitions.empty()) {
        EXPECT_EQ(r.definitions, s.definitions);
      } else {
        EXPECT_EQ(r.definitions, r.proposed);
      }
      EXPECT_EQ(r.values["fds_after"], r.values["fds_before"]);
      EXPECT_EQ(r.values["live_allocations"], 0);
      EXPECT_GT(r.values["count.open"], 0);
      EXPECT_GT(r.values["count.write"], 0);
      EXPECT_GT(r.values["count.malloc"], 0);
      EXPECT_FALSE(RunLines(s).empty());
      if (!s.logState.empty()) {
        const LogDirectory d = Survey(log_, s, home_->path());
        EXPECT_EQ(d.fault, "");
        EXPECT_EQ(testing_support::ReadFile(log_ + ".day"), Today() + "\n");
        // Due: every content one number up, the oldest gone; same day: all in place.
        const bool due = std::string(s.name) == "rotation due";
        EXPECT_EQ(testing_support::ReadFile(log_ + ".1"), due ? "original log\n" : "backup one\n");
        EXPECT_EQ(testing_support::ReadFile(log_ + ".3"), due ? "backup two\n" : "backup three\n");
      }
    }
  }
}

// An instance that read the clock before midnight, and got the marker's lock only
// after another instance had rotated the log at midnight, must not rotate a second
// time (dropping the oldest backup) and write the old day back. The seam's clock
// stands a day back until the instance holds a lock; the log directory is as the
// rotation at midnight left it.
TEST_F(FaultTest, InstanceDelayedAcrossMidnightDoesNotRotateAgain) {
  const Scenario s = {"rotated at midnight", kRotation, kChannels, {0, 0, -1, -1, -1, 0, 0},
                      {}, WithMarker("{today}\n")};
  Prepare(s);
  const Report r = RunDriver("", 0, "", 1, {"TALVEK_FI_CLOCK_SHIFT=-86400"});
  EXPECT_EQ(r.answers, s.answers);
  EXPECT_EQ(testing_support::ReadFile(log_ + ".day"), Today() + "\n");
  EXPECT_EQ(testing_support::ReadFile(log_).rfind("original log\n", 0), 0u);
  EXPECT_EQ(testing_support::ReadFile(log_ + ".1"), "backup one\n");
  EXPECT_EQ(testing_support::ReadFile(log_ + ".2"), "backup two\n");
  EXPECT_EQ(testing_support::ReadFile(log_ + ".3"), "backup three\n");
}

// One test per row, so that the run shows its progress and can be split into
// shards (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX).
class FaultRowTest : public FaultTest, public ::testing::WithParamInterface<Row> {};

TEST_P(FaultRowTest, EveryFailureOfTheCallKeepsTheRules) {
  static const std::regex layout(
      "YYYY/MM/DD hh:mm:ss\\.mmm (\\{PID(:TID)?\\} )?TALVEK (I: |W: |<E>) .*");
  long injected = 0;
  {
    const Row& row = GetParam();
    const Scenario& s = FindScenario(row.scenario);
    noInit_ = row.noInit;
    Prepare(s);
    const Report clean = RunDriver("", 0, "");
    ASSERT_EQ(clean.answers, s.answers) << s.name;
    const std::vector<std::string> cleanLog = RunLines(s);
    const std::vector<std::string> cleanDefinitions = clean.definitions;
    const long calls = clean.values.at(std::string("count.") + row.call);
    EXPECT_GT(calls, 0) << row.scenario << " makes no " << row.call << " call";
    const std::string call = row.call, error = row.error;
    // Logging and the day marker are all that write and close serve: their failures
    // may lose a line (or add a rotation's error line), never change an answer or a
    // definition; a retried interruption or a short write loses nothing.
    const bool logOnly = call == "write" || call == "close";
    const bool lossless = call == "write" && (error == "EINTR" || error == "SHORT");

    for (long nth = 1; nth <= calls; ++nth) {
      const std::string where = std::string(row.scenario) + ": " + call + " #" +
                                std::to_string(nth) + " " + error + " x" +
                                std::to_string(row.run) + (row.noInit ? " without MQXR_INIT" : "");
      SCOPED_TRACE(where);
      Report r = RunDriver(call, nth, error, row.run);
      ++injected;
      ASSERT_EQ(r.answers.size(), s.answers.size());
      EXPECT_EQ(r.values["fired"], 1);
      // INIT fails only when the block cannot be had; TERM always succeeds.
      EXPECT_TRUE(r.answers.front() == 0 || (call == "malloc" && r.answers.front() == -1));
      EXPECT_EQ(r.answers.back(), 0);
      for (std::size_t i = 1; i + 1 < s.answers.size(); ++i) {
        // A fault may turn an admission into a refusal, never the reverse.
        EXPECT_TRUE(r.answers[i] == s.answers[i] || r.answers[i] == -1)
            << "channel " << i << " answered " << r.answers[i];
      }
      // A definition gets all of its overrides or none: a failure to find or read
      // its per-channel file leaves it exactly as proposed.
      ASSERT_EQ(r.definitions.size(), cleanDefinitions.size());
      for (std::size_t i = 0; i < r.definitions.size(); ++i) {
        EXPECT_TRUE(r.definitions[i] == cleanDefinitions[i] ||
                    r.definitions[i] == r.proposed[i])
            << "channel " << i + 1 << " defined as " << r.definitions[i];
      }
      if (logOnly) {
        EXPECT_EQ(r.answers, s.answers);
        EXPECT_EQ(r.definitions, cleanDefinitions);
      }
      EXPECT_EQ(r.values["fds_after"], r.values["fds_before"]);
      EXPECT_EQ(r.values["live_allocations"], 0);

      const std::vector<std::string> log = RunLines(s);
      for (const auto& line : log) EXPECT_TRUE(std::regex_match(line, layout)) << line;
      if (!s.logState.empty()) {
        EXPECT_EQ(Survey(log_, s, home_->path()).fault, "");
      }
      if (lossless) {
        EXPECT_EQ(log, cleanLog);
      }
      if (logOnly) {
        EXPECT_TRUE(IsSubsequence(WithoutRotationErrors(log), cleanLog))
            << ::testing::PrintToString(log) << "\nnot within\n"
            << ::testing::PrintToString(cleanLog);
      }
      if (HasFailure()) return;  // one broken run explains itself; stop there
    }
  }
  std::printf("%s, %s: faults injected and survived: %ld\n", GetParam().scenario, GetParam().call,
              injected);
}

// "overrides_other_partner__open_EACCES_x2": the scenario, two underscores, the call,
// the error and the run ("_no_init" after it for a row called without MQXR_INIT), so
// that a filter can pick a scenario's rows.
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  std::string name;
  for (const char* p = info.param.scenario; *p != '\0'; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    else if (*p == ' ') name += '_';
  }
  name += std::string("__") + info.param.call + "_" + info.param.error + "_x" +
          std::to_string(info.param.run) + (info.param.noInit ? "_no_init" : "");
  return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultRowTest, ::testing::ValuesIn(kRows), RowName);

}  // namespace

// Fault injection: every open, stream read, write, close, stat and allocation that
// an exit instance makes (initialisation, automatic definitions, termination) is
// made to fail in turn, one per run of the driver, with each error of its row. In
// every run the exit must still answer by its rules, leak no descriptor and no
// allocation, and leave only intact lines in its log.
//
// A row is (scenario, call, error); the loop first counts the calls of a clean run
// and then fails the 1st, 2nd, ... of them. New scenarios (a configuration and a
// channel list) and rows are one line each.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support.hpp"

extern char** environ;

namespace {

using testing_support::ReadLines;
using testing_support::TempDir;

// A configuration (empty: no talvek.ini at all) and the channels to define, with
// the answers of a run without faults: INIT, one per channel, TERM.
struct Scenario {
  const char* name;
  const char* config;  // lines after "LogFile = <home>talvek.log"
  const char* channels;
  std::vector<long> answers;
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

const Scenario kScenarios[] = {
    {"level N", "LogMode = N\n", kChannels, {0, 0, -1, -1, -1, 0, 0}},
    {"level V", "LogMode = V\n", kChannels, {0, 0, -1, -1, -1, 0, 0}},
    {"no configuration", nullptr, kChannels, {0, -1, -1, -1, -1, -1, 0}},
};

struct Row {
  const char* scenario;
  const char* call;
  const char* error;
};

// Rotation and per-channel scenarios add their rows here (rename and remove are
// not made by the exit until it rotates).
const Row kRows[] = {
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
};

struct Report {
  std::vector<long> answers;
  std::map<std::string, long> values;  // fds_before, ..., count.<call>
  std::string stdoutText;
};

class FaultTest : public ::testing::Test {
 protected:
  // Prepares the scenario's directory and channel list.
  void Prepare(const Scenario& s) {
    home_ = std::make_unique<TempDir>();
    channels_ = home_->Write("channels.txt", s.channels);
    if (s.config != nullptr) {
      log_ = home_->path() + "talvek.log";
      home_->Write("talvek.ini", "LogFile = " + log_ + "\n" + s.config + kRules);
    } else {
      log_ = std::string(TALVEK_TEST_HOME) + "talvek.log";
    }
  }

  // Runs the driver under the seam; call empty: count only.
  Report RunDriver(const std::string& call, long nth, const std::string& error) {
    const std::string report = home_->path() + "report.txt";
    const std::string out = home_->path() + "stdout.txt";
    testing_support::RemoveFile(report);
    std::vector<std::string> env = {"LD_PRELOAD=" FAULT_SEAM,
                                    "TALVEK_HOME=" + home_->path()};
    if (!call.empty()) {
      env.push_back("TALVEK_FI_CALL=" + call);
      env.push_back("TALVEK_FI_NTH=" + std::to_string(nth));
      env.push_back("TALVEK_FI_ERRNO=" + error);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {FAULT_DRIVER, "--module", TALVEK_TEST_MODULE, "--channels",
                                     channels_, "--report", report, "--log", log_};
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
      } else {
        f >> r.values[key];
      }
    }
    r.stdoutText = testing_support::ReadFile(out);
    return r;
  }

  std::unique_ptr<TempDir> home_;
  std::string channels_;
  std::string log_;
};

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

const Scenario& FindScenario(const std::string& name) {
  for (const Scenario& s : kScenarios) {
    if (name == s.name) return s;
  }
  ADD_FAILURE() << "no scenario " << name;
  return kScenarios[0];
}

TEST_F(FaultTest, CleanRunsAnswerAsConfiguredAndLeakNothing) {
  for (const Scenario& s : kScenarios) {
    SCOPED_TRACE(s.name);
    Prepare(s);
    Report r = RunDriver("", 0, "");
    EXPECT_EQ(r.answers, s.answers);
    EXPECT_EQ(r.values["fds_after"], r.values["fds_before"]);
    EXPECT_EQ(r.values["live_allocations"], 0);
    EXPECT_GT(r.values["count.open"], 0);
    EXPECT_GT(r.values["count.write"], 0);
    EXPECT_GT(r.values["count.malloc"], 0);
    EXPECT_FALSE(MaskedLines(log_).empty());
  }
}

TEST_F(FaultTest, EveryFailureOfEveryCallKeepsTheRules) {
  static const std::regex layout(
      "YYYY/MM/DD hh:mm:ss\\.mmm (\\{PID(:TID)?\\} )?TALVEK (I: |W: |<E>) .*");
  long injected = 0;
  for (const Row& row : kRows) {
    const Scenario& s = FindScenario(row.scenario);
    Prepare(s);
    const Report clean = RunDriver("", 0, "");
    ASSERT_EQ(clean.answers, s.answers) << s.name;
    const std::vector<std::string> cleanLog = MaskedLines(log_);
    const long calls = clean.values.at(std::string("count.") + row.call);
    EXPECT_GT(calls, 0) << row.scenario << " makes no " << row.call << " call";
    const std::string call = row.call, error = row.error;
    // Logging is all that write and close serve: their failures may lose a line,
    // never change an answer; a retried interruption or a short write loses nothing.
    const bool logOnly = call == "write" || call == "close";
    const bool lossless = call == "write" && (error == "EINTR" || error == "SHORT");

    for (long nth = 1; nth <= calls; ++nth) {
      const std::string where = std::string(row.scenario) + ": " + call + " #" +
                                std::to_string(nth) + " " + error;
      SCOPED_TRACE(where);
      Report r = RunDriver(call, nth, error);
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
      if (logOnly) {
        EXPECT_EQ(r.answers, s.answers);
      }
      EXPECT_EQ(r.values["fds_after"], r.values["fds_before"]);
      EXPECT_EQ(r.values["live_allocations"], 0);

      const std::vector<std::string> log = MaskedLines(log_);
      for (const auto& line : log) EXPECT_TRUE(std::regex_match(line, layout)) << line;
      if (lossless) {
        EXPECT_EQ(log, cleanLog);
      }
      if (logOnly) {
        EXPECT_TRUE(IsSubsequence(log, cleanLog));
      }
      if (HasFailure()) return;  // one broken run explains itself; stop there
    }
  }
  std::printf("faults injected and survived: %ld\n", injected);
}

}  // namespace

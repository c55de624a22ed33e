// Soak: many processes, each with several threads, each thread its own exit
// instance, running initialise / automatic definition / terminate cycles on one
// shared log at level N (every other thread calls as a queue manager that sends
// only the automatic definition, which initialises and releases within the call). Every answer must be right, every expected line present
// once and intact, and no process may end with more descriptors or heap than it had
// after its first cycle.
//
// TALVEK_SOAK_PROCESSES, TALVEK_SOAK_THREADS and TALVEK_SOAK_CYCLES change the size
// (16, 4 and 1000 by default; `make soak` runs the full size in every build).
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/rotate_support.hpp"
#include "tests/sim_fixture.hpp"

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __lsan_do_recoverable_leak_check();
#endif

namespace {

using testing_support::LogMessage;
using testing_support::MaskLogLine;
using testing_support::OpenDescriptors;

int EnvOr(const char* name, int fallback) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return fallback;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  return (*end == '\0' && n > 0 && n <= 100000) ? static_cast<int>(n) : fallback;
}

// The channel of one cycle: even cycles pass the naming standard, odd ones fail it.
std::string ChannelName(int process, int thread, int cycle) {
  return std::string(cycle % 2 == 0 ? "OK" : "NO") + ".P" + std::to_string(process) + "T" +
         std::to_string(thread) + "C" + std::to_string(cycle);
}

std::string ExpectedMessage(const std::string& channel) {
  const std::string identity = "QMgr='QM1' ChlName='" + channel +
                               "' ConName='10.20.30.40(1414)' RemoteUserID='mqm'";
  if (channel.rfind("OK.", 0) == 0) return "Allowing automatic channel creation: " + identity;
  return "Failed NamingStandard Regular Expression for " + identity + " Feedback=65540";
}

// Exit codes of a soak process, as bits.
constexpr int kWrongAnswer = 1;
constexpr int kDescriptorLeak = 2;
constexpr int kHeapGrowth = 4;
constexpr int kLeakCheck = 8;

// One soak process: threads x cycles, then its own checks. Returns its exit code.
int SoakProcess(const qmsim::Module& module, int process, int threads, int cycles) {
  std::atomic<int> wrong{0};
  auto cycle = [&](int t, int c) {
    qmsim::ExitInstance exit(module, kCallingPatterns[t % 2]);
    if (exit.Init() != MQXCC_OK) ++wrong;
    MQLONG expected = c % 2 == 0 ? MQXCC_OK : MQXCC_SUPPRESS_FUNCTION;
    if (exit.Define(MakeChannel(MQCHT_RECEIVER, ChannelName(process, t, c))) != expected) ++wrong;
    if (exit.Term() != MQXCC_OK) ++wrong;
  };
  // The first cycle of each thread runs before the baseline: it fills the C
  // library's one-time caches (time zone, user database).
  for (int t = 0; t < threads; ++t) cycle(t, 0);
  const int fds = OpenDescriptors();
  const std::size_t heap = mallinfo2().uordblks;

  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (int c = 1; c < cycles; ++c) cycle(t, c);
    });
  }
  for (auto& th : pool) th.join();

  int rc = wrong.load() != 0 ? kWrongAnswer : 0;
  if (OpenDescriptors() != fds) rc |= kDescriptorLeak;
#if defined(__SANITIZE_ADDRESS__)
  if (__lsan_do_recoverable_leak_check() != 0) rc |= kLeakCheck;
#elif !defined(__SANITIZE_THREAD__)
  // A block or a configuration buffer kept per cycle would grow the heap by
  // megabytes; the threads' own bookkeeping stays well below this.
  if (mallinfo2().uordblks > heap + (256u << 10)) rc |= kHeapGrowth;
#endif
  (void)heap;
  return rc;
}

class SoakTest : public SimTest {};

TEST_F(SoakTest, ManyInstancesInManyProcessesShareOneLog) {
  const int processes = EnvOr("TALVEK_SOAK_PROCESSES", 16);
  const int threads = EnvOr("TALVEK_SOAK_THREADS", 4);
  const int cycles = EnvOr("TALVEK_SOAK_CYCLES", 1000);
  WriteConfig("LogMode = N\nAllowRcvr = Y\nUseNamingStandard = Y\nNamingStandard = OK.*\n");
  // Daily rotation is on (the default) and the log is a day old: the first
  // initialisation rotates it while every other instance waits on the marker, and
  // all of the soak's lines go into the new log.
  const std::string yesterday = "a line of another day\n";
  home_->Write("talvek.log", yesterday);
  home_->Write("talvek.log.day", rotate_support::OtherDay() + "\n");

  std::vector<pid_t> children;
  for (int p = 0; p < processes; ++p) {
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(SoakProcess(module(), p, threads, cycles));
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    const int rc = WEXITSTATUS(status);
    EXPECT_EQ(rc & kWrongAnswer, 0) << "a wrong answer";
    EXPECT_EQ(rc & kDescriptorLeak, 0) << "descriptors left open";
    EXPECT_EQ(rc & kHeapGrowth, 0) << "heap grew";
    EXPECT_EQ(rc & kLeakCheck, 0) << "leaks found";
  }

  EXPECT_EQ(testing_support::ReadFile(HomeLog() + ".1"), yesterday) << "rotated once, first";
  EXPECT_EQ(testing_support::ReadFile(HomeLog() + ".2"), "");
  EXPECT_EQ(testing_support::ReadFile(HomeLog() + ".day"), rotate_support::Today() + "\n");

  // Every line intact and expected, every expected line there once.
  std::map<std::string, int> seen;
  std::size_t lines = 0, broken = 0;
  const std::string prefix = "YYYY/MM/DD hh:mm:ss.mmm TALVEK ";
  for (const std::string& line : testing_support::ReadLines(HomeLog())) {
    ++lines;
    if (MaskLogLine(line).rfind(prefix, 0) != 0) {
      if (++broken <= 5) ADD_FAILURE() << "broken line: " << line;
      continue;
    }
    ++seen[LogMessage(line)];
  }
  EXPECT_EQ(broken, 0u);
  std::size_t missing = 0, repeated = 0;
  for (int p = 0; p < processes; ++p) {
    for (int t = 0; t < threads; ++t) {
      for (int c = 0; c < cycles; ++c) {
        auto it = seen.find(ExpectedMessage(ChannelName(p, t, c)));
        if (it == seen.end()) {
          if (++missing <= 5) ADD_FAILURE() << "missing: " << ChannelName(p, t, c);
          continue;
        }
        if (it->second != 1) ++repeated;
        seen.erase(it);
      }
    }
  }
  EXPECT_EQ(missing, 0u);
  EXPECT_EQ(repeated, 0u);
  for (const auto& [message, count] : seen) ADD_FAILURE() << "unexpected: " << message;
  EXPECT_EQ(lines, static_cast<std::size_t>(processes) * threads * cycles);
  std::printf("soak: %d processes x %d threads x %d cycles, %zu log lines checked\n", processes,
              threads, cycles, lines);
}

}  // namespace

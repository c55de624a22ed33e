// The version listing tool end to end: the built program is run in directories the
// tests fill with fixture modules and programs and the real talvek module, and its
// whole standard output is compared with the expected listing.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "exit/version.hpp"
#include "tests/support.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;

// The module rows and program rows, in the order the tool handles them.
const std::vector<std::string> kModuleRows = {
    "alder",         "alder_r",       "talvek", "birch",     "cedar",          "cedar_r",
    "rowan",         "fennel",        "ginkgo", "hazel",     "hazelldap64.so", "hazelldapssl64.so",
    "hazelcdc64.so", "hazelpam64.so", "fennel", "hazelclnt", "juniper",        "larch",
    "maple",         "maple_r",       "nutmeg", "olive"};
const std::vector<std::string> kProgramRows = {
    "hazelvfy",    "hazelqas", "ldapprobe", "ldapsslprobe", "seal_clnt", "seal_pwd",
    "seal_server", "hazelas",  "seal_pp",   "spruce",       "willow"};

// Stands for the version line in expected listings; its build date is checked by
// pattern.
const char kVersionLine[] = "<version line>";

struct ToolRun {
  int status = -1;
  std::vector<std::string> lines;  // standard output, split at line feeds
  bool endsWithNewline = false;
  std::string err;  // standard error
};

enum class Cwd { kAsGiven, kDeleted };

// Runs tool with args in dir (removed once the tool stands in it, for kDeleted),
// its standard output and error going to files of a directory of their own.
ToolRun RunTool(const std::string& tool, const std::string& dir,
                const std::vector<std::string>& args, Cwd cwd = Cwd::kAsGiven) {
  TempDir capture;
  const std::string outPath = capture.path() + "out";
  const std::string errPath = capture.path() + "err";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(tool.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(120);
    if (chdir(dir.c_str()) != 0) _exit(121);
    if (cwd == Cwd::kDeleted && rmdir(dir.c_str()) != 0) _exit(122);
    execv(tool.c_str(), argv.data());
    _exit(123);
  }
  ToolRun run;
  if (pid < 0) return run;
  while (waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
  }
  const std::string out = ReadFile(outPath);
  run.endsWithNewline = !out.empty() && out.back() == '\n';
  std::string line;
  for (char c : out) {
    if (c == '\n') {
      run.lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) run.lines.push_back(line);
  run.err = ReadFile(errPath);
  return run;
}

// Checks the common frame of every run (status 0, nothing on standard error, a
// version line with the compiler's date form) and compares the whole output.
void ExpectListing(const ToolRun& run, const std::vector<std::string>& expected) {
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  EXPECT_EQ(run.err, "");
  ASSERT_FALSE(run.lines.empty());
  EXPECT_TRUE(run.endsWithNewline);
  static const std::regex version(
      R"(^lsexits version 1\.1\.0\.0 \(Linux64\) \{[A-Z][a-z]{2} [ 123]\d \d{4}\}$)");
  EXPECT_TRUE(std::regex_match(run.lines[0], version)) << run.lines[0];
  std::vector<std::string> got = run.lines;
  got[0] = kVersionLine;
  EXPECT_EQ(got, expected);
}

void Copy(const std::string& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

std::string Fixture(const std::string& name) { return std::string(LSEXITS_FIXTURE_DIR) + name; }

// What the loader says about path, exactly as the tool sees it.
std::string DlopenError(const std::string& path) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (h != nullptr) {
    dlclose(h);
    return "<loaded>";
  }
  return dlerror();
}

std::string DlsymError(const std::string& path) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (h == nullptr) return "<not loaded>";
  dlerror();
  dlsym(h, "ZetGetVersion");
  const char* e = dlerror();
  std::string text = e != nullptr ? e : "<found>";
  dlclose(h);
  return text;
}

TEST(LsexitsTest, EmptyDirectoryListsOnlyTheHeadingAndWithDebugEveryMissingModule) {
  TempDir dir;
  ExpectListing(RunTool(LSEXITS_TOOL, dir.path(), {}), {kVersionLine, "\tVersion:\tName:"});

  std::vector<std::string> debug = {kVersionLine, "Current directory: '" + dir.path() + "'",
                                    "\tVersion:\tName:"};
  for (const auto& m : kModuleRows) debug.push_back(dir.path() + m + " does not exist.");
  ExpectListing(RunTool(LSEXITS_TOOL, dir.path(), {"-d"}), debug);
  EXPECT_FALSE(fs::exists(dir.path() + "lsexits.log")) << "the tool logs nothing at its level";
}

TEST(LsexitsTest, OnlyExactlyOneDebugArgumentSwitchesDebugOn) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    bool debug;
  };
  const Case cases[] = {
      {{}, false},           {{"-d"}, true},       {{"--debug"}, true},       {{"-dx"}, false},
      {{"-D"}, false},       {{"--Debug"}, false}, {{"--debu"}, false},       {{""}, false},
      {{"-d", "-d"}, false}, {{"-d", "x"}, false}, {{"x", "--debug"}, false},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += "[" + a + "]";
    SCOPED_TRACE(label);
    ToolRun run = RunTool(LSEXITS_TOOL, dir.path(), c.args);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0);
    EXPECT_EQ(run.lines.size(), c.debug ? 3 + kModuleRows.size() : 2u);
  }
}

// A full exit directory whose name holds a blank, a quote and semicolons that a
// command shell would take as a second command.
class LsexitsFullDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    d_ = root_.path() + "mods 'x';touch INJECTED;/";
    fs::create_directory(d_);
    Copy(Fixture("lsx_mod_v9"), d_ + "alder");
    Copy(Fixture("lsx_mod_unterminated"), d_ + "alder_r");  // right after a longer text
    Copy(TALVEK_SHIPPED_MODULE, d_ + "talvek");
    Copy(Fixture("lsx_mod_nosymbol"), d_ + "birch");
    root_.Write("mods 'x';touch INJECTED;/cedar", "this is not a loadable module\n");
    fs::create_directory(d_ + "cedar_r");  // not a regular file
    Copy(Fixture("lsx_mod_v8"), d_ + "rowan");
    Copy(Fixture("lsx_mod_v7"), d_ + "fennel");  // rows 7 and 14
    Copy(Fixture("lsx_mod_nulladdr"), d_ + "ginkgo");
    Copy(Fixture("lsx_mod_v7"), d_ + "hazel");  // the gate
    Copy(Fixture("lsx_prog_fail"), d_ + "hazelvfy");
    Copy(Fixture("lsx_prog_ok"), d_ + "hazelqas");
    fs::create_directory(d_ + "seal_pp");
    Copy(Fixture("lsx_prog_ok"), d_ + "spruce");
    root_.Write("mods 'x';touch INJECTED;/willow", "#!/bin/sh\necho not executable\n");
    chmod((d_ + "willow").c_str(), 0644);
  }

  // The line a fixture program writes about itself when started as it should be.
  std::string ProgramSays(const std::string& name) const {
    return d_ + name + " version 4.5.6.7 argc=2 argv1=[--version]";
  }

  TempDir root_;
  std::string d_;
};

TEST_F(LsexitsFullDirectory, ListsModulesAndProgramsByFullPath) {
  const std::string& d = d_;
  const std::vector<std::string> expected = {
      kVersionLine,
      "\tVersion:\tName:",
      "\t10.0.0.10\t" + d + "alder",
      "\t2.0\t\t" + d + "alder_r",
      "\t" EYECATCHER_Version "\t\t" + d + "talvek",
      "\t1.2.3.45\t" + d + "rowan",
      "\t2.3.4.5\t\t" + d + "fennel",
      "\t2.3.4.5\t\t" + d + "hazel",
      "\t2.3.4.5\t\t" + d + "fennel",
      ProgramSays("hazelvfy"),  // status 1: no line
      ProgramSays("hazelqas"),
      "\t\t" + d + "hazelqas",
      ProgramSays("spruce"),
      "\t\t" + d + "spruce",
  };
  ExpectListing(RunTool(LSEXITS_TOOL, d, {}), expected);
  EXPECT_FALSE(fs::exists(d + "INJECTED"));
  EXPECT_FALSE(fs::exists(d + "lsexits.log"));
}

TEST_F(LsexitsFullDirectory, WithDebugGivesTheReasonForEverySkippedRow) {
  const std::string& d = d_;
  std::vector<std::string> expected = {
      kVersionLine,
      "Current directory: '" + d + "'",
      "\tVersion:\tName:",
      "\t10.0.0.10\t" + d + "alder",
      "\t2.0\t\t" + d + "alder_r",
      "\t" EYECATCHER_Version "\t\t" + d + "talvek",
      "ERROR: dlsym could not find ZetGetVersion: " + DlsymError(d + "birch") + " in " + d +
          "birch",
      "ERROR: Could not dlopen " + d +
          "cedar with RTLD_NOW|RTLD_GLOBAL: " + DlopenError(d + "cedar"),
      d + "cedar_r does not exist.",
      "\t1.2.3.45\t" + d + "rowan",
      "\t2.3.4.5\t\t" + d + "fennel",
      "ERROR: dlsym could not find ZetGetVersion: symbol has no address in " + d + "ginkgo",
      "\t2.3.4.5\t\t" + d + "hazel",
      d + "hazelldap64.so does not exist.",
      d + "hazelldapssl64.so does not exist.",
      d + "hazelcdc64.so does not exist.",
      d + "hazelpam64.so does not exist.",
      "\t2.3.4.5\t\t" + d + "fennel",
      d + "hazelclnt does not exist.",
      d + "juniper does not exist.",
      d + "larch does not exist.",
      d + "maple does not exist.",
      d + "maple_r does not exist.",
      d + "nutmeg does not exist.",
      d + "olive does not exist.",
      "Now checking HAZEL executables.",
      ProgramSays("hazelvfy"),
      "Failed [256] execution of " + d + "hazelvfy --version",
      ProgramSays("hazelqas"),
      "\t\t" + d + "hazelqas",
      d + "ldapprobe does not exist.",
      d + "ldapsslprobe does not exist.",
      d + "seal_clnt does not exist.",
      d + "seal_pwd does not exist.",
      d + "seal_server does not exist.",
      d + "hazelas does not exist.",
      d + "seal_pp does not exist.",
      ProgramSays("spruce"),
      "\t\t" + d + "spruce",
      "Failed [32512] execution of " + d + "willow --version",  // could not be started
  };
  ASSERT_NE(DlsymError(d + "birch").find("ZetGetVersion"), std::string::npos);
  ASSERT_NE(DlopenError(d + "cedar"), "<loaded>");
  ExpectListing(RunTool(LSEXITS_TOOL, d, {"--debug"}), expected);
  EXPECT_FALSE(fs::exists(d + "INJECTED"));
  EXPECT_FALSE(fs::exists(d + "lsexits.log"));
}

// The gate module decides whether the programs are checked at all.
TEST(LsexitsTest, ProgramsAreCheckedOnlyWhenTheGateModuleAnswers) {
  enum class Gate { kMissing, kDirectory, kNotLoadable, kNoSymbol, kNoAddress };
  const Gate cases[] = {Gate::kMissing, Gate::kDirectory, Gate::kNotLoadable, Gate::kNoSymbol,
                        Gate::kNoAddress};
  for (Gate c : cases) {
    SCOPED_TRACE(static_cast<int>(c));
    TempDir dir;
    const std::string gate = dir.path() + "hazel";
    std::string reason = gate + " does not exist.";
    switch (c) {
      case Gate::kMissing:
        break;
      case Gate::kDirectory:
        fs::create_directory(gate);
        break;
      case Gate::kNotLoadable:
        dir.Write("hazel", "MZ\n");
        reason =
            "ERROR: Could not dlopen " + gate + " with RTLD_NOW|RTLD_GLOBAL: " + DlopenError(gate);
        break;
      case Gate::kNoSymbol:
        Copy(Fixture("lsx_mod_nosymbol"), gate);
        reason = "ERROR: dlsym could not find ZetGetVersion: " + DlsymError(gate) + " in " + gate;
        break;
      case Gate::kNoAddress:
        Copy(Fixture("lsx_mod_nulladdr"), gate);
        reason = "ERROR: dlsym could not find ZetGetVersion: symbol has no address in " + gate;
        break;
    }
    Copy(Fixture("lsx_prog_ok"), dir.path() + "hazelvfy");

    ExpectListing(RunTool(LSEXITS_TOOL, dir.path(), {}), {kVersionLine, "\tVersion:\tName:"});

    // Only the gate row differs from an empty directory, and nothing follows the rows.
    std::vector<std::string> expected = {kVersionLine, "Current directory: '" + dir.path() + "'",
                                         "\tVersion:\tName:"};
    for (const auto& m : kModuleRows) {
      expected.push_back(m == "hazel" ? reason : dir.path() + m + " does not exist.");
    }
    ExpectListing(RunTool(LSEXITS_TOOL, dir.path(), {"-d"}), expected);
  }
}

TEST(LsexitsTest, GateModuleWithoutProgramsChecksEveryProgramRow) {
  TempDir dir;
  Copy(TALVEK_SHIPPED_MODULE, dir.path() + "hazel");
  ExpectListing(RunTool(LSEXITS_TOOL, dir.path(), {}),
                {kVersionLine, "\tVersion:\tName:",
                 "\t" EYECATCHER_Version "\t\t" + dir.path() + "hazel"});

  std::vector<std::string> expected = {kVersionLine, "Current directory: '" + dir.path() + "'",
                                       "\tVersion:\tName:"};
  for (const auto& m : kModuleRows) {
    expected.push_back(m == "hazel" ? "\t" EYECATCHER_Version "\t\t" + dir.path() + "hazel"
                                    : dir.path() + m + " does not exist.");
  }
  expected.push_back("Now checking HAZEL executables.");
  for (const auto& p : kProgramRows) expected.push_back(dir.path() + p + " does not exist.");
  ExpectListing(RunTool(LSEXITS_TOOL, dir.path(), {"-d"}), expected);
}

// A version text cannot start a line of the listing or reach the terminal raw:
// control bytes and backslashes are escaped (the separator still follows the
// length of the text the module returned).
TEST(LsexitsTest, ControlBytesOfAVersionTextAreEscaped) {
  TempDir dir;
  Copy(Fixture("lsx_mod_control"), dir.path() + "alder");
  ExpectListing(RunTool(LSEXITS_TOOL, dir.path(), {}),
                {kVersionLine, "\tVersion:\tName:",
                 "\t1.0\\x0A\\x1B[31m\\\\\\x7F\t" + dir.path() + "alder"});
}

// A program sees only descriptors 0 to 2, even after a module loaded by the tool
// left one open without close-on-exec.
TEST(LsexitsTest, ProgramsGetOnlyTheStandardDescriptors) {
  TempDir dir;
  Copy(Fixture("lsx_mod_leakfd"), dir.path() + "hazel");
  Copy(Fixture("lsx_prog_fds"), dir.path() + "hazelvfy");
  ToolRun run = RunTool(LSEXITS_TOOL, dir.path(), {});
  ASSERT_EQ(run.lines.size(), 6u) << ::testing::PrintToString(run.lines);
  EXPECT_EQ(run.lines[2], "\t3.0\t\t" + dir.path() + "hazel");
  EXPECT_EQ(run.lines[3], dir.path() + "hazelvfy version 4.5.6.7 argc=2 argv1=[--version]");
  EXPECT_TRUE(std::regex_match(run.lines[4], std::regex("descriptors:( [012])*"))) << run.lines[4];
  EXPECT_EQ(run.lines[5], "\t\t" + dir.path() + "hazelvfy");
}

// A program that has not answered within a few seconds is killed and not listed;
// the programs after it are still checked.
TEST(LsexitsTest, AProgramThatDoesNotAnswerIsStoppedAndNotListed) {
  TempDir dir;
  Copy(Fixture("lsx_mod_v7"), dir.path() + "hazel");
  Copy(Fixture("lsx_prog_slow"), dir.path() + "hazelvfy");  // sleeps 30 seconds
  Copy(Fixture("lsx_prog_ok"), dir.path() + "hazelqas");
  ToolRun run = RunTool(LSEXITS_TOOL, dir.path(), {"-d"});
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  const std::string slow = dir.path() + "hazelvfy --version";
  const auto has = [&](const std::string& line) {
    return std::find(run.lines.begin(), run.lines.end(), line) != run.lines.end();
  };
  EXPECT_TRUE(has("Stopped " + slow + " after 5 seconds")) << ::testing::PrintToString(run.lines);
  EXPECT_TRUE(has("Failed [9] execution of " + slow));
  EXPECT_FALSE(has("\t\t" + dir.path() + "hazelvfy"));
  EXPECT_TRUE(has("\t\t" + dir.path() + "hazelqas"));
}

// Whether process pid still runs (a zombie no longer does).
bool Running(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t paren = stat.rfind(')');
  if (paren == std::string::npos || paren + 2 >= stat.size()) return false;
  const char state = stat[paren + 2];
  return state != 'Z' && state != 'X';
}

// Whether pid stops running within a few seconds; kills it when it does not.
bool StopsRunning(pid_t pid) {
  for (int i = 0; i < 1000; ++i) {
    if (!Running(pid)) return true;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  return false;
}

// The processes whose parent is pid and whose program file is named program.
std::vector<pid_t> ChildrenRunning(pid_t pid, const std::string& program) {
  std::vector<pid_t> children;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadFile("/proc/" + name + "/stat");
    const std::size_t paren = stat.rfind(')');
    if (paren == std::string::npos) continue;
    if (std::atoi(stat.c_str() + paren + 4) == pid &&
        stat.find("(" + program + ")") != std::string::npos) {
      children.push_back(std::atoi(name.c_str()));
    }
  }
  return children;
}

// What a program leaves running ends with it, in its process group or in a session
// of its own (setsid), with what that one started: it would hold the listing's
// standard output open (a pipe to a pager would not end) and write into it later.
TEST(LsexitsTest, WhatAProgramLeavesRunningIsStoppedWithIt) {
  for (const char* fixture : {"lsx_prog_spawn", "lsx_prog_setsid"}) {
    SCOPED_TRACE(fixture);
    TempDir dir;
    Copy(Fixture("lsx_mod_v7"), dir.path() + "hazel");
    Copy(Fixture(fixture), dir.path() + "hazelvfy");
    ToolRun run = RunTool(LSEXITS_TOOL, dir.path(), {});
    ASSERT_GE(run.lines.size(), 6u) << ::testing::PrintToString(run.lines);
    EXPECT_EQ(run.lines.back(), "\t\t" + dir.path() + "hazelvfy") << "it answered, so it is listed";
    std::vector<pid_t> left;
    for (const std::string& line : run.lines) {
      std::smatch child;
      if (std::regex_match(line, child, std::regex("(grand)?child ([0-9]+)"))) {
        left.push_back(std::stoi(child[2]));
      }
      EXPECT_EQ(line.find("late line"), std::string::npos) << line;
    }
    EXPECT_EQ(left.size(), std::string(fixture) == "lsx_prog_setsid" ? 2u : 1u)
        << ::testing::PrintToString(run.lines);
    for (pid_t pid : left) EXPECT_TRUE(StopsRunning(pid)) << pid;
  }
}

// A signal ending the tool (a terminal's, kill's, a timer's) also ends the program
// it waits for, which runs in a process group of its own and so does not get the
// terminal's signal; the tool still ends by that signal.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGXCPU};

TEST(LsexitsTest, ASignalEndingTheToolStopsTheProgramItRuns) {
  for (int sig : kEndingSignals) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
    Copy(Fixture("lsx_mod_v7"), dir.path() + "hazel");
    Copy(Fixture("lsx_prog_slow"), dir.path() + "hazelvfy");  // sleeps 30 seconds
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      for (int s : kEndingSignals) signal(s, SIG_DFL);
      if (chdir(dir.path().c_str()) != 0) _exit(121);
      execl(LSEXITS_TOOL, LSEXITS_TOOL, static_cast<char*>(nullptr));
      _exit(123);
    }
    ASSERT_GT(pid, 0);
    std::vector<pid_t> program;
    for (int i = 0; i < 1000 && program.empty(); ++i) {
      program = ChildrenRunning(pid, "hazelvfy");
      if (program.empty()) usleep(10000);
    }
    ASSERT_EQ(program.size(), 1u);
    kill(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_TRUE(StopsRunning(program[0]));
  }
}

// When the system cannot tell the working directory, the tool lists the standard
// exit directory instead (this build's lies in the build tree).
TEST(LsexitsTest, UnknownWorkingDirectoryListsTheExitDirectory) {
  const std::string fallback = LSEXITS_FALLBACK_DIR;
  fs::remove_all(fallback);
  fs::create_directories(fallback);
  Copy(Fixture("lsx_mod_v9"), fallback + "talvek");

  TempDir root;
  // Deeper than the 511 characters the tool asks the system for.
  std::string deep = root.path();
  while (deep.size() <= 600) deep += std::string(60, 'd') + "/";
  fs::create_directories(deep);

  struct Case {
    const char* label;
    std::string dir;
    Cwd cwd;
  };
  const Case cases[] = {
      {"deleted", root.path() + "gone/", Cwd::kDeleted},
      {"too long", deep, Cwd::kAsGiven},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::create_directories(c.dir);
    ExpectListing(RunTool(LSEXITS_FALLBACK_TOOL, c.dir, {}, c.cwd),
                  {kVersionLine, "\tVersion:\tName:", "\t10.0.0.10\t" + fallback + "talvek"});
    fs::create_directories(c.dir);
    ToolRun run = RunTool(LSEXITS_FALLBACK_TOOL, c.dir, {"-d"}, c.cwd);
    ASSERT_GE(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[1], "Current directory: '" + fallback + "'");
  }
  fs::remove_all(fallback);
}

}  // namespace

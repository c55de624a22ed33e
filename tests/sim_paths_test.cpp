// The exit directory that TALVEK_HOME names, as the exit (through the simulator)
// and talvek-check resolve it: for every value both read the same configuration
// file, or both read none.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>

#include "tests/sim_fixture.hpp"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

// What a program answered: the configuration file it reads, or kNone.
constexpr char kNone[] = "(no configuration)";
constexpr char kTooLongText[] = "TALVEK_HOME is longer than 128 characters with its final '/'";

// Sets or unsets TALVEK_HOME for the scope and goes to dir.
class Environment {
 public:
  Environment(const char* home, const std::string& dir) {
    if (home == nullptr) {
      unsetenv(kHomeVariable);
    } else {
      setenv(kHomeVariable, home, 1);
    }
    saved_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~Environment() {
    EXPECT_EQ(fchdir(saved_), 0);
    close(saved_);
    unsetenv(kHomeVariable);
  }

 private:
  int saved_ = -1;
};

// The configuration file of the "IniFile = " line the exit logged, else kNone.
std::string ExitAnswer(const std::vector<std::string>& messages) {
  for (const std::string& m : messages) {
    if (m.rfind("IniFile = ", 0) == 0) return m.substr(10);
  }
  return kNone;
}

// Runs talvek-check with args in the current environment; its status, and its
// standard output and error in *out.
int RunTool(const std::vector<const char*>& args, std::string* out) {
  TempDir io;
  const std::string outPath = io.path() + "out";
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) _exit(127);
    dup2(fd, 1);
    dup2(fd, 2);
    std::vector<char*> argv = {const_cast<char*>(TALVEK_CHECK_PROGRAM)};
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    execv(TALVEK_CHECK_PROGRAM, argv.data());
    _exit(127);
  }
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  *out = ReadFile(outPath);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// talvek-check --lint --json in the current environment: the first file it checks,
// or kNone when it refuses TALVEK_HOME as the exit does. The dry run must then read
// the same directory: it refuses it too, or runs the exit over it.
std::string ToolAnswer() {
  std::string out;
  const int lint = RunTool({"--lint", "--json"}, &out);
  std::string dry;
  const int dryRun =
      RunTool({"--module", TALVEK_TEST_MODULE, "--channel", "TO.QM1", "--json"}, &dry);
  if (out.find(kTooLongText) != std::string::npos) {
    EXPECT_EQ(lint, 2) << out;
    EXPECT_EQ(dryRun, 2) << dry;
    EXPECT_THAT(dry, testing::HasSubstr(kTooLongText));
    return kNone;
  }
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("\"files\":\\[\"([^\"]*)\""))) return "?" + out;
  const std::string file = m[1];
  // The tool's built-in directory need not exist here; every other one holds a
  // configuration that allows nothing.
  if (file.rfind(TALVEK_EXIT_DIR, 0) != 0) {
    EXPECT_THAT(out, testing::Not(testing::HasSubstr("file-unreadable"))) << out;
    EXPECT_EQ(dryRun, 1) << dry;
  }
  return file;
}

class PathsTest : public SimTest {};

TEST_F(PathsTest, ExitAndToolReadTheSameConfigurationForEveryTalvekHome) {
  // Each directory's talvek.ini makes the exit name the file it read in its log.
  TempDir cwd;
  const std::string log = home_->path() + "exit.log";
  const std::string config = "LogMode = V\nLogFile = " + log + "\n";
  const std::string dir = home_->path();  // ends in '/'
  ASSERT_LT(dir.size(), 120u);
  // The longest directory the exit takes: 128 characters with its final '/'.
  const std::string longest = dir + std::string(127 - dir.size(), 'x') + "/";
  home_->Write("talvek.ini", config);
  ASSERT_EQ(mkdir(longest.c_str(), 0700), 0);
  home_->Write(longest.substr(dir.size()) + "talvek.ini", config);
  cwd.Write("talvek.ini", config);
  const std::string builtInIni = std::string(TALVEK_TEST_HOME) + "talvek.ini";
  {
    std::ofstream(builtInIni) << config;
  }

  const std::string noSlash = dir.substr(0, dir.size() - 1);
  const std::string blanks = noSlash + "  ";
  const std::string longestNoSlash = longest.substr(0, longest.size() - 1);
  const std::string tooLong = longestNoSlash + "y";
  struct Case {
    const char* what;
    const char* home;  // null: unset
    std::string exitReads;
    std::string toolReads;
  };
  const Case cases[] = {
      {"unset: the built-in directory", nullptr, builtInIni,
       std::string(TALVEK_EXIT_DIR) + "talvek.ini"},
      {"with its final '/'", dir.c_str(), dir + "talvek.ini", dir + "talvek.ini"},
      {"no final '/'", noSlash.c_str(), dir + "talvek.ini", dir + "talvek.ini"},
      {"trailing blanks dropped", blanks.c_str(), dir + "talvek.ini", dir + "talvek.ini"},
      {"empty: the working directory's file", "", "talvek.ini", "talvek.ini"},
      {"blanks: the working directory's file", "   ", "talvek.ini", "talvek.ini"},
      {"128 characters with its final '/'", longestNoSlash.c_str(), longest + "talvek.ini",
       longest + "talvek.ini"},
      {"129 characters with its final '/'", tooLong.c_str(), kNone, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::RemoveFile(log);
    testing_support::RemoveFile(DefaultLog());
    Environment env(c.home, cwd.path());
    qmsim::ExitInstance exit(module());
    exit.Init("QM1");
    exit.Term();
    std::vector<std::string> messages = Messages(log);
    const std::vector<std::string> fallback = Messages(DefaultLog());
    messages.insert(messages.end(), fallback.begin(), fallback.end());
    EXPECT_EQ(ExitAnswer(messages), c.exitReads);
    if (c.exitReads == kNone) {
      EXPECT_THAT(fallback, testing::Contains(testing::HasSubstr(kTooLongText)));
    }
    EXPECT_EQ(ToolAnswer(), c.toolReads);
  }
  testing_support::RemoveFile(builtInIni);
}

}  // namespace

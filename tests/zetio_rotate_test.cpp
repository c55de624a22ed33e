// Daily rotation of a log file with its day marker, and the whole-file copies. The
// marker is the seam for "another day": a test writes a day that is neither today
// nor tomorrow, so a run that crosses midnight still sees another day.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/fixed.hpp"
#include "common/zetio.hpp"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tests/rotate_support.hpp"
#include "tests/support.hpp"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using testing_support::ReadFile;
using testing_support::TempDir;

using Files = std::map<std::string, std::string>;

using rotate_support::CountIf;
using rotate_support::OtherDay;
using rotate_support::Today;

// Every file of dir whose name starts with prefix, with its content.
Files Snapshot(const std::string& dir, const std::string& prefix) {
  Files out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) out[name] = ReadFile(e.path().string());
  }
  return out;
}

// Runs fn in a child process, as user nobody when the tests run as root (so that
// file permissions hold), with its standard output collected; returns that output.
// The child's exit status must be 0.
std::string RunInChild(const std::function<void()>& fn) {
  int out[2];
  if (pipe(out) != 0) return "pipe failed";
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    dup2(out[1], STDOUT_FILENO);
    close(out[1]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    fn();
    std::fflush(stdout);
    _exit(0);
  }
  close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return text;
}

// Messages go to test.log in the test's directory; the log that rotates is x.log
// beside it, with its marker x.log.day.
class RotateTest : public testing_support::LogFileTest {
 protected:
  // Some cases run as another user, who must be able to enter the directory.
  RotateTest() : LogFileTest(LOG_LEVEL_VERBOSE, testing_support::OtherUsersTempBase()) {}

  std::string Path(const std::string& name) const { return dir_.path() + name; }
  std::string Rotated() const { return Path("x.log"); }
  std::string Marker() const { return Path("x.log.day"); }

  void Put(const Files& files) {
    for (const auto& [name, content] : files) dir_.Write(name, content);
  }
  Files State() const { return Snapshot(dir_.path(), "x.log"); }
  void Rotate(int backups) {
    parms_.BackupLogFileCount = backups;
    RotateLogFiles(Rotated().c_str(), &parms_);
  }
};

// ---- The day marker and the numbered backups ----------------------------------------

struct ScenarioCase {
  const char* name;
  int backups;
  Files before;  // besides the marker; "{other}" and "{today}" stand for days
  const char* marker;  // nullptr: no marker
  Files after;          // besides the marker, which then holds today's day
};

std::string Days(const std::string& s) {
  return testing_support::Expand(s, {{"other", OtherDay()}, {"today", Today()}});
}

TEST_F(RotateTest, Scenarios) {
  const ScenarioCase kCases[] = {
      {"backups shift up, the log becomes .1", 3,
       {{"x.log", "L"}, {"x.log.1", "A"}, {"x.log.2", "B"}}, "{other}\n",
       {{"x.log.1", "L"}, {"x.log.2", "A"}, {"x.log.3", "B"}}},
      {"the oldest is removed first", 3,
       {{"x.log", "L"}, {"x.log.1", "A"}, {"x.log.2", "B"}, {"x.log.3", "C"}}, "{other}\n",
       {{"x.log.1", "L"}, {"x.log.2", "A"}, {"x.log.3", "B"}}},
      {"gaps are carried up", 9, {{"x.log", "L"}, {"x.log.1", "A"}, {"x.log.3", "C"}},
       "{other}\n", {{"x.log.1", "L"}, {"x.log.2", "A"}, {"x.log.4", "C"}}},
      {"one backup replaces .1, leaves what lies beyond", 1,
       {{"x.log", "L"}, {"x.log.1", "A"}, {"x.log.2", "Z"}}, "{other}\n",
       {{"x.log.1", "L"}, {"x.log.2", "Z"}}},
      {"a count below one keeps one backup, never removes the log", 0,
       {{"x.log", "L"}, {"x.log.1", "A"}}, "{other}\n", {{"x.log.1", "L"}}},
      {"same day moves nothing", 3, {{"x.log", "L"}, {"x.log.1", "A"}}, "{today}\n",
       {{"x.log", "L"}, {"x.log.1", "A"}}},
      {"no marker: created, nothing moves", 3, {{"x.log", std::string(100000, 'L')}}, nullptr,
       {{"x.log", std::string(100000, 'L')}}},
      {"a marker of zero bytes starts the day like a missing one", 3, {{"x.log", "L"}}, "",
       {{"x.log", "L"}}},
      {"a marker of a line end alone holds an empty day: another day", 3, {{"x.log", "L"}},
       "\n", {{"x.log.1", "L"}}},
      {"a day of one digit is another day", 3, {{"x.log", "L"}}, "7\n", {{"x.log.1", "L"}}},
      {"a longer marker is cut back to three bytes", 3, {{"x.log", "L"}},
       "{other}\nrest of an old marker", {{"x.log.1", "L"}}},
      {"no current log: nothing moves", 3, {{"x.log.1", "A"}}, "{other}\n", {{"x.log.1", "A"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const auto& [name, content] : State()) testing_support::RemoveFile(Path(name));
    Put(c.before);
    if (c.marker != nullptr) dir_.Write("x.log.day", Days(c.marker));
    if (std::string(c.marker ? c.marker : "") == "7\n" && Today() == "07") continue;

    Rotate(c.backups);

    Files want = c.after;
    want["x.log.day"] = Today() + "\n";
    EXPECT_EQ(State(), want);
  }
}

TEST_F(RotateTest, VerboseLinesOfARotationAndOfASecondInitialisationTheSameDay) {
  Put({{"x.log", "L"}, {"x.log.day", OtherDay() + "\n"}});
  Rotate(2);
  Put({{"x.log", "M"}});
  Rotate(2);

  const std::string dir = dir_.path();
  auto messages = Messages();
  EXPECT_EQ(CountIf(messages, "RotateLogFiles(): logPath='" + dir + "' : logFilename='x.log'"), 2);
  EXPECT_THAT(messages, Contains("Successfully rotated the log file : '" + Rotated() + "'"));
  EXPECT_EQ(CountIf(messages, "Successfully rotated"), 1);
  EXPECT_EQ(messages.back(), "RotateLogFiles(): same day - skipping log rotation.");
  EXPECT_EQ(State(), (Files{{"x.log", "M"}, {"x.log.1", "L"}, {"x.log.day", Today() + "\n"}}));
}

TEST_F(RotateTest, PathsWithoutSlashOrRelative) {
  // The child works in the test's directory: "x.log" has no directory part and is
  // left alone; "a/x.log" splits into 'a/' and 'x.log'.
  std::filesystem::create_directory(Path("a"));
  dir_.Write("a/x.log", "L");
  dir_.Write("a/x.log.day", OtherDay() + "\n");
  dir_.Write("x.log", "K");
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir_.path().c_str()) != 0) _exit(2);
    RotateLogFiles("x.log", &parms_);
    RotateLogFiles("a/x.log", &parms_);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(State(), (Files{{"x.log", "K"}}));
  EXPECT_EQ(Snapshot(Path("a"), "x.log"),
            (Files{{"x.log.1", "L"}, {"x.log.day", Today() + "\n"}}));
  EXPECT_THAT(Messages(), Contains("RotateLogFiles(): logPath='a/' : logFilename='x.log'"));
}

void WriteAt(const std::string& path, const std::string& content) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr) << path;
  std::fputs(content.c_str(), f);
  std::fclose(f);
}

TEST_F(RotateTest, MarkerPathMustFit) {
  parms_.LogMode = LOG_LEVEL_QUIET;  // the refusal is an error line
  struct Case {
    std::size_t length;
    bool rotates;
  } const kCases[] = {{ROTATE_MAX_LOG_PATH, true}, {ROTATE_MAX_LOG_PATH + 1, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.length);
    std::string log = testing_support::PathOfLength(Path(std::to_string(c.length) + "/"), c.length);
    ASSERT_EQ(log.size(), c.length);
    std::string marker = log + ".day";
    WriteAt(log, "L");
    WriteAt(marker, OtherDay() + "\n");

    RotateLogFiles(log.c_str(), &parms_);

    EXPECT_EQ(FileExist((log + ".1").c_str(), &parms_) == MYFILE_OK, c.rotates);
    EXPECT_EQ(ReadFile(marker), (c.rotates ? Today() : OtherDay()) + "\n");
  }
  auto lines = Messages();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("RotateLogFiles(): {"));
  EXPECT_THAT(lines[0], HasSubstr("} : log file path longer than 508 characters, no room for "
                                  "its marker file - no rotation : '" + Path("509/")));
}

// ---- Files that cannot be written ----------------------------------------------------

TEST_F(RotateTest, MarkerThatCannotBeWrittenLeavesEveryFileInPlace) {
  const Files before = {{"x.log", "L"}, {"x.log.1", "A"}, {"x.log.day", OtherDay() + "\n"}};
  struct Case {
    const char* name;
    mode_t markerMode;
    bool noFileSize;  // the child may not write a single byte into any file
    std::string error;  // followed by the line that the log files are left in place
  } const kCases[] = {
      {"marker cannot be opened", 0444, false,
       "WriteMarkerFile(): {00123:07} : Cannot open file '" + Marker() + "' : Permission denied"},
      {"marker cannot be rewritten", 0666, true,
       "UpdateMarkerFile(): {00123:07} : Unable to write to file '" + Marker() +
           "' : File too large"},
  };
  const std::string leftInPlace = "RotateLogFiles(): {00123:07} : marker file '" + Marker() +
                                  "' does not hold today's day - log files left in place";
  chmod(dir_.path().c_str(), 0777);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Put(before);
    chmod(Marker().c_str(), c.markerMode);
    // Lines go to standard output (their log file cannot be opened), where the
    // file-size limit does not stop them.
    LogIniFileParms p = parms_;
    std::snprintf(p.LogFile, sizeof p.LogFile, "%s", Path("missing/test.log").c_str());
    p.LogMode = LOG_LEVEL_NORMAL;
    p.ProcessId = 123;
    p.ThreadId = static_cast<pthread_t>(7);
    std::string out = RunInChild([&] {
      if (c.noFileSize) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit none{0, 0};
        setrlimit(RLIMIT_FSIZE, &none);
      }
      for (int i = 0; i < 3; ++i) RotateLogFiles(Rotated().c_str(), &p);  // three initialisations
    });
    std::vector<std::string> messages;
    std::size_t start = 0;
    for (std::size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) {
      std::string line = out.substr(start, nl - start);
      if (line.rfind("Failed to open the log file.", 0) != 0) {
        messages.push_back(testing_support::LogMessage(line));
      }
    }
    std::vector<std::string> want;
    for (int i = 0; i < 3; ++i) {
      want.push_back(c.error);
      want.push_back(leftInPlace);
    }
    EXPECT_EQ(messages, want) << out;
    chmod(Marker().c_str(), 0666);
    EXPECT_EQ(State(), before);
  }
}

// A link planted where the marker belongs is never followed: the file it names is
// not cut to a day, a missing one is not created, and nothing moves.
TEST_F(RotateTest, MarkerThatIsASymbolicLinkIsRefused) {
  parms_.LogMode = LOG_LEVEL_QUIET;
  parms_.ProcessId = 123;
  parms_.ThreadId = static_cast<pthread_t>(7);
  const Files logs = {{"x.log", "L"}, {"x.log.1", "A"}};
  const std::string victim = Path("victim");
  for (bool targetExists : {true, false}) {
    SCOPED_TRACE(targetExists ? "a link to another file" : "a link to a missing file");
    for (const auto& [name, content] : State()) testing_support::RemoveFile(Path(name));
    testing_support::RemoveFile(victim);
    testing_support::RemoveFile(log_);
    Put(logs);
    if (targetExists) dir_.Write("victim", OtherDay() + "\nprecious\n");
    ASSERT_EQ(symlink(victim.c_str(), Marker().c_str()), 0);

    Rotate(3);

    EXPECT_EQ(ReadFile(victim), targetExists ? OtherDay() + "\nprecious\n" : "");
    EXPECT_EQ(access(victim.c_str(), F_OK) == 0, targetExists);
    struct stat st;
    ASSERT_EQ(lstat(Marker().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    Files after = State();
    after.erase("x.log.day");
    EXPECT_EQ(after, logs);
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "WriteMarkerFile(): {00123:07} : Cannot open file '" + Marker() +
                                  "' : Too many levels of symbolic links",
                              "RotateLogFiles(): {00123:07} : marker file '" + Marker() +
                                  "' does not hold today's day - log files left in place"}));
  }
}

// The marker operations called with a MyFile that holds only the marker's path (and,
// for a write, record length 2 and the day), no open stream: they open, lock and
// close the marker themselves.
TEST_F(RotateTest, MarkerOperationsGivenNoStreamOpenTheMarkerThemselves) {
  parms_.LogMode = LOG_LEVEL_QUIET;
  parms_.ProcessId = 123;
  parms_.ThreadId = static_cast<pthread_t>(7);
  const std::string kLoop = "' : Too many levels of symbolic links";
  struct WriteCase {
    const char* name;
    const char* before;  // nullptr: no marker; "@LINK": a link to a file "victim"
    const char* file;    // the marker's name in the test's directory
    const char* after;   // the marker's content afterwards
    std::string error;   // "" for none; {marker} the marker's path
  } const kWrites[] = {
      {"creates a missing marker", nullptr, "x.log.day", "17\n", ""},
      {"rewrites a longer marker to three bytes", "05\nrest of it", "x.log.day", "17\n", ""},
      {"refuses a link", "@LINK", "x.log.day", "victim\n", "Cannot open file '{marker}" + kLoop},
      {"reports a missing directory", nullptr, "nodir/x.log.day", "",
       "Cannot open file '{marker}' : No such file or directory"},
  };
  for (const auto& c : kWrites) {
    SCOPED_TRACE(c.name);
    testing_support::RemoveFile(log_);
    testing_support::RemoveFile(Marker());
    const std::string marker = Path(c.file);
    if (c.before != nullptr && std::string(c.before) == "@LINK") {
      dir_.Write("victim", "victim\n");
      ASSERT_EQ(symlink(Path("victim").c_str(), marker.c_str()), 0);
    } else if (c.before != nullptr) {
      dir_.Write(c.file, c.before);
    }
    MyFile file{};
    CopyText(file.filename, marker);
    file.iRecLen = MARKER_RECLEN;
    std::memcpy(file.data, "17", 2);

    EXPECT_EQ(WriteMarkerFile(&file, &parms_), c.error.empty() ? 0 : 8);

    EXPECT_EQ(file.fp, nullptr);
    EXPECT_EQ(ReadFile(marker), c.after);
    const std::string error = testing_support::Expand(c.error, {{"marker", marker}});
    EXPECT_EQ(Messages(), error.empty() ? std::vector<std::string>{}
                                        : std::vector<std::string>{"WriteMarkerFile(): "
                                                                   "{00123:07} : " + error});
  }

  struct UpdateCase {
    const char* name;
    std::string before;
    int result;
    std::string readDay;
  } const kUpdates[] = {
      {"another day", OtherDay() + "\n", MARKER_NEW_DAY, OtherDay()},
      {"today", Today() + "\n", MARKER_SAME_DAY, Today()},
      {"zero bytes", "", MARKER_STARTED, ""},
      {"a line end alone", "\n", MARKER_NEW_DAY, ""},
  };
  for (const auto& c : kUpdates) {
    SCOPED_TRACE(c.name);
    dir_.Write("x.log.day", c.before);
    char readDay[DAY_SIZE] = {'x', 'x', 'x'};
    EXPECT_EQ(UpdateMarkerFile(Marker().c_str(), Today().c_str(), readDay, &parms_), c.result);
    EXPECT_EQ(std::string(readDay), c.readDay);
    EXPECT_EQ(ReadFile(Marker()), Today() + "\n");
  }
}

// WriteMarkerFile without a stream of the caller's waits for the lock that a
// rotation holds on the marker, so it never writes between a rotation's read and its
// update.
TEST_F(RotateTest, MarkerWriteWithoutAStreamWaitsForTheRotationsLock) {
  dir_.Write("x.log.day", OtherDay() + "\n");
  int held = open(Marker().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  std::atomic<bool> written{false};
  std::thread writer([&] {
    MyFile file{};
    CopyText(file.filename, Marker());
    file.iRecLen = MARKER_RECLEN;
    std::memcpy(file.data, "17", 2);
    WriteMarkerFile(&file, &parms_);
    written = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFile(Marker()), OtherDay() + "\n");
  close(held);  // releases the lock
  writer.join();
  EXPECT_EQ(ReadFile(Marker()), "17\n");
}

TEST_F(RotateTest, UnwritableLogDirectoryUpdatesTheMarkerOnceAndKeepsTheFiles) {
  chmod(dir_.path().c_str(), 0777);
  Put({{"x.log", "L"}, {"x.log.1", "A"}, {"x.log.day", OtherDay() + "\n"}});
  chmod(Marker().c_str(), 0666);
  std::filesystem::create_directory(Path("msg"));
  chmod(Path("msg").c_str(), 0777);
  LogIniFileParms p = parms_;
  std::snprintf(p.LogFile, sizeof p.LogFile, "%s", Path("msg/test.log").c_str());
  p.LogMode = LOG_LEVEL_NORMAL;
  p.BackupLogFileCount = 3;
  p.ProcessId = 123;
  p.ThreadId = static_cast<pthread_t>(7);
  chmod(dir_.path().c_str(), 0555);
  RunInChild([&] {
    if (access(dir_.path().c_str(), W_OK) == 0) _exit(4);  // could write after all
    RotateLogFiles(Rotated().c_str(), &p);
    RotateLogFiles(Rotated().c_str(), &p);  // the same day: not tried again
  });
  chmod(dir_.path().c_str(), 0777);

  // Backup 1 could not move, so the log is not renamed onto it.
  const std::string pre = "RenameMoveLogFiles(): {00123:07} : ";
  EXPECT_EQ(testing_support::LogMessages(Path("msg/test.log")),
            (std::vector<std::string>{
                pre + "rename: old='" + Rotated() + ".1' : new='" + Rotated() +
                    ".2' : Permission denied",
                pre + "'" + Rotated() + "' left in place : '" + Rotated() + ".1' was not moved"}));
  EXPECT_EQ(State(), (Files{{"x.log", "L"}, {"x.log.1", "A"}, {"x.log.day", Today() + "\n"}}));
}

// ---- Instances that initialise together -----------------------------------------------

using rotate_support::TogetherCase;

class RotateTogetherTest : public RotateTest,
                           public ::testing::WithParamInterface<TogetherCase> {};

// Each worker writes a line, rotates and writes another, all released at once. The
// log rotates exactly once: every backup moves one place, nothing is lost, and
// every line is in the new log or in backup 1.
TEST_P(RotateTogetherTest, RotateExactlyOnceAndLoseNothing) {
  const TogetherCase& c = GetParam();
  std::string original;
  for (int i = 0; i < 200; ++i) original += "original line " + std::to_string(i) + "\n";
  Put({{"x.log", original}, {"x.log.1", "A"}, {"x.log.2", "B"}, {"x.log.3", "C"},
       {"x.log.day", OtherDay() + "\n"}});

  auto work = [&](int w) {
    LogIniFileParms p;
    SetDefaultLogIniFileParms(&p, LOG_LEVEL_VERBOSE, 16);
    std::snprintf(p.LogFile, sizeof p.LogFile, "%s", Rotated().c_str());
    p.BackupLogFileCount = 5;
    ZetLogIt("test", 1, LABEL_INFO, &p, "worker %d before\n", w);
    RotateLogFiles(p.LogFile, &p);
    ZetLogIt("test", 2, LABEL_INFO, &p, "worker %d after\n", w);
  };
  ASSERT_TRUE(rotate_support::RunTogether(c.threads, c.count, work));

  Files after = State();
  EXPECT_EQ(after["x.log.2"], "A");
  EXPECT_EQ(after["x.log.3"], "B");
  EXPECT_EQ(after["x.log.4"], "C");
  EXPECT_EQ(after.count("x.log.5"), 0u);
  EXPECT_EQ(after["x.log.day"], Today() + "\n");
  EXPECT_EQ(after.size(), 6u);
  EXPECT_EQ(after["x.log.1"].compare(0, original.size(), original), 0);

  std::vector<std::string> current = testing_support::LogMessages(Rotated());
  std::vector<std::string> all = testing_support::LogMessages(Rotated() + ".1");
  all.insert(all.end(), current.begin(), current.end());
  EXPECT_EQ(CountIf(all, "Successfully rotated the log file"), 1);
  EXPECT_EQ(CountIf(all, "same day - skipping log rotation"), c.count - 1);
  for (int w = 0; w < c.count; ++w) {
    SCOPED_TRACE(w);
    const std::string before = "worker " + std::to_string(w) + " before";
    const std::string after = "worker " + std::to_string(w) + " after";
    EXPECT_EQ(std::count(all.begin(), all.end(), before), 1);
    // Every instance finishes its rotation step only after the one rotation.
    EXPECT_EQ(std::count(current.begin(), current.end(), after), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Instances, RotateTogetherTest,
    ::testing::Values(TogetherCase{"processes", false, 32}, TogetherCase{"threads", true, 32}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The day-change check ---------------------------------------------------------------

TEST_F(RotateTest, HandleLogRotation) {
  std::snprintf(parms_.LogFile, sizeof parms_.LogFile, "%s", Rotated().c_str());
  struct Case {
    const char* name;
    int check;
    std::string lastDay;
    char rotateDaily;
    std::string lastDayAfter;
    bool markerCreated;
  } const kCases[] = {
      {"check off", 0, OtherDay(), 'Y', OtherDay(), false},
      {"same day", 1, Today(), 'Y', Today(), false},
      {"new day, rotation off: only remembers the day", 1, OtherDay(), 'N', Today(), false},
      {"new day, rotation on", 1, OtherDay(), 'Y', Today(), true},
      {"first check", 1, "", 'Y', Today(), true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testing_support::RemoveFile(Marker());
    parms_.RotateLogDaily = c.rotateDaily;
    char last[DAY_SIZE] = {};
    std::snprintf(last, sizeof last, "%s", c.lastDay.c_str());
    HandleLogRotation(last, c.check, &parms_);
    EXPECT_EQ(std::string(last), c.lastDayAfter);
    EXPECT_EQ(ReadFile(Marker()), c.markerCreated ? Today() + "\n" : "");
  }
}

// ---- Whole-file copies ------------------------------------------------------------------

TEST_F(RotateTest, CopiesAndTheirFailures) {
  parms_.LogMode = LOG_LEVEL_NORMAL;
  parms_.ProcessId = 123;
  parms_.ThreadId = static_cast<pthread_t>(7);
  std::string big;
  for (int i = 0; i < 5000; ++i) big += static_cast<char>(i * 7);
  struct Case {
    const char* name;
    bool move;
    Files before;
    const char* dest;  // relative to the test's directory
    Files after;
    std::string error;  // "" for none; {src} source path, {dst} destination path
  } const kCases[] = {
      {"move copies whole blocks and removes the source", true, {{"x.log.s", big}}, "x.log.d",
       {{"x.log.d", big}}, ""},
      {"move replaces the destination", true, {{"x.log.s", "new"}, {"x.log.d", "old old"}},
       "x.log.d", {{"x.log.d", "new"}}, ""},
      {"move into a missing directory keeps the source", true, {{"x.log.s", "S"}},
       "nodir/x.log.d", {{"x.log.s", "S"}},
       "MoveOneFile(): {00123:07} : Cannot open file '{dst}' for writing [2 : No such file or "
       "directory]"},
      {"move of a missing source", true, {}, "x.log.d", {},
       "MoveOneFile(): {00123:07} : cannot open file '{src}' for reading [2 : No such file or "
       "directory]"},
      {"append adds to the end and keeps the source", false,
       {{"x.log.s", big}, {"x.log.d", "head\n"}}, "x.log.d",
       {{"x.log.s", big}, {"x.log.d", "head\n" + big}}, ""},
      {"append creates a missing destination", false, {{"x.log.s", "S"}}, "x.log.d",
       {{"x.log.s", "S"}, {"x.log.d", "S"}}, ""},
      {"append into a missing directory", false, {{"x.log.s", "S"}}, "nodir/x.log.d",
       {{"x.log.s", "S"}},
       "AppendFileToAnother(): {00123:07} : cannot open file '{dst}' for writing [2 : No such "
       "file or directory]"},
      {"append of a missing source", false, {}, "x.log.d", {},
       "AppendFileToAnother(): {00123:07} : cannot open file '{src}' for reading [2 : No such "
       "file or directory]"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const auto& [name, content] : State()) testing_support::RemoveFile(Path(name));
    testing_support::RemoveFile(log_);
    Put(c.before);
    const std::string src = Path("x.log.s");
    const std::string dst = Path(c.dest);
    if (c.move) {
      MoveOneFile(dst.c_str(), src.c_str(), &parms_);
    } else {
      AppendFileToAnother(dst.c_str(), src.c_str(), &parms_);
    }
    EXPECT_EQ(State(), c.after);
    const std::string error = testing_support::Expand(c.error, {{"src", src}, {"dst", dst}});
    EXPECT_EQ(Messages(), error.empty() ? std::vector<std::string>{}
                                        : std::vector<std::string>{error});
  }
}

// A copy onto the source itself, by its own path or through a link to it, would
// empty and remove it (a move) or grow it until the disk is full (an append): it is
// refused and the file kept. The child's files may not grow past 1 MB, so that a
// copy that is not refused ends instead of filling the disk.
TEST_F(RotateTest, CopyOfAFileOntoItselfIsRefusedAndKeepsIt) {
  parms_.LogMode = LOG_LEVEL_QUIET;
  parms_.ProcessId = 123;
  parms_.ThreadId = static_cast<pthread_t>(7);
  const std::string content(3000, 'S');
  const std::string src = Path("x.log.s");
  struct Way {
    const char* name;
    int (*make)(const char* target, const char* link);  // nullptr: the same path
  } const kWays[] = {{"the same path", nullptr}, {"a hard link", link}, {"a symbolic link", symlink}};
  for (bool move : {true, false}) {
    for (const auto& w : kWays) {
      SCOPED_TRACE(std::string(move ? "move, " : "append, ") + w.name);
      for (const auto& [name, c] : State()) testing_support::RemoveFile(Path(name));
      testing_support::RemoveFile(log_);
      dir_.Write("x.log.s", content);
      const std::string dst = w.make != nullptr ? Path("x.log.d") : src;
      if (w.make != nullptr) {
        ASSERT_EQ(w.make(src.c_str(), dst.c_str()), 0);
      }

      pid_t pid = fork();
      if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        if (move) {
          MoveOneFile(dst.c_str(), src.c_str(), &parms_);
        } else {
          AppendFileToAnother(dst.c_str(), src.c_str(), &parms_);
        }
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_EQ(status, 0);

      EXPECT_EQ(ReadFile(src), content);
      EXPECT_EQ(Messages(), (std::vector<std::string>{
                                std::string(move ? "MoveOneFile" : "AppendFileToAnother") +
                                "(): {00123:07} : '" + src + "' and '" + dst +
                                "' are the same file - nothing copied, file kept"}));
    }
  }
}

TEST_F(RotateTest, MoveKeepsTheSourceWhenTheCopyCannotBeWritten) {
  // /dev/full takes the open and fails every write.
  dir_.Write("x.log.s", std::string(3000, 'S'));
  parms_.LogMode = LOG_LEVEL_QUIET;
  MoveOneFile("/dev/full", Path("x.log.s").c_str(), &parms_);
  EXPECT_EQ(State(), (Files{{"x.log.s", std::string(3000, 'S')}}));
  auto messages = Messages();
  ASSERT_FALSE(messages.empty());
  for (const auto& m : messages) {
    EXPECT_THAT(m, HasSubstr("MoveOneFile(): {"));
    EXPECT_THAT(m, HasSubstr("} : out filename='/dev/full' : Write failed [28 : No space left "
                             "on device]"));
  }
}

}  // namespace

namespace {

// At level D the trace names each step: the day, then the marker's write when the
// marker is new or cannot be opened, or its update and the day it held.
TEST_F(RotateTest, DebugTraceNamesTheDayAndTheMarkersWriteOrUpdate) {
  struct Case {
    const char* name;
    const char* marker;  // nullptr: no marker; "dir": a directory in its place
    std::vector<std::string> trace;  // the trace lines of interest, in order
  } const kCases[] = {
      {"new marker", nullptr,
       {"RotateLogFiles()", "{split}", "RotateLogFiles(): FormattedTime: {today}",
        "WriteMarkerFile()", "{started}"}},
      {"empty marker", "",
       {"RotateLogFiles()", "{split}", "RotateLogFiles(): FormattedTime: {today}",
        "WriteMarkerFile()", "{started}"}},
      {"marker of today", "{today}\n",
       {"RotateLogFiles()", "{split}", "RotateLogFiles(): FormattedTime: {today}",
        "UpdateMarkerFile()", "RotateLogFiles(): ReadBuffer: {today}",
        "RotateLogFiles(): same day - skipping log rotation."}},
      {"marker that cannot be opened", "dir",
       {"RotateLogFiles()", "{split}", "RotateLogFiles(): FormattedTime: {today}",
        "WriteMarkerFile()",
        "WriteMarkerFile(): {00123:07} : Cannot open file '{marker}' : Is a directory",
        "RotateLogFiles(): {00123:07} : marker file '{marker}' does not hold today's day - log "
        "files left in place"}},
  };
  parms_.LogMode = LOG_LEVEL_DEBUG;
  parms_.ProcessId = 123;
  parms_.ThreadId = static_cast<pthread_t>(7);
  const std::vector<std::pair<std::string, std::string>> values = {
      {"today", Today()},
      {"marker", Marker()},
      {"split", "RotateLogFiles(): logPath='" + dir_.path() + "' : logFilename='x.log'"},
      {"started", "RotateLogFiles(): marker file '" + Marker() +
                      "' started with today's day - no rotation."}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testing_support::RemoveFile(log_);
    rmdir(Marker().c_str());
    testing_support::RemoveFile(Marker());
    if (c.marker != nullptr && std::string(c.marker) == "dir") {
      ASSERT_EQ(mkdir(Marker().c_str(), 0700), 0);
    } else if (c.marker != nullptr) {
      dir_.Write("x.log.day", Days(c.marker));
    }
    Rotate(3);
    // The clock's own trace aside.
    std::vector<std::string> trace;
    for (const std::string& m : Messages()) {
      if (m.rfind("GetCurrentDay()", 0) != 0) trace.push_back(m);
    }
    std::vector<std::string> expected;
    for (const std::string& line : c.trace) {
      expected.push_back(testing_support::Expand(testing_support::Expand(line, values), values));
    }
    EXPECT_EQ(trace, expected);
  }
  rmdir(Marker().c_str());
}

}  // namespace

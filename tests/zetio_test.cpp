// The logger's line layouts, dumps and fallbacks, its atomicity under concurrent
// writers, and the file access helpers.
#include "common/zetio.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support.hpp"

namespace {

using testing_support::CaptureStdout;
using testing_support::ReadFile;
using testing_support::ReadLines;
using testing_support::TempDir;

// Twenty-four characters: ten for the date, a space, twelve for the time and a final space.
// AfterStamp and the size checks below cut and count by this number, so it has to agree with the
// pattern in HasStamp.
constexpr std::size_t kStampLen = 24;  // "YYYY/MM/DD hh:mm:ss.mmm "

// Checks shape only: digits in the right places, anchored at the start of the string, so a month
// of 99 would pass. TimestampIsLocalTimeWithMilliseconds checks the value. The regex is static and
// therefore compiled once for all calls.
bool HasStamp(const std::string& line) {
  static const std::regex stamp(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3} )");
  return std::regex_search(line, stamp);
}

// The line without its timestamp (checked to be there).
std::string AfterStamp(const std::string& line) {
  // A non-fatal check, because this function returns a value and ASSERT macros need a void
  // function. Execution goes on to the next line even when the stamp is absent.
  EXPECT_TRUE(HasStamp(line)) << line;
  // substr throws when the start lies past the end, so a line shorter than the stamp is returned
  // unchanged. A line of exactly 24 characters gives an empty string.
  return line.size() >= kStampLen ? line.substr(kStampLen) : line;
}

using LogTest = testing_support::LogFileTest;

TEST(LogDefaults, SetDefaultLogIniFileParmsFillsEveryField) {
  LogIniFileParms p;
  // The pattern makes any field the function leaves untouched differ from its expected value. It
  // also leaves no zero byte in the struct, so the two string checks depend on the function
  // writing the terminators itself.
  std::memset(&p, 0x5a, sizeof p);
  SetDefaultLogIniFileParms(&p, 2000, 16);
  EXPECT_EQ(p.LogMode, 2000);
  EXPECT_EQ(p.ColumnWidth, 16);
  EXPECT_EQ(p.ProcessId, getpid());
  EXPECT_TRUE(pthread_equal(p.ThreadId, pthread_self()));
  EXPECT_STREQ(p.LogFile, TALVEK_TEST_DEFAULT_LOG);
  EXPECT_STREQ(p.ProductName, "TALVEK");
  EXPECT_EQ(p.RotateLogDaily, 'Y');
  EXPECT_EQ(p.BackupLogFileCount, 9);
}

// One logger call and the line it must produce. With noThread set, tid is ignored and the thread
// id is filled with 0xff bytes instead.
struct LayoutCase {
  const char* name;
  int level;
  int width;
  std::int32_t pid;
  bool noThread;
  std::uint64_t tid;
  const char* unit;
  int line;
  const char* label;
  const char* expected;  // the line after its timestamp
};

// Levels below 3000 give the short layout, 3000 and above the long one. In the long layout pid 123
// and thread 7 become {00123:07}, and the unit loses everything up to its last slash. The unit and
// line column is padded to the width and then followed by one space: zetio(1060) has 11
// characters, so with width 16 it gets 5 of padding plus that space. Numbers and columns too long
// for their minimum are printed in full, never cut.
const LayoutCase kLayouts[] = {
    {"short at 2000", 2000, 16, 1234, false, 1, "common/zetio", 106, LABEL_ERROR,
     "TALVEK <E> msg"},
    {"short at 1000", 1000, 16, 1234, false, 1, "talvek", 1, LABEL_INFO, "TALVEK I:  msg"},
    {"short just below long", 2999, 16, 1234, false, 1, "talvek", 1, LABEL_WARNING,
     "TALVEK W:  msg"},
    {"long at 3000, padded column", 3000, 16, 123, false, 7, "common/zetio", 1060, LABEL_INFO,
     "{00123:07} TALVEK I:  zetio(1060)      msg"},
    {"long at 4000, unit without slash", 4000, 16, 1234, false, 1, "talvek", 146, LABEL_INFO,
     "{01234:01} TALVEK I:  talvek(146)      msg"},
    {"long, big numbers in full", 3000, 16, 1234567, false, 123456, "mq/zetmq", 5, LABEL_INFO,
     "{1234567:123456} TALVEK I:  zetmq(5)         msg"},
    {"long, thread shown by its low 32 bits", 3000, 16, 1, false, 0x100000007ull, "a/b/c", 9,
     LABEL_INFO, "{00001:07} TALVEK I:  c(9)             msg"},
    {"long without thread", 3000, 16, 1234, true, 0, "common/zetio", 106, LABEL_ERROR,
     "{01234} TALVEK <E> zetio(106)       msg"},
    {"column exactly the width", 3000, 16, 1, false, 1, "x/abcdefghij", 1234, LABEL_ERROR,
     "{00001:01} TALVEK <E> abcdefghij(1234) msg"},
    {"column one past the width", 3000, 16, 1, false, 1, "x/abcdefghijk", 1234, LABEL_ERROR,
     "{00001:01} TALVEK <E> abcdefghijk(1234) msg"},
    {"long column shifts the message", 3000, 16, 1, false, 1, "common/averyveryverylongunit",
     12345, LABEL_ERROR, "{00001:01} TALVEK <E> averyveryverylongunit(12345) msg"},
    {"other width", 3000, 20, 1, false, 1, "t", 2, LABEL_ERROR,
     "{00001:01} TALVEK <E> t(2)                 msg"},
};

TEST_F(LogTest, LineLayouts) {
  for (const auto& c : kLayouts) {
    // A pthread_t narrower than 64 bits cannot hold 0x100000007, so the case about the low 32 bits
    // is left out on such platforms.
    if (sizeof(pthread_t) < 8 && c.tid > 0xffffffffull) continue;
    SCOPED_TRACE(c.name);
    // Each case starts without a log file, which is what lets the check below demand exactly one
    // line.
    testing_support::RemoveFile(log_);
    parms_.LogMode = c.level;
    parms_.ColumnWidth = c.width;
    parms_.ProcessId = c.pid;
    if (c.noThread) {
      // All bits set is the value the logger treats as "no thread": the long layout then prints
      // {01234} without a colon and second number.
      std::memset(&parms_.ThreadId, 0xff, sizeof parms_.ThreadId);
    } else {
      parms_.ThreadId = static_cast<pthread_t>(c.tid);
    }
    ZetLogIt(c.unit, c.line, c.label, &parms_, "%s\n", "msg");
    // Checked on the raw bytes, since a list of split lines does not tell whether the last one was
    // terminated.
    EXPECT_EQ(ReadFile(log_).back(), '\n');
    auto lines = Lines();
    // Has to be fatal, because the next statement indexes lines[0].
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(AfterStamp(lines[0]), c.expected);
  }
}

TEST_F(LogTest, FormatsArgumentsAfterThePrefixAndAddsNoNewline) {
  // There is no line feed in this format, so the entry from the next call continues on the same
  // physical line, with a timestamp of its own in the middle.
  ZetLogIt("talvek", 1, LABEL_INFO, &parms_, "a=%d b='%s' c=%5.2f", 42, "x", 1.5);
  ZetLogIt("talvek", 2, LABEL_INFO, &parms_, "%s\n", "second");
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  std::string rest = AfterStamp(lines[0]);
  // The prefix takes 11 characters and the formatted text 18, which makes 29. %5.2f pads 1.5 to
  // five places, hence the space in "c= 1.50".
  EXPECT_EQ(rest.substr(0, 29), "TALVEK I:  a=42 b='x' c= 1.50");
  EXPECT_TRUE(HasStamp(rest.substr(29))) << rest;
  // Counted from the end: 11 characters of prefix plus the 6 of "second" make 17.
  EXPECT_EQ(rest.substr(rest.size() - 17), "TALVEK I:  second");
}

// Sets TZ for the scope of a test and puts the old value back, also when an
// assertion ends the test early.
class ScopedTimeZone {
 public:
  // Changes process-wide state, so an object of this class must not overlap with other threads
  // that use the environment or local time.
  explicit ScopedTimeZone(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    // The text is copied before setenv runs, because the pointer from getenv may no longer be
    // valid once the variable changes. The test for null is needed too, as a std::string cannot be
    // built from a null pointer.
    if (had_) saved_ = old;
    setenv("TZ", zone, 1);
    // Makes the C library read TZ again; changing the variable alone need not affect later
    // conversions.
    tzset();
  }
  ~ScopedTimeZone() {
    if (had_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      // A variable that was not set is removed, not set to an empty string, since the two can mean
      // different zones.
      unsetenv("TZ");
    }
    tzset();
  }
  // Not copyable, because a second object would restore the zone a second time, possibly in the
  // middle of another scope.
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  bool had_ = false;
  std::string saved_;
};

// Cuts off the part below a millisecond: 5 s and 999999 ns give 5000. The stamp carries whole
// milliseconds, so the bounds are brought to the same resolution before they are compared.
long long Milliseconds(const timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

TEST_F(LogTest, TimestampIsLocalTimeWithMilliseconds) {
  // Must stay alive until mktime has run below, as mktime interprets the logged fields in the zone
  // that is set at that moment.
  ScopedTimeZone zone("XYZ-5:30");  // 5.5 hours east of UTC: never equal to UTC
  // Bracketed by reads of the logger's own clock: time() reads a coarser clock that
  // may still show the previous second when the logger already shows the next.
  timespec before{}, after{};
  clock_gettime(CLOCK_REALTIME, &before);
  ZetLogIt("talvek", 1, LABEL_INFO, &parms_, "x\n");
  clock_gettime(CLOCK_REALTIME, &after);
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  std::tm tm{};
  // Returns a pointer to the first character it did not consume, here the dot before the
  // milliseconds, or null when the text does not match.
  const char* rest = strptime(lines[0].c_str(), "%Y/%m/%d %H:%M:%S", &tm);
  ASSERT_NE(rest, nullptr) << lines[0];
  // 1000 cannot come out of a three-digit field, so the start value is never mistaken for a parsed
  // one.
  unsigned ms = 1000;
  int used = 0;
  // %n stores the number of characters read so far and does not count as a conversion, so success
  // is 1 and not 2.
  ASSERT_EQ(std::sscanf(rest, ".%3u %n", &ms, &used), 1) << lines[0];
  // A dot, three digits and one space make five characters. An unpadded value such as ".7 " would
  // give three.
  ASSERT_EQ(used, 5) << lines[0];
  // A negative value leaves it to mktime to work out whether daylight saving time applies.
  tm.tm_isdst = -1;
  const long long logged = static_cast<long long>(std::mktime(&tm)) * 1000 + ms;
  EXPECT_GE(logged, Milliseconds(before)) << lines[0];
  EXPECT_LE(logged, Milliseconds(after)) << lines[0];
}

// The default log is shared with other tests and runs and is not deleted here, so the test looks
// for its own line instead of counting all lines.
TEST_F(LogTest, EmptyLogFileWritesToTheDefaultLogFile) {
  parms_.LogFile[0] = '\0';
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Process id plus a nanosecond clock reading make the text distinctive, so lines left by earlier
  // runs do not match.
  char marker[96];
  std::snprintf(marker, sizeof marker, "default-log-marker %d %ld.%09ld", getpid(),
                static_cast<long>(now.tv_sec), static_cast<long>(now.tv_nsec));
  ZetLogIt("talvek", 1, LABEL_INFO, &parms_, "%s\n", marker);
  int found = 0;
  for (const auto& l : ReadLines(TALVEK_TEST_DEFAULT_LOG)) {
    if (l.find(marker) != std::string::npos) {
      ++found;
      EXPECT_EQ(AfterStamp(l), std::string("TALVEK I:  ") + marker);
    }
  }
  // One match shows that the line arrived and was not written twice.
  EXPECT_EQ(found, 1);
}

// CaptureStdout passes its callback a single void pointer, so whatever the callback needs travels
// in one struct. The struct must outlive the capture.
struct StdoutCall {
  LogIniFileParms* parms;
  int calls;
};

TEST_F(LogTest, UnopenableLogFileGoesToStandardOutputOnEveryCall) {
  // Two directory levels are missing, so creating the file cannot succeed even though the
  // temporary directory is writable.
  std::string bad = dir_.path() + "missing/dir/x.log";
  std::snprintf(parms_.LogFile, sizeof parms_.LogFile, "%s", bad.c_str());
  StdoutCall call{&parms_, 2};
  std::string out = CaptureStdout(
      [](void* arg) {
        auto* c = static_cast<StdoutCall*>(arg);
        for (int i = 0; i < c->calls; ++i) {
          ZetLogIt("talvek", 1, LABEL_ERROR, c->parms, "Error: call %d\n", i);
        }
      },
      &call);
  std::string msg = "Failed to open the log file. LogFile='" + bad + "'\n";
  // Fatal, because the offsets used below would otherwise run past the end of the captured text.
  ASSERT_GT(out.size(), 2 * msg.size());
  // p walks through the output, which must be announcement, log line, announcement, log line. Each
  // round checks the fixed announcement at p, then takes the text up to the next line feed.
  std::size_t p = 0;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(out.compare(p, msg.size(), msg), 0) << out;
    p += msg.size();
    std::size_t nl = out.find('\n', p);
    ASSERT_NE(nl, std::string::npos);
    EXPECT_EQ(AfterStamp(out.substr(p, nl - p)), "TALVEK <E> Error: call " + std::to_string(i));
    p = nl + 1;
  }
  // The walk has to end exactly at the end of the output, so extra text after the second log line
  // fails the test.
  EXPECT_EQ(p, out.size());
  struct stat st;
  // The fallback must not have created the directories or the file.
  EXPECT_NE(stat(bad.c_str(), &st), 0);
}

// An empty LogFile means the deliverable's default log; when even that cannot be
// opened (here: no descriptor left), the announcement shows the empty name.
TEST_F(LogTest, EmptyLogFileNameWhoseDefaultCannotBeOpenedIsAnnouncedAsEmpty) {
  const std::string out = dir_.path() + "stdout.txt";
  parms_.LogFile[0] = '\0';
  // The child inherits a copy of unwritten stdio text, and the logger's fallback flushes stdout
  // first. Without this flush, leftover test output would land in the child's file and upset the
  // count of two lines.
  std::fflush(stdout);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child reports through exit codes, since an assertion that fails there would not reach the
  // parent. It leaves by _exit, which runs no destructors or exit handlers, so the temporary
  // directory stays for the parent to read.
  if (child == 0) {
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard output now refers to stdout.txt. This happens before the limit is lowered, because
    // no new file can be opened afterwards.
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(10);
    close(fd);
    for (int other = 3; other < 1024; ++other) close(other);
    rlimit none{3, 3};  // descriptors 0 to 2 only: every open fails
    if (setrlimit(RLIMIT_NOFILE, &none) != 0) _exit(11);
    ZetLogIt("talvek", 1, LABEL_ERROR, &parms_, "Error: nowhere\n");
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 10 and 11 mean that the child's own setup failed, not the logger.
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const std::vector<std::string> lines = ReadLines(out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Failed to open the log file. LogFile=''");
  EXPECT_EQ(AfterStamp(lines[1]), "TALVEK <E> Error: nowhere");
}

// Text the program has buffered for standard output (a listing printed through
// stdio) comes out before the fallback's own lines.
TEST_F(LogTest, FallbackComesAfterWhatTheProgramAlreadyBuffered) {
  std::snprintf(parms_.LogFile, sizeof parms_.LogFile, "%s", "/nonexistent-dir/x.log");
  std::string out = CaptureStdout(
      [](void* arg) {
        // A fallback that wrote to the descriptor without flushing stdio first would put its lines
        // ahead of this text.
        std::fputs("listing: ", stdout);  // no line feed: stays in the stdio buffer
        ZetLogIt("talvek", 1, LABEL_ERROR, static_cast<LogIniFileParms*>(arg), "Error: x\n");
        std::fputs("end\n", stdout);
      },
      &parms_);
  // The announcement follows "listing: " directly on the same line, as the logger adds no line
  // feed of its own in front.
  const std::string msg = "listing: Failed to open the log file. LogFile='/nonexistent-dir/x.log'\n";
  ASSERT_EQ(out.compare(0, msg.size(), msg), 0) << out;
  EXPECT_EQ(out.substr(out.size() - 4), "end\n");
}

// A host process may run with standard descriptors closed: the log file's open
// then returns one of them, and that descriptor must be closed like any other,
// also when it is number 1. Every line lands in the file, nothing is left open, and
// a later fallback to standard output (closed) never reaches the old log file.
TEST_F(LogTest, LogFileOpenedOnAStandardDescriptorIsClosedAfterEachLine) {
  constexpr int kLines = 200;
  // open returns the lowest free descriptor, so the log lands on 0 when all three are closed and
  // on 1 in the other two sets.
  const std::vector<std::vector<int>> kClosedSets = {{0, 1, 2}, {1}, {1, 2}};
  for (const std::vector<int>& closed : kClosedSets) {
    SCOPED_TRACE(::testing::PrintToString(closed));
    testing_support::RemoveFile(log_);
    // Both streams are emptied so that the child inherits no pending text; its fallback would
    // flush that text too.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int fd : closed) close(fd);
      for (int i = 0; i < kLines; ++i) {
        ZetLogIt("talvek", 1, LABEL_INFO, &parms_, "line %d\n", i);
      }
      for (int fd : closed) {
        // fcntl gives -1 for a closed descriptor. Any other result means the logger left one open,
        // and the exit code names it: 11 is descriptor 1.
        if (fcntl(fd, F_GETFD) != -1) _exit(10 + fd);
      }
      // A copy takes the bad name, so parms_ still points to the real log for the second batch.
      LogIniFileParms bad = parms_;
      std::snprintf(bad.LogFile, sizeof bad.LogFile, "%s", "/nonexistent-dir/x.log");
      // Descriptor 1 is closed here, so this text has nowhere to go. If the log file were still
      // open as number 1, the line would appear in it and the count below would be off.
      ZetLogIt("talvek", 1, LABEL_ERROR, &bad, "Error: not for the log file\n");
      // The second batch shows that logging still works after a failed fallback. The numbering
      // goes on from 200 to 399, so the parent can check one unbroken sequence.
      for (int i = kLines; i < 2 * kLines; ++i) {
        ZetLogIt("talvek", 1, LABEL_INFO, &parms_, "line %d\n", i);
      }
      for (int fd : closed) {
        if (fcntl(fd, F_GETFD) != -1) _exit(20 + fd);
      }
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10+n / 20+n: descriptor n left open";
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(2 * kLines));
    for (int i = 0; i < 2 * kLines; ++i) {
      EXPECT_EQ(AfterStamp(lines[i]), "TALVEK I:  line " + std::to_string(i));
    }
  }
}

// Standard output may be a pipe nobody reads any more: the fallback must not raise
// SIGPIPE in the host process, and must leave its signal state as it found it.
TEST_F(LogTest, FallbackToABrokenStandardOutputRaisesNoSignal) {
  std::snprintf(parms_.LogFile, sizeof parms_.LogFile, "%s", "/nonexistent-dir/x.log");
  // Keeps inherited stdio text out of the child, where the fallback would flush it into the broken
  // pipe.
  std::fflush(stdout);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fds[2];
    if (pipe(fds) != 0) _exit(10);
    // With the only read end closed, each write to the pipe fails with EPIPE and would normally
    // raise SIGPIPE.
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    // The disposition is inherited, and an ignored SIGPIPE would hide the problem. With the
    // default one, a signal that gets through kills the child and the parent sees it.
    signal(SIGPIPE, SIG_DFL);
    for (int i = 0; i < 3; ++i) ZetLogIt("talvek", 1, LABEL_ERROR, &parms_, "Error: %d\n", i);
    sigset_t pending, mask;
    // A logger that blocks the signal while writing must also take back the one its own write
    // caused. Left pending, it would strike as soon as the host unblocks it.
    sigpending(&pending);
    // With a null set the call changes nothing and only reads the current mask.
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    if (sigismember(&pending, SIGPIPE) == 1) _exit(11);
    if (sigismember(&mask, SIGPIPE) == 1) _exit(12);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Lines around the stack buffer's size and far beyond it come out whole.
// A named pipe as the log file: the logger must neither wait for a reader nor be
// killed by SIGPIPE when the reader goes, inside someone else's process.
TEST_F(LogTest, NamedPipeAsLogFileNeitherBlocksNorKills) {
  std::string fifo = dir_.path() + "pipe.log";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::snprintf(parms_.LogFile, sizeof parms_.LogFile, "%s", fifo.c_str());
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(10);  // a hang shows as SIGALRM
    // Opening a named pipe for writing normally waits until a reader opens it, so a plain blocking
    // open would hang on this first line.
    ZetLogIt("common/zetio", 1, LABEL_INFO, &parms_, "no reader\n");
    // A reader that comes and goes between lines.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // Here the pipe has a reader, so the open can succeed. The test asks only that the call
    // returns, not what arrived in the pipe.
    ZetLogIt("common/zetio", 2, LABEL_INFO, &parms_, "reader present\n");
    close(reader);
    // The reader is closed again, so the logger is back to a pipe without one and must still
    // return normally.
    ZetLogIt("common/zetio", 3, LABEL_INFO, &parms_, "reader gone\n");
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Reports the signal number on failure, which tells a hang (SIGALRM) from a broken pipe
  // (SIGPIPE).
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(LogTest, LongLinesAreWrittenWhole) {
  // 24 characters of stamp and 11 of label prefix, 35 in all.
  const std::size_t prefixLen = kStampLen + std::strlen("TALVEK I:  ");
  for (std::size_t total : {8190u, 8191u, 8192u, 8193u, 8194u, 100000u}) {
    SCOPED_TRACE(total);
    testing_support::RemoveFile(log_);
    // total counts the whole line in the file: prefix, body and line feed. For 8192 that leaves a
    // body of 8156 characters.
    std::string body(total - prefixLen - 1, 'a');
    // A cycling alphabet shows a lost, repeated or shifted piece, which a body of one repeated
    // letter could hide behind a correct length.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
    ZetLogIt("talvek", 1, LABEL_INFO, &parms_, "%s\n", body.c_str());
    std::string file = ReadFile(log_);
    ASSERT_EQ(file.size(), total);
    EXPECT_EQ(file.substr(prefixLen), body + "\n");
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// When a long line cannot get its heap buffer it is cut to the stack buffer, still
// ending in a line feed, and the call returns normally.
TEST_F(LogTest, LongLineWithoutMemoryIsCutToTheStackBuffer) {
  // Larger than glibc's largest dynamic mmap threshold, so that the allocation
  // always needs a new mapping, which the address-space limit below refuses.
  std::string body(64 << 20, 'q');
  // Emptied before the fork so that the child starts without a copy of pending output.
  std::fflush(stdout);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Leave no room for another mapping of the line's size.
    long pages = 0;
    // The first number in statm is the total size of the address space in pages.
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr || std::fscanf(f, "%ld", &pages) != 1) _exit(10);
    std::fclose(f);
    // The present size plus 1 MiB: small allocations can still succeed, while a further 64 MiB
    // mapping cannot. The body exists before the fork, as it could not be allocated under this
    // limit.
    rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (1 << 20);
    rlimit rl{limit, limit};
    if (setrlimit(RLIMIT_AS, &rl) != 0) _exit(11);
    // Confirms that an allocation of this size really fails here. If it succeeds, code 12 makes
    // the parent skip the test, since the logger would then not be short of memory.
    void* probe = std::malloc(body.size());
    if (probe != nullptr) _exit(12);
    ZetLogIt("talvek", 1, LABEL_INFO, &parms_, "%s\n", body.c_str());
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 12) GTEST_SKIP() << "cannot make the allocation fail here";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::string file = ReadFile(log_);
  // The bounds are loose on purpose of the check: something substantial was kept, yet less than
  // the whole body, without fixing the exact size of the cut.
  ASSERT_GT(file.size(), 4096u);
  ASSERT_LT(file.size(), body.size());
  std::string rest = AfterStamp(file);
  EXPECT_EQ(rest.substr(0, 11), "TALVEK I:  ");
  // From offset 11, after the prefix, the first character that is not q must be the last one, the
  // line feed. Stray bytes at the cut or a second line would fail.
  EXPECT_EQ(rest.find_first_not_of('q', 11), rest.size() - 1);
  EXPECT_EQ(file.back(), '\n');
}
#endif

// ---- Dumps ----------------------------------------------------------------------

class DumpTest : public LogTest {
 protected:
  // The base class prepares the fixture first, then fixed values replace the real ids so that the
  // prefix of a dump line is known in advance.
  void SetUp() override {
    LogTest::SetUp();
    parms_.LogMode = LOG_LEVEL_DEBUG;
    parms_.ProcessId = 321;
    parms_.ThreadId = static_cast<pthread_t>(4);
  }
  // Process 321 and thread 4 come from SetUp. zetini(55) has 10 characters, padded to a column of
  // 16 and followed by one space, which gives the seven spaces at the end.
  static constexpr char kPrefix[] = "{00321:04} TALVEK I:  zetini(55)       ";
};

TEST_F(DumpTest, SeventyBytesGiveTitleAndThreeLinesUnderOnePrefix) {
  unsigned char data[70];
  // Even values from 0x20 to 0xAA cover both sides of the text column's rule: up to 0x7E they show
  // as characters, from 0x80 as dots.
  for (int i = 0; i < 70; ++i) data[i] = static_cast<unsigned char>(0x20 + 2 * i);
  ZetLogDump("common/zetini", 55, LABEL_INFO, &parms_, "IniInitFile: pINI->pIF ->\n", data, 70);
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 4u);
  const std::string stamp = lines[0].substr(0, kStampLen);
  const std::string prefix = kPrefix;
  // 70 bytes split into 32, 32 and 6, at the hexadecimal offsets 000000, 000020 and 000040. The
  // short last row is padded so that its text column starts in the same place. The first row seems
  // to have a third space before its text, but that is byte 0x20 itself.
  const std::string expected[] = {
      "IniInitFile: pINI->pIF ->",
      "000000: 20222426 282A2C2E 30323436 383A3C3E 40424446 484A4C4E 50525456 585A5C5E   "
      "\"$&(*,.02468:<>@BDFHJLNPRTVXZ\\^",
      "000020: 60626466 686A6C6E 70727476 787A7C7E 80828486 888A8C8E 90929496 989A9C9E  "
      "`bdfhjlnprtvxz|~................",
      "000040: A0A2A4A6 A8AA                                                            "
      "......                          ",
  };
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].substr(0, kStampLen), stamp);  // one timestamp for the whole dump
    EXPECT_EQ(AfterStamp(lines[i]), prefix + expected[i]);
  }
}

TEST_F(DumpTest, ThirtyTwoBytesGiveExactlyOneLine) {
  // One byte more than is dumped. Reading past the given length would bring in 0x61 and start a
  // second row at 000020.
  unsigned char data[33];
  for (int i = 0; i < 33; ++i) data[i] = static_cast<unsigned char>(0x41 + i);
  ZetLogDump("common/zetini", 55, LABEL_INFO, &parms_, "T\n", data, 32);
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(AfterStamp(lines[1]),
            std::string(kPrefix) +
                "000000: 41424344 45464748 494A4B4C 4D4E4F50 51525354 55565758 595A5B5C 5D5E5F60  "
                "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`");
}

TEST_F(DumpTest, NoDataGivesOnlyTheTitle) {
  const unsigned char data[1] = {0};
  // Zero and negative lengths are treated alike: no data row, not even an empty one.
  for (int length : {0, -1}) {
    SCOPED_TRACE(length);
    testing_support::RemoveFile(log_);
    ZetLogDump("common/zetini", 55, LABEL_INFO, &parms_, "Title\n", data, length);
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(AfterStamp(lines[0]), std::string(kPrefix) + "Title");
  }
}

TEST_F(DumpTest, ShortLayoutAndLongTitle) {
  // The normal level selects the short layout, so the 11-character label prefix takes the place of
  // the long kPrefix.
  parms_.LogMode = LOG_LEVEL_NORMAL;
  // Longer than the 8194 characters at which LongLinesAreWrittenWhole tests the edge, so a long
  // title has to come through whole as well.
  std::string title(10000, 't');
  const unsigned char data[3] = {'a', 'b', 'c'};
  ZetLogDump("common/zetini", 55, LABEL_WARNING, &parms_, (title + "\n").c_str(), data, 3);
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(AfterStamp(lines[0]), "TALVEK W:  " + title);
  EXPECT_EQ(AfterStamp(lines[1]).substr(0, 30), "TALVEK W:  000000: 616263     ");
  // A data row has a fixed width whatever its byte count: 8 for the offset, 71 for the hex groups,
  // 2 spaces and 32 of text, 113 in all. Trailing spaces are part of it.
  EXPECT_EQ(lines[1].size(), kStampLen + 11 + 113);
}

TEST_F(DumpTest, UnopenableLogFileGoesToStandardOutput) {
  std::snprintf(parms_.LogFile, sizeof parms_.LogFile, "%s", "/nonexistent-dir/x.log");
  std::string out = CaptureStdout(
      [](void* arg) {
        const unsigned char data[40] = {};
        ZetLogDump("u", 1, LABEL_INFO, static_cast<LogIniFileParms*>(arg), "T\n", data, 40);
      },
      &parms_);
  std::string msg = "Failed to open the log file. LogFile='/nonexistent-dir/x.log'\n";
  ASSERT_EQ(out.compare(0, msg.size(), msg), 0) << out;
  std::string rest = out.substr(msg.size());
  // The title plus two data rows, as 40 bytes fill one row of 32 and leave 8.
  EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 3);
  EXPECT_EQ(out.find(msg, msg.size()), std::string::npos);  // announced once per call
}

// ---- Concurrent writers -----------------------------------------------------------

// Several processes with several threads each append to one file at once, with
// lines shorter than a page, longer than 4 KiB and longer than the stack buffer.
// Every line must arrive whole, exactly once.
TEST_F(LogTest, ConcurrentWritersNeverInterleaveOrLoseLines) {
  constexpr int kProcs = 4;
  constexpr int kThreads = 4;
  constexpr int kLines = 120;
  constexpr std::size_t kSizes[] = {60, 5000, 12000};

  // Builds the text from writer and seq alone, so the parent can recreate what each line should
  // hold without talking to the children. Writer 2 with seq 1 gives 5002 characters starting with
  // R, as (2*7 + 1*3) % 26 is 17. The checksum may wrap, which is well defined for unsigned.
  auto body = [&](int writer, int seq) {
    std::size_t n = kSizes[seq % 3] + static_cast<std::size_t>(writer);
    std::string s(n, ' ');
    unsigned sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
      s[i] = static_cast<char>('A' + (writer * 7 + seq * 3 + i) % 26);
      sum = sum * 31 + static_cast<unsigned char>(s[i]);
    }
    return std::make_pair(s, sum);
  };

  std::fflush(stdout);
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcs; ++p) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // One copy per process, shared by reference among its threads, so the logger is called at
      // the same time with the same parameter struct.
      LogIniFileParms local = parms_;
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run. p
        // keeps its value in this child, so a reference is enough.
        threads.emplace_back([&, t] {
          // Gives the numbers 0 to 15, unique across all processes: process 2, thread 3 is writer
          // 11.
          int writer = p * kThreads + t;
          for (int seq = 0; seq < kLines; ++seq) {
            auto [s, sum] = body(writer, seq);
            ZetLogIt("talvek", 1, LABEL_INFO, &local, "W%d S%d L%zu %s C%u\n", writer, seq,
                     s.size(), s.c_str(), sum);
          }
        });
      }
      // _exit ends the process at once with any thread still running, so the threads must be
      // joined first.
      for (auto& th : threads) th.join();
      _exit(0);
    }
    kids.push_back(child);
  }
  // All writers must have finished before the file is read, or lines still to come would count as
  // lost.
  for (pid_t k : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(k, &status, 0), k);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::map<int, std::vector<int>> seen;
  int bad = 0;
  for (const auto& line : Lines()) {
    std::string rest = AfterStamp(line);
    int writer = -1, seq = -1;
    std::size_t len = 0;
    int used = 0;
    // The prefix is compared first, so that sscanf starts at a known place. It must return 3, as
    // %n is not counted; used then holds where the body begins.
    if (rest.compare(0, 11, "TALVEK I:  ") != 0 ||
        std::sscanf(rest.c_str() + 11, "W%d S%d L%zu %n", &writer, &seq, &len, &used) != 3) {
      // Only the first four bad lines are reported in detail, while bad goes on counting all of
      // them for the check after the loop.
      if (++bad < 5) ADD_FAILURE() << "malformed line: " << line.substr(0, 120);
      continue;
    }
    auto [s, sum] = body(writer, seq);
    std::string expect = s + " C" + std::to_string(sum);
    // Comparing the whole remainder also catches text from another writer appended to an otherwise
    // correct line.
    if (len != s.size() || rest.substr(11 + static_cast<std::size_t>(used)) != expect) {
      if (++bad < 5) ADD_FAILURE() << "damaged line W" << writer << " S" << seq;
      continue;
    }
    // Numbers are stored in the order of the file, which the last loop relies on.
    seen[writer].push_back(seq);
  }
  EXPECT_EQ(bad, 0);
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kProcs * kThreads));
  for (auto& [writer, seqs] : seen) {
    SCOPED_TRACE(writer);
    ASSERT_EQ(seqs.size(), static_cast<std::size_t>(kLines));
    // Together with the count of 120, seqs[i] == i rules out missing, repeated and reordered
    // lines.
    for (int i = 0; i < kLines; ++i) EXPECT_EQ(seqs[i], i);  // each thread's order kept
  }
}

// ---- File access helpers ----------------------------------------------------------

class FileTest : public testing_support::LogFileTest {
 protected:
  // The fixed ids show up as {00123:07} in the warning text that GetFileModTime expects.
  void SetUp() override {
    parms_.ProcessId = 123;
    parms_.ThreadId = static_cast<pthread_t>(7);
  }
  std::vector<std::string> Logged() const { return Messages(); }
  // Starts from an empty MyFile and sets the record length before opening. It returns void because
  // ASSERT_EQ needs that. The caller closes f->fp.
  void Open(MyFile* f, const std::string& path, const char* mode, int recLen) {
    *f = MyFile{};
    std::snprintf(f->filename, sizeof f->filename, "%s", path.c_str());
    f->iRecLen = recLen;
    ASSERT_EQ(Myfopen(f, mode), MYFILE_OK) << path;
  }

};

// The expected outcome of one Myfread call: its return value, the text in data, and whether the
// stream has reached its end afterwards.
struct Record {
  int rc;
  std::string data;
  bool eof;
};

// A file's content and the results of reading it call by call, on one stream.
struct ReadCase {
  const char* name;
  std::string content;
  int recLen;
  std::vector<Record> records;
};

TEST_F(FileTest, MyfreadRecords) {
  const std::string a3000(3000, 'a');
  // An empty line and the end of the file both return 0, so only eof tells them apart. The
  // 3000-character line arrives as 2046 and then 954. With record length 2, "17" fills the first
  // record and the line feed left behind makes an empty second one. The content with an embedded
  // NUL is built with an explicit length of 8, since the string would otherwise end at the NUL.
  const ReadCase cases[] = {
      {"crlf, empty line, last line without lf",
       "key = value\r\n\nabc",
       2046,
       {{11, "key = value", false}, {0, "", false}, {3, "abc", true}, {0, "", true}}},
      {"everything from the carriage return is dropped",
       "ab\rcd\n",
       2046,
       {{2, "ab", false}, {0, "", true}}},
      {"record length 2 leaves the line feed unread",
       "17\n",
       2,
       {{2, "17", false}, {0, "", false}, {0, "", true}}},
      {"long line comes in pieces",
       a3000 + "\n",
       2046,
       {{2046, a3000.substr(0, 2046), false}, {954, a3000.substr(0, 954), false},
        {0, "", true}}},
      {"record length above the buffer is held to 2046",
       a3000 + "\n",
       5000,
       {{2046, a3000.substr(0, 2046), false}, {954, a3000.substr(0, 954), false}}},
      {"negative record length reads nothing", "xyz\n", -1, {{0, "", false}}},
      {"the record ends at an embedded NUL", std::string("a\0b\rc\nd\n", 8), 2046,
       {{1, "a", false}, {1, "d", false}, {0, "", true}}},
      {"empty file", "", 2046, {{0, "", true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir_.Write("in.txt", c.content);
    MyFile f;
    Open(&f, path, "r", c.recLen);
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      SCOPED_TRACE(i);
      // Refilled before each read, so text left from the previous record or a missing terminator
      // shows up in the comparison.
      std::memset(f.data, 'Z', sizeof f.data);
      EXPECT_EQ(Myfread(&f, &parms_), c.records[i].rc);
      EXPECT_EQ(std::string(f.data), c.records[i].data);
      EXPECT_EQ(std::feof(f.fp) != 0, c.records[i].eof);
    }
    std::fclose(f.fp);
  }
  // Reading records and reaching the end of the file are normal events and leave nothing in the
  // log.
  EXPECT_TRUE(Logged().empty());
}

TEST_F(FileTest, MyfreadTouchesOnlyItsRecordLength) {
  std::string path = dir_.Write("in.txt", "abcdef\n");
  MyFile f;
  Open(&f, path, "r", 2);
  std::memset(f.data, 'Z', sizeof f.data);
  EXPECT_EQ(Myfread(&f, &parms_), 2);
  // Record length 2 may change three bytes: two characters and the terminator. The fourth still
  // holds its Z.
  EXPECT_EQ(std::string(f.data, 4), std::string("ab\0Z", 4));
  std::fclose(f.fp);
}

TEST_F(FileTest, MyfreadErrorReturnsMinusOneAndWarnsAtVerbose) {
  for (int level : {LOG_LEVEL_NORMAL, LOG_LEVEL_VERBOSE}) {
    SCOPED_TRACE(level);
    testing_support::RemoveFile(log_);
    parms_.LogMode = level;
    MyFile f;
    // A stream opened for writing makes fgets fail with EBADF, which gives a real read error, not
    // an end of file.
    Open(&f, dir_.path() + "out.txt", "w", 2046);  // not readable: fgets fails
    EXPECT_EQ(Myfread(&f, &parms_), -1);
    EXPECT_STREQ(f.data, "");
    std::fclose(f.fp);
    // Stays empty at the normal level: the error is then reported through the return value alone.
    std::vector<std::string> expected;
    if (level == LOG_LEVEL_VERBOSE) {
      expected.push_back("fgets: iRecLen=2046 [" + std::to_string(EBADF) + " : " +
                         std::strerror(EBADF) + "]");
    }
    EXPECT_EQ(Logged(), expected);
    if (level == LOG_LEVEL_VERBOSE) {
      // The label is looked for in the raw line, because the compared messages do not contain it.
      // Indexing is possible here since the list was just found to hold one entry.
      EXPECT_NE(ReadLines(log_)[0].find(" W: "), std::string::npos);
    }
  }
}

// The bytes placed in data, the record length, and the expected return value and file content.
struct WriteCase {
  const char* name;
  std::string data;
  int recLen;
  int rc;
  std::string written;
};

TEST_F(FileTest, MyfwriteRecords) {
  // One character more than the limit of 2046, so the last one must be missing from the file.
  const std::string big(2047, 'b');
  // The return value leaves out the line feed: "17" gives 2 although three bytes reach the file.
  // Zero and negative lengths both write just the line feed and return 0.
  const WriteCase cases[] = {
      {"two characters and a line feed", "17", 2, 2, "17\n"},
      {"exactly iRecLen characters, whatever follows", "abcdef", 3, 3, "abc\n"},
      {"zero writes only the line feed", "abc", 0, 0, "\n"},
      {"negative writes only the line feed", "abc", -4, 0, "\n"},
      {"record length above the buffer is held to 2046", big, 9999, 2046,
       big.substr(0, 2046) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir_.path() + "out.txt";
    MyFile f;
    Open(&f, path, "w", c.recLen);
    // Bounded by both sizes, so a longer test string cannot overrun the buffer. No terminator is
    // added, as Myfwrite goes by iRecLen.
    std::memcpy(f.data, c.data.data(), std::min(c.data.size(), sizeof f.data));
    EXPECT_EQ(Myfwrite(&f), c.rc);
    // Closing flushes the stream; the file could look empty or short if it were read before that.
    std::fclose(f.fp);
    EXPECT_EQ(ReadFile(path), c.written);
  }
}

TEST_F(FileTest, MyfwriteCountsOnlyWrittenCharacters) {
  // The file is created first, because opening with "r" needs an existing one. Writing to that
  // read-only stream then fails.
  std::string path = dir_.Write("ro.txt", "");
  MyFile f;
  Open(&f, path, "r", 2);
  std::memcpy(f.data, "17", 2);
  EXPECT_EQ(Myfwrite(&f), 0);
  std::fclose(f.fp);
}

TEST_F(FileTest, Myfopen) {
  MyFile f{};
  std::snprintf(f.filename, sizeof f.filename, "%s", (dir_.path() + "missing.txt").c_str());
  // The address serves only as a non-null value; nothing here reads through it.
  f.fp = reinterpret_cast<FILE*>(&f);  // stale value must be cleared
  EXPECT_EQ(Myfopen(&f, "r"), MYFILE_FAILED);
  EXPECT_EQ(f.fp, nullptr);
  // Whatever the mode, the stream is close-on-exec.
  for (const char* mode : {"w", "r", "a+", "rb", "r+", "we"}) {
    SCOPED_TRACE(mode);
    // The order of the modes matters: "w" comes first and creates missing.txt, which the "r", "rb"
    // and "r+" opens need to find.
    ASSERT_EQ(Myfopen(&f, mode), MYFILE_OK);
    ASSERT_NE(f.fp, nullptr);
    int flags = fcntl(fileno(f.fp), F_GETFD);
    EXPECT_NE(flags & FD_CLOEXEC, 0);
    std::fclose(f.fp);
  }

  // A name filling all 513 characters has no terminator: refused, nothing opened.
  std::memset(f.filename, 'n', sizeof f.filename);
  // Mode "w" would create a file if the unterminated name were passed on.
  EXPECT_EQ(Myfopen(&f, "w"), MYFILE_FAILED);
  EXPECT_EQ(f.fp, nullptr);
  EXPECT_TRUE(Logged().empty());
}

TEST_F(FileTest, FileAndDirectoryQueries) {
  std::string reg = dir_.Write("reg.txt", "x");
  std::string sub = dir_.path() + "sub";
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  std::string linkReg = dir_.path() + "link-reg";
  std::string linkDir = dir_.path() + "link-dir";
  std::string dangling = dir_.path() + "dangling";
  ASSERT_EQ(symlink(reg.c_str(), linkReg.c_str()), 0);
  ASSERT_EQ(symlink(sub.c_str(), linkDir.c_str()), 0);
  ASSERT_EQ(symlink((dir_.path() + "nothing").c_str(), dangling.c_str()), 0);
  struct Case {
    std::string path;
    int file;
    int directory;
  };
  // 0 means yes and 32 means no. Links are followed, so a link to a file counts as a file and one
  // to a directory as a directory. A dangling link is neither, and nor is /dev/null, which exists
  // but is a device.
  const Case cases[] = {
      {reg, 0, 32},           {sub, 32, 0},
      {linkReg, 0, 32},       {linkDir, 32, 0},
      {dangling, 32, 32},     {dir_.path() + "missing", 32, 32},
      {reg + "/below", 32, 32}, {"/dev/null", 32, 32},
      {"", 32, 32},
  };
  // The results must be the same at both levels; only the traces differ.
  for (int level : {LOG_LEVEL_NORMAL, LOG_LEVEL_VERBOSE}) {
    parms_.LogMode = level;
    testing_support::RemoveFile(log_);
    std::vector<std::string> expected;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.path);
      EXPECT_EQ(FileExist(c.path.c_str(), &parms_), c.file);
      EXPECT_EQ(DirectoryExist(c.path.c_str(), &parms_), c.directory);
      // Collected in the order of the calls, file query before directory query, so nine cases give
      // eighteen messages in sequence.
      expected.push_back(std::string("FileExist() ") + (c.file == 0 ? "success" : "failed") +
                         " : filename=" + c.path);
      expected.push_back(std::string("DirectoryExist() ") +
                         (c.directory == 0 ? "success" : "failed") + " : path=" + c.path);
    }
    if (level == LOG_LEVEL_NORMAL) {
      EXPECT_TRUE(Logged().empty());  // verbose traces only
    } else {
      EXPECT_EQ(Logged(), expected);
      auto lines = ReadLines(log_);
      ASSERT_GE(lines.size(), 2u);
      EXPECT_NE(lines[0].find(" I: "), std::string::npos);  // reg: success
      EXPECT_NE(lines[1].find(" W: "), std::string::npos);  // reg: not a directory
    }
  }
}

TEST_F(FileTest, GetFileModTime) {
  std::string reg = dir_.Write("reg.txt", "x");
  // Access time comes first, modification time second. The values differ, so returning the wrong
  // one would be noticed.
  utimbuf times{1000000000, 1234567890};
  ASSERT_EQ(utime(reg.c_str(), &times), 0);
  std::string missing = dir_.path() + "missing";
  const std::string warning = "GetFileModTime() {00123:07} : filename='" + missing +
                              "' : Error with stat() : rc=-1 [" + std::to_string(ENOENT) +
                              " : " + std::strerror(ENOENT) + "]";
  const std::string trace =
      "GetFileModTime() : filename='" + reg + "' : buf.st_mtime=1234567890";
  struct Case {
    int level;
    std::vector<std::string> logged;
  };
  // The warning about the missing file appears from the normal level up, the trace of a success
  // only at debug. There the trace comes first, because the existing file is queried first.
  const Case cases[] = {
      {LOG_LEVEL_QUIET, {}},
      {LOG_LEVEL_NORMAL, {warning}},
      {LOG_LEVEL_VERBOSE, {warning}},
      {LOG_LEVEL_DEBUG, {trace, warning}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    parms_.LogMode = c.level;
    testing_support::RemoveFile(log_);
    EXPECT_EQ(GetFileModTime(reg.c_str(), &parms_), 1234567890);
    // Failure is reported as 0, the same number a file dated at the epoch would give.
    EXPECT_EQ(GetFileModTime(missing.c_str(), &parms_), 0);
    EXPECT_EQ(Logged(), c.logged);
  }
}

}  // namespace

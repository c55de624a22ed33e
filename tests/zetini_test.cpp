// Loading a configuration file and looking keys up in it: the lines a load keeps,
// the refused loads and their log lines, retries on real read errors, and the
// getters' rules, each case answered by a loaded handle, a null handle and a handle
// whose load failed.
#include "common/zetini.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "common/zetini_internal.hpp"
#include "common/zetio.hpp"
#include "gtest/gtest.h"
#include "tests/support.hpp"

namespace {

using testing_support::TempDir;

using testing_support::Repeat;
using testing_support::Show;

// A log line as its label and message: "<E> IniFile cannot be found: ...". Dump
// lines become "<dump>" and addresses "p=PTR".
std::string LabelAndMessage(const std::string& line) {
  std::size_t p = line.find(" TALVEK ");
  std::string label = p == std::string::npos ? "???" : line.substr(p + 8, 3);
  std::string message = testing_support::LogMessage(line);
  // A message that opens with six lowercase hex digits, a colon and a space counts as a dump line.
  // Its label and bytes are thrown away, so tests check how many dump lines there are, not what
  // they hold.
  static const std::regex dump(R"(^[0-9a-f]{6}: )");
  static const std::regex ptr(R"(p=(0x)?[0-9a-fA-F]+)");
  if (std::regex_search(message, dump)) return "<dump>";
  return label + " " + std::regex_replace(message, ptr, "p=PTR");
}

// Fixture for all the tests below: the inherited dir_, parms_ and log_ give each test its
// directory, its logging parameters and the log file that Logged() reads back.
class IniTest : public testing_support::LogFileTest {
 protected:

  std::string Write(const std::string& content, const std::string& name = "t.ini") {
    return dir_.Write(name, content);
  }
  std::vector<std::string> Logged() const {
    std::vector<std::string> out;
    for (const auto& l : testing_support::ReadLines(log_)) out.push_back(LabelAndMessage(l));
    return out;
  }
  // Drops what was logged so far, so that the next Logged() shows only the lines written after
  // this call.
  void ClearLog() const { testing_support::RemoveFile(log_); }

  // Runs check with a loaded handle (memory mode), a null handle and a handle whose
  // load failed (both file mode), each reading path.
  void ForEachMode(const std::string& path,
                   const std::function<void(IniFile*, const std::string& mode)>& check) {
    testing_support::ForEachIniMode(&parms_, path, check);
  }

};

std::vector<std::string> StoredLines(const IniFile& ini) {
  return testing_support::StoredLines(ini);
}

// The copy of a fresh load holds its lines' text and nothing more: each line with
// one terminator, after the store's record.
std::size_t CompactLength(const std::vector<std::string>& lines) {
  // For example, the lines "a=1" and "b=2" give kTextStart + 4 + 4. Skipped comments, line ends
  // and text after a carriage return must not appear in this sum.
  std::size_t n = zetini::kTextStart;
  for (const auto& l : lines) n += l.size() + 1;
  return n;
}

// ---- Loading ---------------------------------------------------------------------

struct StoreCase {
  // The name goes to SCOPED_TRACE only; lines holds the text expected in the store, in file order
  // and without line ends.
  const char* name;
  std::string content;
  std::vector<std::string> lines;
};

// A file whose kept lines, each with its terminator, take total bytes: lines of
// 2046 characters and a shorter last one, between a comment and text dropped after
// carriage returns, neither of which counts.
StoreCase KeptBytes(const char* name, std::size_t total) {
  StoreCase c{name, "# not kept\n", {}};
  char fill = 'a';
  while (total > 0) {
    std::size_t len = (total > INI_SLOT_SIZE ? INI_SLOT_SIZE : total) - 1;
    if (total - (len + 1) == 1) --len;  // leave room for a line of one character
    std::string line = Repeat(fill++, len);
    line.front() = 'k';  // a key-like first character (not '#', which is a comment)
    c.lines.push_back(line);
    c.content += c.lines.back() + (len < 100 ? "\rdropped\n" : "\n");
    total -= len + 1;
  }
  return c;
}

TEST_F(IniTest, LoadKeepsNonCommentLinesVerbatimInFileOrder) {
  // With its line feed this makes 2047 bytes in the file, while one record takes at most 2046
  // characters. The line feed left over must not turn into an extra empty line.
  const std::string x2046 = Repeat('x', 2046);
  const std::string y2046 = Repeat('y', 2046);
  // Sizes just below, at and just above one read block, and a little over three blocks, put the
  // block boundary at different places relative to the end of the kept text.
  const std::size_t block = zetini::kLoadBlockBytes;
  const StoreCase cases[] = {
      KeptBytes("kept lines one byte short of a read block", block - 1),
      KeptBytes("kept lines that fill a read block", block),
      KeptBytes("kept lines one byte over a read block", block + 1),
      KeptBytes("many kept lines over several read blocks", 3 * block + 7),
      {"comments, blanks, CRLF, indented '#'",
       "# comment\n;semi\n\nk=1\r\n #indented\n\r\n   \nv = 2 # text ; too\n",
       {"k=1", " #indented", "   ", "v = 2 # text ; too"}},
      {"carriage return ends the content", "a=1\rb=2\n", {"a=1"}},
      {"last line without line end", "a=1\nb=2", {"a=1", "b=2"}},
      {"2046 characters: one line", x2046 + "\n", {x2046}},
      {"2047 characters: two lines", y2046 + "z\n", {y2046, "z"}},
      {"5000 characters: 2046, 2046, 908",
       Repeat('a', 2046) + Repeat('b', 2046) + Repeat('c', 908),
       {Repeat('a', 2046), Repeat('b', 2046), Repeat('c', 908)}},
      {"a piece starting with '#' is a comment", x2046 + "#tail\nk=1\n", {x2046, "k=1"}},
      {"8-bit bytes", "k=\xe9\xff\x80\n", {"k=\xe9\xff\x80"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Write(c.content);
    IniFile ini{};
    // With 'N' the load leaves IniFileModTime alone, so these cases do not depend on the file's
    // time stamp.
    ini.TrackModTime = 'N';
    ASSERT_EQ(IniInitFile(&parms_, path.c_str(), &ini), INI_OK);
    // Has to stop the test here, since the stored lines are read through this buffer further down.
    ASSERT_NE(ini.pIF, nullptr);
    EXPECT_EQ(ini.LineCount, static_cast<int>(c.lines.size()));
    // Checks the size as well as the text: a buffer sized from the whole file, comments included,
    // would hold the right lines and still fail here.
    EXPECT_EQ(static_cast<std::size_t>(ini.BufferLength), CompactLength(c.lines));
    EXPECT_EQ(StoredLines(ini), c.lines);
    IniTermFile(&parms_, &ini);
  }
  EXPECT_TRUE(Logged().empty()) << "a successful load logs nothing at level N";
}

struct FailCase {
  const char* name;
  // Selects how the test builds the path: a name that is never created, a file written from
  // content, or a name of 513 characters. Only kContent uses the content field.
  enum { kMissing, kContent, kLongName } kind;
  std::string content;
  int level;
  std::vector<std::string> log;  // "{path}" stands for the file name, "{path512}" for its first 512 characters
};

TEST_F(IniTest, RefusedLoadsGiveEightAnEmptyHandleAndTheirErrorLines) {
  const std::string tooLong = "IniFile name is too long (more than 512 characters): ";
  const FailCase cases[] = {
      {"missing file, level N", FailCase::kMissing, "", LOG_LEVEL_NORMAL,
       {"<E> IniFile cannot be found: {path}"}},
      {"missing file, level Q", FailCase::kMissing, "", LOG_LEVEL_QUIET,
       {"<E> IniFile cannot be found: {path}"}},
      {"empty file", FailCase::kContent, "", LOG_LEVEL_QUIET,
       {"<E> No valid lines in the IniFile={path}", "<E> pINI->pIF is NULL"}},
      {"comments and blank lines only", FailCase::kContent, "#a\n;b\n\n\r\n\r", LOG_LEVEL_QUIET,
       {"<E> No valid lines in the IniFile={path}", "<E> pINI->pIF is NULL"}},
      {"name of 513 characters", FailCase::kLongName, "", LOG_LEVEL_QUIET,
       {"<E> " + tooLong + "{path512}..."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one log file, so the lines of the case before have to go before this case's
    // lines are compared.
    ClearLog();
    parms_.LogMode = c.level;
    std::string path;
    switch (c.kind) {
      case FailCase::kMissing: path = dir_.path() + "missing.ini"; break;
      case FailCase::kContent: path = Write(c.content); break;
      // Pads the directory path with 'n' up to 513 characters in total; a path of 20 characters
      // gets 493 of them. The file does not exist either, yet the expected line is about the
      // length, so the length has to be checked before the open.
      case FailCase::kLongName: path = dir_.path() + Repeat('n', 513 - dir_.path().size()); break;
    }
    IniFile ini{};
    ini.TrackModTime = 'N';
    // A leftover count in the handle: finding 0 afterwards shows that the refused load itself
    // resets it.
    ini.LineCount = 7;
    EXPECT_EQ(IniInitFile(&parms_, path.c_str(), &ini), INI_FAILED);
    EXPECT_EQ(ini.pIF, nullptr);
    EXPECT_EQ(ini.LineCount, 0);
    std::vector<std::string> expected;
    for (const std::string& l : c.log) {
      expected.push_back(
          testing_support::Expand(l, {{"path512", path.substr(0, 512)}, {"path", path}}));
    }
    // The whole log is compared, so an additional line fails the case just as a missing one does.
    EXPECT_EQ(Logged(), expected);
    // The handle has no buffer, so the lookup turns to the file by name. No case provides a key
    // "k", and a lookup through the missing or overlong name must also end with the default.
    EXPECT_EQ(IniGetInt(&ini, "k", -5, path.c_str(), &parms_), -5);
    IniTermFile(&parms_, &ini);
  }
}

TEST_F(IniTest, FileNameOf512CharactersLoadsAndOneMoreIsRefusedNotCut) {
  const std::string p512 = testing_support::PathOfLength(dir_.path(), 512);
  const std::string p513 = p512 + "g";
  ASSERT_EQ(p512.size(), 512u);
  ASSERT_EQ(p513.size(), 513u);
  {
    std::FILE* f = std::fopen(p512.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("k=512\n", f);
    std::fclose(f);
    f = std::fopen(p513.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("k=513\n", f);
    std::fclose(f);
  }
  ForEachMode(p512, [&](IniFile* h, const std::string& mode) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(IniGetInt(h, "k", -1, p512.c_str(), &parms_), 512);
  });
  // The cut name would be p512: a lookup must not open it.
  ForEachMode(p513, [&](IniFile* h, const std::string& mode) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(IniGetInt(h, "k", -1, p513.c_str(), &parms_), -1);
    char out[8];
    EXPECT_EQ(IniGetString(h, "k", "d", out, sizeof out, p513.c_str(), &parms_), 1u);
    EXPECT_STREQ(out, "d");
  });
}

TEST_F(IniTest, ModificationTimeIsRecordedOnlyWhenTracked) {
  std::string path = Write("k=1\n");
  // Sets access and modification time to a fixed past value, so the tracked load can be compared
  // with an exact number and not with the clock.
  struct utimbuf times = {1000000000, 1000000000};
  ASSERT_EQ(::utime(path.c_str(), &times), 0);

  IniFile untracked{};
  untracked.TrackModTime = 'N';
  // An arbitrary earlier value that must survive the load; starting from 0 would not tell "left
  // alone" from "reset to zero".
  untracked.IniFileModTime = 12345;
  ASSERT_EQ(IniInitFile(&parms_, path.c_str(), &untracked), INI_OK);
  EXPECT_EQ(untracked.IniFileModTime, 12345);
  IniTermFile(&parms_, &untracked);

  IniFile tracked{};
  tracked.TrackModTime = 'Y';
  ASSERT_EQ(IniInitFile(&parms_, path.c_str(), &tracked), INI_OK);
  EXPECT_EQ(tracked.IniFileModTime, 1000000000);
  IniTermFile(&parms_, &tracked);
  // Releasing clears the buffer pointer, its length and the line count, but keeps the tracking
  // choice and the recorded time, so both can still be read after the buffer is gone.
  EXPECT_EQ(tracked.TrackModTime, 'Y');
  EXPECT_EQ(tracked.IniFileModTime, 1000000000);
  EXPECT_EQ(tracked.pIF, nullptr);
  EXPECT_EQ(tracked.BufferLength, 0);
  EXPECT_EQ(tracked.LineCount, 0);
}

TEST_F(IniTest, DebugLevelTracesTheLoadLineByLine) {
  // At 150 characters the line is longer than the 100 that the "[1]" trace line shows, so the cut
  // is exercised too.
  const std::string longLine = "long=" + Repeat('x', 145);
  std::string path = Write("k=1\n#c\n" + longLine + "\n");
  parms_.LogMode = LOG_LEVEL_DEBUG;
  IniFile ini{};
  ini.TrackModTime = 'N';
  ASSERT_EQ(IniInitFile(&parms_, path.c_str(), &ini), INI_OK);
  IniTermFile(&parms_, &ini);

  // The comment line is not counted, hence LineCount=2. The text takes 4 bytes for "k=1" and 151
  // for the long line, each with its terminator; these 155 bytes dump as five lines of up to 32
  // bytes. The modification time is 0 because the handle started zeroed and is not tracked.
  std::vector<std::string> expected = {
      "I:  IniInitFile()",
      "I:  pINI->LineCount=2",
      "I:  Allocated INI Memory: pINI->BufferLength=" +
          std::to_string(zetini::kTextStart + 4 + longLine.size() + 1) + " p=PTR",
      "I:  IniInitFile() : pINI->IniFileModTime=0",
      "I:  IniInitFile: pINI->pIF ->",
  };
  // The whole text (shorter than 640 bytes), then 96 bytes from each line on.
  expected.insert(expected.end(), (4 + longLine.size() + 1 + 31) / 32, "<dump>");
  // The trace prints each line in a field of 100 characters: the 3 of "k=1" are followed by 97
  // spaces, while the long line below is cut at 100.
  expected.push_back("I:  [0] k=1" + Repeat(' ', 97));
  expected.push_back("I:  IniInitFile: pIF->data ->");
  expected.insert(expected.end(), 96 / 32, "<dump>");
  expected.push_back("I:  [1] " + longLine.substr(0, 100));
  expected.push_back("I:  IniInitFile: pIF->data ->");
  expected.insert(expected.end(), 96 / 32, "<dump>");
  expected.push_back("I:  IniInitFile leaving: rcode=0");
  expected.push_back("I:  IniTermFile()");
  expected.push_back("I:  Freeing INI Memory: p=PTR");
  EXPECT_EQ(Logged(), expected);
}

TEST_F(IniTest, NullHandleIsRefusedWithOneErrorLine) {
  parms_.LogMode = LOG_LEVEL_DEBUG;
  std::string path = Write("k=1\n");
  EXPECT_EQ(IniInitFile(&parms_, path.c_str(), nullptr), INI_FAILED);
  // The entry trace comes before the handle check, so debug level shows both lines. The release
  // further down runs at quiet level and leaves the error line alone.
  EXPECT_EQ(Logged(), (std::vector<std::string>{"I:  IniInitFile()", "<E> pINI is NULL"}));
  ClearLog();
  parms_.LogMode = LOG_LEVEL_QUIET;
  IniTermFile(&parms_, nullptr);
  EXPECT_EQ(Logged(), std::vector<std::string>{"<E> pINI is NULL"});
}

TEST_F(IniTest, ReleaseAfterAFailedLoadAndTwiceReleasesNothingAndLogsNothing) {
  IniFile ini{};
  ini.TrackModTime = 'N';
  ASSERT_EQ(IniInitFile(&parms_, (dir_.path() + "missing").c_str(), &ini), INI_FAILED);
  // Removes the failed load's own error line, so that the empty log below speaks for the two
  // releases only.
  ClearLog();
  IniTermFile(&parms_, &ini);
  IniTermFile(&parms_, &ini);
  EXPECT_TRUE(Logged().empty());
  EXPECT_EQ(ini.pIF, nullptr);
  EXPECT_EQ(ini.BufferLength, 0);
  EXPECT_EQ(ini.LineCount, 0);
}

TEST_F(IniTest, FileOverTheLineLimitIsRefusedAndReadDirectly) {
  // This line plus INI_MAX_LINES lines of "a" comes to one more than the limit, the smallest file
  // that must be refused.
  std::string content = "first=1\n";
  content.reserve(content.size() + 2 * static_cast<std::size_t>(INI_MAX_LINES));
  for (int i = 0; i < INI_MAX_LINES; ++i) content += "a\n";
  std::string path = Write(content);
  parms_.LogMode = LOG_LEVEL_QUIET;
  IniFile ini{};
  ini.TrackModTime = 'N';
  EXPECT_EQ(IniInitFile(&parms_, path.c_str(), &ini), INI_FAILED);
  EXPECT_EQ(ini.pIF, nullptr);
  EXPECT_EQ(ini.LineCount, 0);
  EXPECT_EQ(Logged(), (std::vector<std::string>{
                          "<E> IniFile has too many lines (more than 1049088): " + path,
                          "<E> pINI->pIF is NULL"}));
  // The refusal costs only the buffer: the lookup reads the file by name and finds 1, where the
  // default would be 0.
  EXPECT_EQ(IniGetInt(&ini, "first", 0, path.c_str(), &parms_), 1);
}

// Only a regular file is loaded, and the open never waits: a FIFO (which would hold
// the caller until a writer came) or a directory in the file's place is refused,
// and the reading says so.
TEST_F(IniTest, OnlyARegularFileIsLoadedAndTheOpenNeverWaits) {
  const std::string fifo = dir_.path() + "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, dir_.path()}) {
    SCOPED_TRACE(path);
    parms_.LogMode = LOG_LEVEL_QUIET;
    IniFile ini{};
    ini.TrackModTime = 'N';
    IniReading reading;
    EXPECT_EQ(IniInitFileReading(&parms_, path.c_str(), &ini, &reading), INI_FAILED);
    EXPECT_EQ(ini.pIF, nullptr);
    EXPECT_TRUE(reading.notRegular);
    EXPECT_FALSE(reading.opened);
    EXPECT_NE(reading.error, 0);
    EXPECT_EQ(IniGetInt(&ini, "k", 5, path.c_str(), &parms_), 5);
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define TALVEK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALVEK_ASAN 1
#endif
#endif

// The buffer cannot be had under an address-space limit below its size.
TEST_F(IniTest, FailedAllocationKeepsTheCountWithoutABuffer) {
#ifdef TALVEK_ASAN
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space limit";
#else
  // About 100 MB of text: well over the limit below, even where earlier tests left
  // free memory inside this process.
  constexpr int kLines = 50000;
  std::string path;
  {
    // Released before the limit is set: the limit counts this process's own size.
    std::string content;
    // 2001 bytes a line, times 50000 lines, is about 100 MB, against the 32 MB of headroom that
    // the limit leaves.
    const std::string line = Repeat('a', 2000) + "\n";
    for (int i = 0; i < kLines; ++i) content += line;
    path = Write(content);
  }
  parms_.LogMode = LOG_LEVEL_QUIET;
  // Runs in the child process that EXPECT_EXIT starts, so the lowered limit ends with that child.
  // It leaves through _exit, which skips the destructors and exit handlers inherited from the test
  // process.
  auto load = [&] {
    long pages = 0;
    // The first number in statm is the total size of the process in pages. The limit is set
    // relative to it, because a fixed limit might already be below what the test program occupies.
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    struct rlimit lim;
    lim.rlim_cur = lim.rlim_max =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (32u << 20);
    // Exit code 2 means that the limit could not be set up and 1 that the load behaved wrongly;
    // only 0 passes.
    if (pages == 0 || setrlimit(RLIMIT_AS, &lim) != 0) _exit(2);
    IniFile ini{};
    ini.TrackModTime = 'N';
    int rc = IniInitFile(&parms_, path.c_str(), &ini);
    // Unlike the other refused loads, this one leaves the number of lines found in LineCount
    // although there is no buffer, so a caller cannot take a non-zero count as proof of loaded
    // lines.
    _exit(rc == INI_FAILED && ini.pIF == nullptr && ini.LineCount == kLines ? 0 : 1);
  };
  EXPECT_EXIT(load(), ::testing::ExitedWithCode(0), "");
  // The child wrote these lines to the log file, and the parent reads them back after the child
  // has ended.
  EXPECT_EQ(Logged(), (std::vector<std::string>{"<E> Allocate failed : pINI->pIF is NULL",
                                                "<E> pINI->pIF is NULL"}));
#endif
}

// ---- Read errors: /proc/self/mem is a regular file, and every read of it from its ----
// ---- start fails (nothing is mapped at address 0) ----------------------------------
const char kFailingFile[] = "/proc/self/mem";

std::vector<std::string> RetryLines(const std::string& name, int n) {
  return std::vector<std::string>(n, "W:  Retrying to open the file '" + name + "'");
}

TEST_F(IniTest, LoadRetriesAFailingReadFiveTimesThenGivesUp) {
  const std::string dir = kFailingFile;
  parms_.LogMode = LOG_LEVEL_VERBOSE;  // also shows each failing read
  IniFile ini{};
  ini.TrackModTime = 'N';
  EXPECT_EQ(IniInitFile(&parms_, dir.c_str(), &ini), INI_FAILED);
  EXPECT_EQ(ini.pIF, nullptr);
  EXPECT_EQ(ini.LineCount, 0);

  const std::string readError =
      "W:  fgets: iRecLen=2046 [" + std::to_string(EIO) + " : " + std::strerror(EIO) + "]";
  std::vector<std::string> expected;
  for (int i = 0; i < 5; ++i) {
    expected.push_back(readError);
    expected.push_back(RetryLines(dir, 1)[0]);
  }
  expected.push_back(readError);
  expected.push_back("<E> No valid lines in the IniFile=" + dir);
  expected.push_back("<E> pINI->pIF is NULL");
  EXPECT_EQ(Logged(), expected);
}

TEST_F(IniTest, ReadLineReopensFiveTimesWithoutWaitingThenGivesUp) {
  const std::string dir = kFailingFile;
  MyFile file;
  ASSERT_EQ(IniOpenFile(&file, dir.c_str()), INI_OK);
  std::memset(file.data, 'Z', sizeof file.data);
  EXPECT_EQ(ReadLine(&file, &parms_), 0);
  EXPECT_EQ(file.data[0], '\0');
  if (file.fp != nullptr) std::fclose(file.fp);
  EXPECT_EQ(Logged(), RetryLines(dir, 5));

  // Every getter in file mode goes through the same reader and ends with its default.
  ClearLog();
  char out[8];
  EXPECT_EQ(IniGetInt(nullptr, "k", 4, dir.c_str(), &parms_), 4);
  EXPECT_EQ(IniGetChar(nullptr, "k", 'd', dir.c_str(), &parms_), 'd');
  EXPECT_EQ(IniGetCharSpecial(nullptr, "k", 9, dir.c_str(), &parms_), 9);
  EXPECT_EQ(IniGetString(nullptr, "k", "dd", out, sizeof out, dir.c_str(), &parms_), 2u);
  EXPECT_STREQ(out, "dd");
  EXPECT_EQ(IniGetIntFromSection(nullptr, "A", "k", 4, dir.c_str(), &parms_), 4);
  EXPECT_EQ(IniGetCharFromSection(nullptr, "A", "k", 'd', dir.c_str(), &parms_), 'd');
  EXPECT_EQ(IniGetCharSpecialFromSection(nullptr, "A", "k", 9, dir.c_str(), &parms_), 9);
  EXPECT_EQ(IniGetStringFromSection(nullptr, "A", "k", "dd", out, sizeof out, dir.c_str(),
                                    &parms_),
            2u);
  EXPECT_EQ(Logged().size(), 8u * 5u);
}

// A direct lookup opens only a regular file, without waiting: a named pipe in the
// file's place (whose writer could feed one reading and then another) gives the
// default at once, whatever a writer does.
TEST_F(IniTest, DirectLookupNeverReadsANamedPipe) {
  const std::string fifo = dir_.path() + "pipe.ini";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  char out[64];
  EXPECT_EQ(IniGetStringFromSection(nullptr, "s", "Key", "default", out, sizeof out,
                                    fifo.c_str(), &parms_),
            7u);
  EXPECT_STREQ(out, "default");
  EXPECT_EQ(IniGetInt(nullptr, "Key", 3, fifo.c_str(), &parms_), 3);
  EXPECT_TRUE(Logged().empty());
}

TEST_F(IniTest, RetryReopensAtTheFirstLineOrReportsFiveFailedAttempts) {
  std::string path = Write("#c\nfirst=1\nsecond=2\n");
  MyFile file;
  ASSERT_EQ(IniOpenFile(&file, path.c_str()), INI_OK);
  ASSERT_EQ(ReadLine(&file, &parms_), 1);
  ASSERT_EQ(ReadLine(&file, &parms_), 1);
  EXPECT_STREQ(file.data, "second=2");
  // The stream stood after the last line; after the retry the next read gives "first=1" again,
  // with the comment above it skipped as usual.
  EXPECT_EQ(IniRetryFile(&file, path.c_str(), &parms_), 1);
  EXPECT_EQ(file.iRecLen, 2046);
  ASSERT_EQ(ReadLine(&file, &parms_), 1);
  EXPECT_STREQ(file.data, "first=1");
  std::fclose(file.fp);
  EXPECT_EQ(Logged(), RetryLines(path, 1));

  ClearLog();
  const std::string missing = dir_.path() + "missing.ini";
  ASSERT_EQ(IniOpenFile(&file, path.c_str()), INI_OK);
  // The file is open when the retry starts, but the name given does not exist. All five attempts
  // fail and fp ends up null, so no stream is left to close.
  EXPECT_EQ(IniRetryFile(&file, missing.c_str(), &parms_), 0);
  EXPECT_EQ(file.fp, nullptr);
  EXPECT_EQ(Logged(), RetryLines(missing, 5));
}

// ---- Key lines, values and conversions -----------------------------------------------

struct CharCase {
  std::string content;
  char def;
  char expected;
};

// The first line that starts with the key, followed by a blank or '=', decides. "LogMode on" or an
// empty value ends the search with the default although a good line follows. The bare "LogMode"
// has nothing after the key, does not count as a key line, and the search goes on to the D.
TEST_F(IniTest, CharGetterFollowsTheKeyLineRules) {
  // A value must be one character once trimmed, and letters come back in upper case: "  q  " gives
  // 'Q', while "Verbose" and the quoted 'D' give the default. The byte \xe9 comes back unchanged.
  const CharCase cases[] = {
      {"LogMode=D\n", '?', 'D'},
      {"LogMode = d\n", '?', 'D'},
      {"LogMode x = d\n", '?', 'D'},
      {"LogMode=  q  \n", '?', 'Q'},
      {" LogMode=D\n", '?', '?'},
      {"logmode=D\n", '?', '?'},
      {"LogMode\t=D\n", '?', '?'},
      {"LogModes=D\n", '?', '?'},
      {"#LogMode=D\n", '?', '?'},
      {"LogMode on\nLogMode=D\n", '?', '?'},
      {"LogMode=\nLogMode=D\n", '?', '?'},
      {"LogMode= \t \nLogMode=D\n", '?', '?'},
      {"LogMode\nLogMode=D\n", '?', 'D'},
      {"LogMode=Verbose\n", '?', '?'},
      {"LogMode='D'\n", '?', '?'},
      {"LogMode=v\n", '?', 'V'},
      {"LogMode=7\n", '?', '7'},
      {"LogMode=\xe9\n", '?', '\xe9'},
      {"Other=1\n", 'n', 'n'},
      {"[S]\nLogMode=q\n", '?', 'Q'},
      {"LogMode=d\r\nLogMode=v\n", '?', 'D'},
  };
  for (const auto& c : cases) {
    std::string path = Write(c.content);
    ForEachMode(path, [&](IniFile* h, const std::string& mode) {
      EXPECT_EQ(IniGetChar(h, "LogMode", c.def, path.c_str(), &parms_), c.expected)
          << Show(c.content) << " in " << mode;
    });
  }
}

struct IntCase {
  std::string value;  // the text after "Count="
  int expected;
};

TEST_F(IniTest, IntGetterTakesTheLeadingNumberAndClampsTo32Bits) {
  // The default 77 appears only when nothing is left after trimming. Text without a leading
  // number, such as "abc" or "- 5", counts as a value and gives 0, and numbers beyond the 32-bit
  // range stop at its ends.
  const IntCase cases[] = {
      {" 12", 12},
      {"12abc", 12},
      {"-3", -3},
      {"+5", 5},
      {"0042", 42},
      {"1 2", 1},
      {"abc", 0},
      {"-", 0},
      {"- 5", 0},
      {"", 77},
      {" \t ", 77},
      {"2147483646", 2147483646},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483647", -2147483647},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"99999999999999999999999999", INT32_MAX},
      {"-99999999999999999999999999x", INT32_MIN},
  };
  for (const auto& c : cases) {
    std::string path = Write("Count=" + c.value + "\n");
    ForEachMode(path, [&](IniFile* h, const std::string& mode) {
      EXPECT_EQ(IniGetInt(h, "Count", 77, path.c_str(), &parms_), c.expected)
          << Show(c.value) << " in " << mode;
    });
  }
}

struct SpecialCase {
  std::string value;  // the text after "Sep="
  int expected;
};

TEST_F(IniTest, SpecialCharGetterAcceptsOnlyItsQuotedForms) {
  // 0xAA is not the result of any accepted form below, so getting it back means that the value was
  // refused.
  constexpr int kDef = 0xAA;
  // Blanks are reduced before the form is checked, so two blanks or a tab between quotes arrive as
  // one blank and are accepted. In "x'0x'" the second character is no hex digit; a plain base-16
  // conversion could take "0x" for a prefix, so both positions need their own check.
  const SpecialCase cases[] = {
      {"''", 0},        {"'a'", 'a'},      {"' '", ' '},       {"'  '", ' '},
      {"'\t'", ' '},    {"'''", '\''},     {"X'41'", 65},      {"x'7f'", 127},
      {"X'fF'", 255},   {"  X'41'  ", 65}, {"X'4G'", kDef},    {"X'41", kDef},
      {"'ab'", kDef},   {"a", kDef},       {"'a", kDef},       {"Y'41'", kDef},
      {"X'411'", kDef}, {"X 41'", kDef},   {"x'0x'", kDef},    {"", kDef},
  };
  for (const auto& c : cases) {
    std::string path = Write("Sep=" + c.value + "\n");
    ForEachMode(path, [&](IniFile* h, const std::string& mode) {
      EXPECT_EQ(IniGetCharSpecial(h, "Sep", kDef, path.c_str(), &parms_), c.expected)
          << Show(c.value) << " in " << mode;
    });
  }
}

struct StringCase {
  std::string content;
  const char* def;
  int size;
  std::string expected;
};

TEST_F(IniTest, StringGetterNormalisesCutsAndZeroFills) {
  // The size counts the terminator: size 4 turns "abcdef" into "abc", size 1 leaves an empty
  // string, and a default is cut the same way. In the last two cases "Key=" and 2042 characters
  // fill a record of 2046, so "tail" belongs to the next record and not to the value.
  const StringCase cases[] = {
      {"Key=  a \t b   c \r\n", "dflt", 64, "a b c"},
      {"Key=a=b\n", "dflt", 64, "a=b"},
      {"Key = '#x' ; y\n", "dflt", 64, "'#x' ; y"},
      {"Key=abcdef\n", "dflt", 4, "abc"},
      {"Key=abcdef\n", "dflt", 1, ""},
      {"Other=1\n", "0123456789", 4, "012"},
      {"Key=\n", "dflt", 64, "dflt"},
      {"Key=   \n", "", 64, ""},
      {"Key x=v\nKey=w\n", "dflt", 64, "v"},
      {"Key=" + Repeat('v', 2042) + "\n", "dflt", 4096, Repeat('v', 2042)},
      {"Key=" + Repeat('v', 2042) + "tail\n", "dflt", 4096, Repeat('v', 2042)},
  };
  for (const auto& c : cases) {
    std::string path = Write(c.content);
    ForEachMode(path, [&](IniFile* h, const std::string& mode) {
      SCOPED_TRACE(Show(c.content) + " in " + mode);
      // One byte more than the getter is told about: it must still hold 'Z' afterwards, while the
      // bytes from the end of the text up to the stated size must be zero.
      std::vector<char> dest(static_cast<std::size_t>(c.size) + 1, 'Z');
      std::size_t n = IniGetString(h, "Key", c.def, dest.data(), c.size, path.c_str(), &parms_);
      EXPECT_EQ(n, c.expected.size());
      EXPECT_EQ(std::string(dest.data(), n), c.expected);
      for (int i = static_cast<int>(n); i < c.size; ++i) ASSERT_EQ(dest[i], '\0') << i;
      EXPECT_EQ(dest[c.size], 'Z') << "written past the destination";
    });
  }
}

struct SectionCase {
  std::string content;
  std::string section;
  std::string expected;  // "dflt" when not found
};

TEST_F(IniTest, SectionGetterReadsOnlyTheFirstMatchingSection) {
  const std::string s2044 = Repeat('s', 2044);
  const SectionCase cases[] = {
      {"[A]\nPartner=a\n[B]\nPartner=b\n", "B", "b"},
      {"[A]\nPartner=a\n[B]\nPartner=b\n", "A", "a"},
      {"Partner=top\n[A]\nX=1\n", "A", "dflt"},
      {"[A]\nX=1\n", "A", "dflt"},
      {"[A] \nPartner=a\n", "A", "dflt"},
      {"[ A]\nPartner=a\n", "A", "dflt"},
      {"[a]\nPartner=a\n", "A", "dflt"},
      {"[A]\nX=1\n[A]\nPartner=second\n", "A", "dflt"},
      {"[A]\n[B]\nPartner=b\n", "A", "dflt"},
      {"[A]\n[\nPartner=b\n", "A", "dflt"},
      {"[A]\n#[B]\n;x\n\nPartner=a\n", "A", "a"},
      {"[A]\n Partner=no\nPartner=yes\n", "A", "yes"},
      {"[C:A]\nPartner=c\n[A]\nPartner=a\n", "C:A", "c"},
      {"[C:A]\nPartner=c\n", "A", "dflt"},
      {"[A]\nPartner on\nPartner=a\n", "A", "dflt"},
      {"[]\nPartner=e\n", "", "e"},
      {"[A]\r\nPartner=a\r\n", "A", "a"},
      {"[" + s2044 + "]\nPartner=long\n", s2044, "long"},
      {"[" + s2044 + "]\nPartner=long\n", s2044 + "x", "dflt"},
      {"[" + s2044 + "]\nPartner=long\n", s2044 + "xx", "dflt"},  // header one past its buffer
      {"[" + s2044 + "]\nPartner=long\n", s2044 + Repeat('x', 3000), "dflt"},
      {"[" + s2044 + "x]\nPartner=long\n", s2044 + "x", "dflt"},
  };
  for (const auto& c : cases) {
    std::string path = Write(c.content);
    ForEachMode(path, [&](IniFile* h, const std::string& mode) {
      char out[64];
      IniGetStringFromSection(h, c.section.c_str(), "Partner", "dflt", out, sizeof out,
                              path.c_str(), &parms_);
      EXPECT_EQ(std::string(out), c.expected)
          << Show(c.content) << " section " << Show(c.section.substr(0, 20)) << " ("
          << c.section.size() << " characters) in " << mode;
    });
  }
}

// A header is built only when "[name]" or "[c:name]" fits the header buffer with its
// terminator; its length, else 0.
TEST(IniHeaderTest, HeaderIsBuiltOnlyWhenItFitsItsBuffer) {
  struct Case {
    bool special;
    std::size_t nameLength;
    std::size_t expected;
  };
  const Case cases[] = {
      {false, 2045, 2047}, {false, 2046, 0}, {true, 2043, 2047}, {true, 2044, 0}, {false, 0, 2},
  };
  for (const Case& c : cases) {
    const std::string name = Repeat('n', c.nameLength);
    struct {
      char header[INI_HEADER_SIZE];
      char after;
    } room;
    room.after = '#';
    EXPECT_EQ(zetini::BuildHeader(room.header, c.special, 'c', name.c_str()), c.expected)
        << c.special << " " << c.nameLength;
    EXPECT_EQ(room.after, '#') << c.special << " " << c.nameLength;
  }
}

TEST_F(IniTest, ScopedNumberAndCharacterGettersShareTheSectionRules) {
  // Section C holds values that are present but do not convert, each ending differently: "x" gives
  // the number 0, while "cc" and "q" give the callers' defaults. Section D does not exist, so its
  // lookup gives the default 9.
  std::string path = Write(
      "n=0\nc=z\ns='z'\n[A]\nn=1\nc=a\ns=X'41'\n[B]\nn=-2\nc=b\ns=''\n[C]\nn=x\nc=cc\ns=q\n");
  ForEachMode(path, [&](IniFile* h, const std::string& mode) {
    SCOPED_TRACE(mode);
    const char* f = path.c_str();
    EXPECT_EQ(IniGetIntFromSection(h, "A", "n", 9, f, &parms_), 1);
    EXPECT_EQ(IniGetIntFromSection(h, "B", "n", 9, f, &parms_), -2);
    EXPECT_EQ(IniGetIntFromSection(h, "C", "n", 9, f, &parms_), 0);
    EXPECT_EQ(IniGetIntFromSection(h, "D", "n", 9, f, &parms_), 9);
    EXPECT_EQ(IniGetCharFromSection(h, "A", "c", '?', f, &parms_), 'A');
    EXPECT_EQ(IniGetCharFromSection(h, "B", "c", '?', f, &parms_), 'B');
    EXPECT_EQ(IniGetCharFromSection(h, "C", "c", '?', f, &parms_), '?');
    EXPECT_EQ(IniGetCharSpecialFromSection(h, "A", "s", 7, f, &parms_), 65);
    EXPECT_EQ(IniGetCharSpecialFromSection(h, "B", "s", 7, f, &parms_), 0);
    EXPECT_EQ(IniGetCharSpecialFromSection(h, "C", "s", 7, f, &parms_), 7);
    // The plain getters see the first line of the key, before any section.
    EXPECT_EQ(IniGetInt(h, "n", 9, f, &parms_), 0);
    EXPECT_EQ(IniGetChar(h, "c", '?', f, &parms_), 'Z');
    EXPECT_EQ(IniGetCharSpecial(h, "s", 7, f, &parms_), 'z');
  });
}

// In memory mode a lookup normalises the value in the stored line itself: the line
// keeps its text up to the first '=' and holds the normalised value after it, the
// bytes freed are zero, and a repeated lookup gives the same answer. A header that
// is also a key line ("[A= B]" for the key "[A") opens the section its new text
// names. A file-mode lookup changes nothing.
TEST_F(IniTest, MemoryLookupsNormaliseTheStoredLineInPlace) {
  std::string path = Write("[A= B]\nk = \t in  side \nK= a =1\n[C]\nm=x\n");
  IniFile ini{};
  ini.TrackModTime = 'N';
  ASSERT_EQ(IniInitFile(&parms_, path.c_str(), &ini), INI_OK);
  char out[32];
  // These lookups have to come before those for "[A", which rewrite the header so that "A= B" is
  // no longer found.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    IniGetStringFromSection(&ini, "A= B", "k", "dflt", out, sizeof out, path.c_str(), &parms_);
    EXPECT_STREQ(out, "in side");
  }
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    IniGetString(&ini, "[A", "dflt", out, sizeof out, path.c_str(), &parms_);
    EXPECT_STREQ(out, "B]");
  }
  // The blank before '=' in "k =in side" stays, because only the text after the first '=' is
  // rewritten. Lines that no lookup has matched yet, such as "K= a =1", are still as loaded.
  EXPECT_EQ(StoredLines(ini),
            (std::vector<std::string>{"[A=B]", "k =in side", "K= a =1", "[C]", "m=x"}));
  // The header now reads "[A=B]": that is the section it opens.
  IniGetStringFromSection(&ini, "A=B", "k", "dflt", out, sizeof out, path.c_str(), &parms_);
  EXPECT_STREQ(out, "in side");
  IniGetStringFromSection(&ini, "A= B", "k", "dflt", out, sizeof out, path.c_str(), &parms_);
  EXPECT_STREQ(out, "dflt");
  // "K= a =1" is a line of the key "K= a"; its value "a =1" rewrites it to "K=a =1",
  // which is no longer a line of that key.
  IniGetString(&ini, "K= a", "dflt", out, sizeof out, path.c_str(), &parms_);
  EXPECT_STREQ(out, "a =1");
  // The same call as before with a different answer: the line now starts with "K=a", so the search
  // for "K= a" passes it by.
  IniGetString(&ini, "K= a", "dflt", out, sizeof out, path.c_str(), &parms_);
  EXPECT_STREQ(out, "dflt");
  EXPECT_EQ(IniGetCharFromSection(&ini, "C", "m", '?', path.c_str(), &parms_), 'X');
  IniTermFile(&parms_, &ini);

  // The file itself answers as a fresh load would, at every lookup.
  for (int round = 0; round < 2; ++round) {
    IniGetString(nullptr, "K= a", "dflt", out, sizeof out, path.c_str(), &parms_);
    EXPECT_STREQ(out, "a =1");
    IniGetStringFromSection(nullptr, "A= B", "k", "dflt", out, sizeof out, path.c_str(),
                            &parms_);
    EXPECT_STREQ(out, "in side");
  }
}

// The section index's hash only narrows the search: a longer header whose entry
// carries the wanted header's hash (forged here) is not the wanted section.
TEST_F(IniTest, SectionIndexComparesTheWholeHeaderAfterItsHash) {
  std::string path = Write("[AB]x\nk=longer\n[AB]\nk=exact\n");
  IniFile ini{};
  ini.TrackModTime = 'N';
  ASSERT_EQ(IniInitFile(&parms_, path.c_str(), &ini), INI_OK);
  zetini::Store* store = zetini::StoreOf(&ini);
  ASSERT_NE(store, nullptr);
  ASSERT_EQ(store->headerCount, 2u);
  store->headers[0].hash = zetini::HeaderHash("[AB]");
  char out[32];
  IniGetStringFromSection(&ini, "AB", "k", "dflt", out, sizeof out, path.c_str(), &parms_);
  EXPECT_STREQ(out, "exact");
  IniTermFile(&parms_, &ini);
}

TEST_F(IniTest, FileNameIsReadOnlyWithoutABufferAndAtEachLookup) {
  std::string path = Write("k=1\n");
  IniFile ini{};
  ini.TrackModTime = 'N';
  ASSERT_EQ(IniInitFile(&parms_, path.c_str(), &ini), INI_OK);
  // Replaces the file under the loaded handle, which must go on answering 1, even with a name that
  // does not exist, while the null handle reads the new 2.
  Write("k=2\n");
  EXPECT_EQ(IniGetInt(&ini, "k", 0, "/nonexistent/x.ini", &parms_), 1);
  EXPECT_EQ(IniGetInt(nullptr, "k", 0, path.c_str(), &parms_), 2);
  testing_support::RemoveFile(path);
  EXPECT_EQ(IniGetInt(&ini, "k", 0, path.c_str(), &parms_), 1);
  EXPECT_EQ(IniGetInt(nullptr, "k", 0, path.c_str(), &parms_), 0);
  IniTermFile(&parms_, &ini);
  // After the release the handle has no buffer and turns to the named file as a null handle does.
  // That file has been removed, so the default comes back.
  EXPECT_EQ(IniGetInt(&ini, "k", 0, path.c_str(), &parms_), 0);
  EXPECT_TRUE(Logged().empty()) << "a missing file in a lookup logs nothing";
}

}  // namespace

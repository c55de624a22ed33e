// Section queries and extraction: exact headers, header patterns, the body copied
// into a destination (another handle, or the source itself), the refusals that
// leave the destination as it was, and the entry and matcher lines. Every query is
// answered by a loaded handle, a null handle and a handle without a buffer.
#include "common/zetinisq.hpp"

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/zetio.hpp"
#include "gtest/gtest.h"
#include "tests/support.hpp"

namespace {

using testing_support::Repeat;
using testing_support::Show;
using testing_support::StoredLines;

// Every byte of the handle's block, whatever LineCount says.
std::string AllBytes(const IniFile& ini) {
  return ini.pIF == nullptr ? std::string() : std::string(ini.pIF, ini.BufferLength);
}

class SectionTest : public testing_support::LogFileTest {
 protected:
  std::string Write(const std::string& content, const std::string& name = "t.ini") {
    return dir_.Write(name, content);
  }
  void ClearLog() const { testing_support::RemoveFile(log_); }

  // Loads path into a fresh handle; the caller releases it.
  IniFile Load(const std::string& path) {
    IniFile ini{};
    ini.TrackModTime = 'N';
    EXPECT_EQ(IniInitFile(&parms_, path.c_str(), &ini), INI_OK) << path;
    return ini;
  }

  // Runs check with a loaded handle, a null handle and a handle without a buffer.
  void ForEachMode(const std::string& path,
                   const std::function<void(const IniFile*, const std::string& mode)>& check) {
    testing_support::ForEachIniMode(&parms_, path, check);
  }
};

// ---- Exact query -----------------------------------------------------------------

struct QueryCase {
  std::string content;
  std::string name;
  char type;
  int expected;
};

TEST_F(SectionTest, ExactQueryMatchesTheWholeHeaderLineByteForByte) {
  const std::string x2044 = Repeat('x', 2044);
  const std::string y2042 = Repeat('y', 2042);
  const std::string longFile = "[" + x2044 + "]\n[C:" + y2042 + "]\n";
  const QueryCase cases[] = {
      {"[A]\nk=1\n", "A", ' ', 1},
      {"[A]\nk=1\n", "a", ' ', 0},
      {"[A] \nk=1\n", "A", ' ', 0},
      {"[ A]\nk=1\n", "A", ' ', 0},
      {"#[A]\nk=1\n", "A", ' ', 0},
      {";[A]\nk=1\n", "A", ' ', 0},
      {"k=[A]\n", "A", ' ', 0},
      {"[A]\r\nk=1\r\n", "A", ' ', 1},
      {"k=1\n[B]\n[A]\n", "A", ' ', 1},
      {"[]\n", "", ' ', 1},
      {"[C:A]\nk=1\n", "A", 'C', 1},
      {"[C:A]\nk=1\n", "A", ' ', 0},
      {"[C:A]\nk=1\n", "A", 'D', 0},
      {"[C:A]\nk=1\n", "A", 'c', 0},
      {"[C:A]\nk=1\n", "C:A", ' ', 1},  // a regular name may hold the colon
      {"[A]\nk=1\n", "A", 'C', 0},
      {"[C:]\n", "", 'C', 1},
      {"[\n", "", '\0', 0},  // a NUL type is never in a line
      // The longest headers a kept line (2046 characters) can hold, and one more.
      {longFile, x2044, ' ', 1},
      {longFile, x2044 + "x", ' ', 0},
      {longFile, x2044 + "xx", ' ', 0},  // too long for the header buffer: refused
      {longFile, Repeat('x', 100000), ' ', 0},
      {longFile, y2042, 'C', 1},
      {longFile, y2042 + "y", 'C', 0},
      {longFile, y2042 + "yy", 'C', 0},  // refused
  };
  for (const auto& c : cases) {
    std::string path = Write(c.content);
    ForEachMode(path, [&](const IniFile* h, const std::string& mode) {
      EXPECT_EQ(IniSectionExists(h, c.name.c_str(), c.type, path.c_str(), &parms_), c.expected)
          << Show(c.content.substr(0, 40)) << " name " << Show(c.name.substr(0, 20)) << " ("
          << c.name.size() << " characters) type " << Show(std::string(1, c.type)) << " in "
          << mode;
    });
  }
}

TEST_F(SectionTest, VariantsCalledDirectlyKeepTheirHeaderForm) {
  std::string path = Write("[ :A]\n[B]\n");
  ForEachMode(path, [&](const IniFile* h, const std::string& mode) {
    SCOPED_TRACE(mode);
    const char* f = path.c_str();
    // Special with a blank type is "[ :name]"; Regular ignores the type.
    EXPECT_EQ(IniSectionExistsSpecial(h, "A", ' ', f, &parms_), 1);
    EXPECT_EQ(IniSectionExistsRegular(h, "B", 'C', f, &parms_), 1);
    EXPECT_EQ(IniSectionExistsWildcardSpecial(h, "A", ' ', "l", f, &parms_), 1);
    EXPECT_EQ(IniSectionExistsWildcardRegular(h, "B", 'C', "l", f, &parms_), 1);
    EXPECT_EQ(IniSectionExistsSpecial(h, "B", ' ', f, &parms_), 0);
  });
}

TEST_F(SectionTest, UnreadableFilesAndNullNamesGiveZero) {
  const std::string missing = dir_.path() + "missing.ini";
  // A regular file that opens, but every read of it fails.
  const std::string dir = "/proc/self/mem";
  for (const std::string& f : {missing, dir}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(IniSectionExists(nullptr, "A", ' ', f.c_str(), &parms_), 0);
    EXPECT_EQ(IniSectionExists(nullptr, "A", 'C', f.c_str(), &parms_), 0);
    EXPECT_EQ(IniSectionExistsWildcard(nullptr, "A", ' ', "l", f.c_str(), &parms_), 0);
    EXPECT_EQ(IniSectionExistsWildcard(nullptr, "A", 'C', "l", f.c_str(), &parms_), 0);
  }
  // The failing file: each query's reader reopens it five times, then gives up.
  std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 4u * 5u);
  for (const auto& m : messages) EXPECT_EQ(m, "Retrying to open the file '" + dir + "'");

  std::string path = Write("[*]\n");
  ForEachMode(path, [&](const IniFile* h, const std::string& mode) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(IniSectionExists(h, nullptr, ' ', path.c_str(), &parms_), 0);
    EXPECT_EQ(IniSectionExistsWildcard(h, nullptr, ' ', "l", path.c_str(), &parms_), 0);
    EXPECT_EQ(IniSectionExistsWildcard(h, "any", ' ', nullptr, path.c_str(), &parms_), 1);
  });
}

// ---- Wildcard query --------------------------------------------------------------

TEST_F(SectionTest, WildcardQueryReadsHeadersAsPatternsOfTheirKind) {
  const std::string longName = Repeat('n', 5000);
  const QueryCase cases[] = {
      {"[SYS*]\n", "SYSTEM", ' ', 1},
      {"[SYS*]\n", "SYS", ' ', 1},
      {"[SYS*]\n", "SY", ' ', 0},
      {"[SYS*]\n", "sys", ' ', 0},
      {"[*]\n", "anything", ' ', 1},
      {"[*]\n", "", ' ', 1},
      {"[*]\n", longName, ' ', 1},  // the name is matched, never copied
      {"[A?C]\n", "ABC", ' ', 1},
      {"[A]\n", "A", ' ', 1},
      {"[A] \n", "A", ' ', 0},  // the pattern is "A]"
      {"[A)\n", "A", ' ', 1},   // whatever the last character is
      // At most one character after the opening part: the empty pattern.
      {"[A\n", "", ' ', 1},
      {"[A\n", "A", ' ', 0},
      {"[\n", "", ' ', 1},
      {"[]\n", "x", ' ', 0},
      {"[C:\n", "", 'C', 1},
      {"[C:x\n", "", 'C', 1},
      {"[C:x\n", "x", 'C', 0},
      // Special headers: only their own type is tried.
      {"[C:TO.*]\n", "TO.QM1", 'C', 1},
      {"[D:TO.*]\n", "TO.QM1", 'C', 0},
      {"[D:TO.*]\n[C:TO.*]\n", "TO.QM1", 'C', 1},
      {"[TO.*]\n", "TO.QM1", 'C', 0},
      {"[CXTO.*]\n", "TO.QM1", 'C', 0},  // no colon: not a header of type C
      // A regular query reads special headers too, type and colon in the pattern.
      {"[C:TO.*]\n", "TO.QM1", ' ', 0},
      {"[C:TO.*]\n", "C:TO.QM1", ' ', 1},
      // A malformed pattern is no match; the next header is still tried.
      {"[[abc]\n", "a", ' ', 0},
      {"[[abc]\n[A*]\n", "AB", ' ', 1},
      {"#[*]\nk=[*]\n", "x", ' ', 0},
      {"k=1\n", "", ' ', 0},
  };
  for (const auto& c : cases) {
    std::string path = Write(c.content);
    ForEachMode(path, [&](const IniFile* h, const std::string& mode) {
      EXPECT_EQ(IniSectionExistsWildcard(h, c.name.c_str(), c.type, "Channel", path.c_str(),
                                         &parms_),
                c.expected)
          << Show(c.content) << " name " << Show(c.name.substr(0, 20)) << " type "
          << Show(std::string(1, c.type)) << " in " << mode;
    });
  }
}

TEST_F(SectionTest, WildcardQueryStopsAtTheFirstMatchingHeader) {
  std::string path = Write("[X*]\n[D:A*]\n[A*]\n[*]\n");
  parms_.LogMode = LOG_LEVEL_VERBOSE;
  ForEachMode(path, [&](const IniFile* h, const std::string& mode) {
    SCOPED_TRACE(mode);
    ClearLog();
    EXPECT_EQ(IniSectionExistsWildcard(h, "AB", ' ', "Channel", path.c_str(), &parms_), 1);
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "Regular expression failed on literal: Channel is AB and "
                              "pattern is X*",
                              "Regular expression failed on literal: Channel is AB and "
                              "pattern is D:A*",
                              "Regular expression matched Channel of AB to pattern: A*"}));
  });
}

// ---- Entry lines -------------------------------------------------------------------

TEST_F(SectionTest, EveryOperationLogsItsNameOnEntryAtDebugLevel) {
  std::string path = Write("[A]\nk=1\n[C:A]\nk=2\n");
  IniFile src = Load(path);
  IniFile dest = Load(path);
  const char* f = path.c_str();
  struct EntryCase {
    const char* first;
    const char* second;
    std::function<void()> call;
  };
  const EntryCase cases[] = {
      {"IniSectionExists()", "IniSectionExistsRegular()",
       [&] { IniSectionExists(&src, "A", ' ', f, &parms_); }},
      {"IniSectionExists()", "IniSectionExistsSpecial()",
       [&] { IniSectionExists(&src, "A", 'C', f, &parms_); }},
      {"IniSectionExistsWildcard()", "IniSectionExistsWildcardRegular()",
       [&] { IniSectionExistsWildcard(&src, "A", ' ', "l", f, &parms_); }},
      {"IniSectionExistsWildcard()", "IniSectionExistsWildcardSpecial()",
       [&] { IniSectionExistsWildcard(&src, "A", 'C', "l", f, &parms_); }},
      {"IniExtractSection()", "IniExtractSectionRegular()",
       [&] { IniExtractSection(&dest, &src, "A", ' ', "l", f, &parms_); }},
      {"IniExtractSection()", "IniExtractSectionSpecial()",
       [&] { IniExtractSection(&dest, &src, "A", 'C', "l", f, &parms_); }},
      {"IniSectionExistsRegular()", nullptr,
       [&] { IniSectionExistsRegular(&src, "A", ' ', f, &parms_); }},
      {"IniSectionExistsWildcardSpecial()", nullptr,
       [&] { IniSectionExistsWildcardSpecial(&src, "A", 'C', "l", f, &parms_); }},
      {"IniExtractSectionRegular()", nullptr,
       [&] { IniExtractSectionRegular(&dest, &src, "A", ' ', "l", f, &parms_); }},
  };
  for (int level : {LOG_LEVEL_DEBUG, LOG_LEVEL_VERBOSE}) {
    parms_.LogMode = level;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.first) + " at level " + std::to_string(level));
      ClearLog();
      c.call();
      std::vector<std::string> m = Messages();
      if (level == LOG_LEVEL_VERBOSE) {
        for (const auto& line : m) EXPECT_EQ(line.find("()"), std::string::npos) << line;
        continue;
      }
      ASSERT_GE(m.size(), c.second ? 2u : 1u);
      EXPECT_EQ(m[0], c.first);
      if (c.second) {
        EXPECT_EQ(m[1], c.second);
      } else if (m.size() > 1) {
        EXPECT_EQ(m[1].find("()"), std::string::npos) << m[1];
      }
    }
  }
  IniTermFile(&parms_, &src);
  IniTermFile(&parms_, &dest);
}

// ---- Extraction ------------------------------------------------------------------

struct ExtractCase {
  std::string content;
  std::string name;
  char type;
  int expected;
  std::vector<std::string> body;  // when extracted
};

const ExtractCase kExtractCases[] = {
    {"[A]\nk=1\n[B]\nk=2\nm=3\n", "B", ' ', 1, {"k=2", "m=3"}},
    {"[A]\nk=1\n[B]\nk=2\nm=3\n", "A", ' ', 1, {"k=1"}},
    {"[A]\nk=1\n[B]\nk=2\nm=3\n", "Z", ' ', 0, {}},
    {"[A]\n[B]\nk=2\n", "A", ' ', 1, {}},  // a header right after the header
    {"k=0\n[A]\n", "A", ' ', 1, {}},        // the header is the last line
    {"[A]\n#c\n\n  \nk=1\n[\nm=2\n", "A", ' ', 1, {"  ", "k=1"}},
    {"[SYS*]\nk=1\n[*]\nk=2\n", "SYSTEM", ' ', 1, {"k=1"}},
    {"[SYS*]\nk=1\n[*]\nk=2\n", "OTHER", ' ', 1, {"k=2"}},
    {"[A]\nk=1\n[A]\nk=2\n", "A", ' ', 1, {"k=1"}},
    {"[C:A]\nk=1\n[A]\nk=2\n", "A", 'C', 1, {"k=1"}},
    {"[C:A]\nk=1\n[A]\nk=2\n", "A", ' ', 1, {"k=2"}},
    {"[C:A]\nk=1\n[A]\nk=2\n", "A", 'D', 0, {}},
    {"[C:TO.*]\nk=1\n[D:x]\nm=2\n", "TO.QM1", 'C', 1, {"k=1"}},  // any '[' ends it
    {"[[bad]\nk=1\n[*]\nk=2\n", "x", ' ', 1, {"k=2"}},
    {"[A]\nk=1\n[B]\n" + Repeat('v', 2046) + "\nm\n", "B", ' ', 1, {Repeat('v', 2046), "m"}},
};

// dest holds the body, and its count says so.
void ExpectBody(const IniFile& dest, const std::vector<std::string>& body) {
  EXPECT_EQ(StoredLines(dest), body);
  EXPECT_EQ(dest.LineCount, static_cast<std::int32_t>(body.size()));
}

std::string Describe(const ExtractCase& c) {
  return Show(c.content) + " name " + Show(c.name) + " type " + Show(std::string(1, c.type));
}

TEST_F(SectionTest, ExtractionCopiesTheBodyOfTheFirstMatchingSection) {
  for (const auto& c : kExtractCases) {
    SCOPED_TRACE(Describe(c));
    std::string path = Write(c.content);
    const char* f = path.c_str();
    IniFile source = Load(path);
    const std::string sourceBytes = AllBytes(source);

    // From a loaded source and from the file itself, into another handle loaded
    // from the same file; then the source narrowed in place.
    for (bool fromFile : {false, true}) {
      SCOPED_TRACE(fromFile ? "null source" : "loaded source");
      IniFile dest = Load(path);
      char* const buffer = dest.pIF;
      const std::int32_t length = dest.BufferLength;
      const std::string before = AllBytes(dest);
      EXPECT_EQ(IniExtractSection(&dest, fromFile ? nullptr : &source, c.name.c_str(), c.type,
                                  "Channel", f, &parms_),
                c.expected);
      EXPECT_EQ(dest.pIF, buffer);
      EXPECT_EQ(dest.BufferLength, length);
      if (c.expected == 1) {
        ExpectBody(dest, c.body);
      } else {
        EXPECT_EQ(AllBytes(dest), before);
        EXPECT_EQ(dest.LineCount, source.LineCount);
      }
      EXPECT_EQ(AllBytes(source), sourceBytes) << "the source changed";
      IniTermFile(&parms_, &dest);
    }

    const std::int32_t lines = source.LineCount;
    EXPECT_EQ(IniExtractSection(&source, &source, c.name.c_str(), c.type, "Channel", f,
                                &parms_),
              c.expected);
    if (c.expected == 1) {
      ExpectBody(source, c.body);
    } else {
      EXPECT_EQ(AllBytes(source), sourceBytes);
      EXPECT_EQ(source.LineCount, lines);
    }
    IniTermFile(&parms_, &source);
  }
}

TEST_F(SectionTest, NarrowedHandleAnswersTheGettersForThatSectionOnly) {
  std::string path = Write("[A]\nk=1\n[B]\nk=2\nm=3\n");
  IniFile h = Load(path);
  ASSERT_EQ(h.LineCount, 5);
  const char* f = path.c_str();
  ASSERT_EQ(IniExtractSection(&h, &h, "B", ' ', "Channel", f, &parms_), 1);
  EXPECT_EQ(h.LineCount, 2);
  // The file name is not read while the handle holds a buffer.
  EXPECT_EQ(IniGetInt(&h, "k", -1, "/nonexistent", &parms_), 2);
  EXPECT_EQ(IniGetInt(&h, "m", -1, "/nonexistent", &parms_), 3);
  // Only the body is left, no header: a second extraction finds none.
  EXPECT_EQ(IniExtractSection(&h, &h, "*", ' ', "Channel", f, &parms_), 0);
  EXPECT_EQ(h.LineCount, 2);
  IniTermFile(&parms_, &h);

  h = Load(path);
  ASSERT_EQ(IniExtractSection(&h, nullptr, "A", ' ', "Channel", f, &parms_), 1);
  EXPECT_EQ(IniGetInt(&h, "k", -1, "/nonexistent", &parms_), 1);
  EXPECT_EQ(IniGetInt(&h, "m", -1, "/nonexistent", &parms_), -1);
  IniTermFile(&parms_, &h);

  path = Write("[A]\n[B]\nk=2\n");
  h = Load(path);
  ASSERT_EQ(IniExtractSection(&h, &h, "A", ' ', "Channel", path.c_str(), &parms_), 1);
  EXPECT_EQ(h.LineCount, 0);
  char out[8];
  EXPECT_EQ(IniGetInt(&h, "k", -1, "/nonexistent", &parms_), -1);
  EXPECT_EQ(IniGetString(&h, "k", "d", out, sizeof out, "/nonexistent", &parms_), 1u);
  EXPECT_EQ(IniSectionExists(&h, "B", ' ', "/nonexistent", &parms_), 0);
  IniTermFile(&parms_, &h);
}

TEST_F(SectionTest, RefusedExtractionLeavesTheDestinationAsItWas) {
  const std::string path = Write("[A]\nk=1\n[B]\nk=2\n");
  const std::string missing = dir_.path() + "missing.ini";
  const std::string dir = dir_.path() + "adir";
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  IniFile source = Load(path);
  IniFile empty{};
  empty.TrackModTime = 'N';
  EXPECT_EQ(IniExtractSection(nullptr, &source, "A", ' ', "l", path.c_str(), &parms_), 0);
  EXPECT_EQ(IniExtractSection(nullptr, nullptr, "A", ' ', "l", path.c_str(), &parms_), 0);

  struct Refusal {
    const char* what;
    bool destWithoutBuffer;
    const IniFile* source;
    std::string file;
    const char* name;
  };
  const Refusal refusals[] = {
      {"destination without buffer, loaded source", true, &source, path, "A"},
      {"destination without buffer, null source", true, nullptr, path, "A"},
      {"source without buffer", false, &empty, path, "A"},
      {"missing file", false, nullptr, missing, "A"},
      {"unreadable file", false, nullptr, dir, "A"},
      {"null name", false, &source, path, nullptr},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.what);
    IniFile dest = r.destWithoutBuffer ? IniFile{} : Load(path);
    dest.LineCount = r.destWithoutBuffer ? 3 : dest.LineCount;
    const IniFile was = dest;
    const std::string bytes = AllBytes(dest);
    EXPECT_EQ(IniExtractSection(&dest, r.source, r.name, ' ', "l", r.file.c_str(), &parms_), 0);
    EXPECT_EQ(dest.pIF, was.pIF);
    EXPECT_EQ(dest.BufferLength, was.BufferLength);
    EXPECT_EQ(dest.LineCount, was.LineCount);
    if (dest.pIF) {
      EXPECT_EQ(AllBytes(dest), bytes);
    }
    IniTermFile(&parms_, &dest);
  }
  IniTermFile(&parms_, &source);
}

// A destination with room for fewer bytes than the body's text, however few its
// lines, receives the body whole: its block grows to it (never cut, never written
// past the block). Among them a destination of 10 short lines and a body of 2 long
// ones.
TEST_F(SectionTest, ExtractionIntoASmallerDestinationGrowsIt) {
  const std::string longA(1500, 'a'), longB(1505, 'b');
  const std::string path =
      Write("[A]\nk=1\nk=2\nk=3\n[B]\nm=1\n[C]\nx=" + longA + "\ny=" + longB + "\n");
  IniFile source = Load(path);
  struct CapacityCase {
    int destLines;
    const char* name;
    std::vector<std::string> body;
  };
  const CapacityCase cases[] = {
      {3, "A", {"k=1", "k=2", "k=3"}}, {2, "A", {"k=1", "k=2", "k=3"}},
      {1, "A", {"k=1", "k=2", "k=3"}}, {1, "B", {"m=1"}},
      {4, "A", {"k=1", "k=2", "k=3"}}, {10, "C", {"x=" + longA, "y=" + longB}},
  };
  for (const auto& c : cases) {
    for (bool fromFile : {false, true}) {
      SCOPED_TRACE(std::to_string(c.destLines) + " lines, section " + c.name +
                   (fromFile ? ", null source" : ", loaded source"));
      std::string destFile;
      for (int i = 0; i < c.destLines; ++i) destFile += "d=" + std::to_string(i) + "\n";
      IniFile dest = Load(Write(destFile, "dest.ini"));
      ASSERT_EQ(dest.LineCount, c.destLines);
      ClearLog();
      EXPECT_EQ(IniExtractSection(&dest, fromFile ? nullptr : &source, c.name, ' ', "l",
                                  path.c_str(), &parms_),
                1);
      EXPECT_EQ(StoredLines(dest), c.body);
      EXPECT_EQ(dest.LineCount, static_cast<std::int32_t>(c.body.size()));
      EXPECT_TRUE(Messages().empty());
      char value[8];
      EXPECT_EQ(IniGetString(&dest, c.body[0].substr(0, 1).c_str(), "", value, sizeof value,
                             "", &parms_),
                c.body[0].size() - 2 < sizeof value - 1 ? c.body[0].size() - 2 : sizeof value - 1);
      IniTermFile(&parms_, &dest);
    }
  }
  IniTermFile(&parms_, &source);
}

// A memory-mode lookup normalises the value in the stored line, so an extraction
// after it copies the normalised line; the file itself, and a source loaded afresh,
// still hold the line as written.
TEST_F(SectionTest, ExtractionAfterALookupCopiesTheNormalisedLine) {
  const std::string path = Write("[A]\nk =  a \t b \nm=1\n[B]\nk=2\n");
  const char* f = path.c_str();
  const std::vector<std::string> written = {"k =  a \t b ", "m=1"};
  const std::vector<std::string> normalised = {"k =a b", "m=1"};
  char out[16];
  for (bool lookupFirst : {false, true}) {
    SCOPED_TRACE(lookupFirst ? "after a lookup" : "without a lookup");
    IniFile source = Load(path);
    if (lookupFirst) {
      EXPECT_EQ(IniGetStringFromSection(&source, "A", "k", "", out, sizeof out, f, &parms_), 3u);
      EXPECT_STREQ(out, "a b");
    }
    IniFile dest = Load(path);
    ASSERT_EQ(IniExtractSection(&dest, &source, "A", ' ', "l", f, &parms_), 1);
    EXPECT_EQ(StoredLines(dest), lookupFirst ? normalised : written);
    IniTermFile(&parms_, &dest);
    dest = Load(path);
    ASSERT_EQ(IniExtractSection(&dest, nullptr, "A", ' ', "l", f, &parms_), 1);
    EXPECT_EQ(StoredLines(dest), written);
    IniTermFile(&parms_, &dest);
    ASSERT_EQ(IniExtractSection(&source, &source, "A", ' ', "l", f, &parms_), 1);
    EXPECT_EQ(StoredLines(source), lookupFirst ? normalised : written);
    IniTermFile(&parms_, &source);
  }
}

}  // namespace

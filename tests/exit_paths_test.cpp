// The exit's path rules, each checked against the values the design gives: the
// 128-character exit directory, a 512-character file name, queue manager names of
// 48 characters and the per-channel suffixes.
#include "exit/paths.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/fixed.hpp"
#include "tests/support.hpp"

namespace {

using testing_support::Repeat;
using testing_support::Show;

constexpr char kUntouched[] = "untouched/";

struct HomeCase {
  bool set;          // false: TALVEK_HOME unset
  std::string home;
  HomeDirectory result;
  std::string dir;  // the directory afterwards
};

TEST(ExitDirectoryFromHome, Table) {
  const std::string d127 = "/" + Repeat('h', 126);  // with its '/' added: 128 characters
  const std::string d128 = "/" + Repeat('h', 127);
  const HomeCase cases[] = {
      {false, "", HomeDirectory::kUnset, kUntouched},
      {true, "/opt/exits/", HomeDirectory::kSet, "/opt/exits/"},
      {true, "/opt/exits", HomeDirectory::kSet, "/opt/exits/"},
      {true, "/opt/exits   ", HomeDirectory::kSet, "/opt/exits/"},
      {true, "/opt/exits/  ", HomeDirectory::kSet, "/opt/exits/"},
      {true, "", HomeDirectory::kSet, ""},
      {true, "   ", HomeDirectory::kSet, ""},
      {true, "rel", HomeDirectory::kSet, "rel/"},
      {true, d127, HomeDirectory::kSet, d127 + "/"},
      {true, d127 + "/", HomeDirectory::kSet, d127 + "/"},
      {true, d127 + "/   ", HomeDirectory::kSet, d127 + "/"},
      // One more character and the directory with its '/' no longer fits the field:
      // refused, not cut (cut, it would name another directory).
      {true, d128, HomeDirectory::kTooLong, kUntouched},
      {true, d128 + "/", HomeDirectory::kTooLong, kUntouched},
  };
  for (const HomeCase& c : cases) {
    char dir[kExitPathSize];
    CopyText(dir, kUntouched);
    const std::string shown = c.set ? Show(c.home) : "unset";
    EXPECT_EQ(ExitDirectoryFromHome(c.set ? c.home.c_str() : nullptr, dir), c.result) << shown;
    EXPECT_EQ(std::string(dir), c.dir) << shown;
  }
}

TEST(ConfigFilePath, IsTheDirectoryAndTheFileName) {
  char file[kIniFileNameSize];
  ConfigFilePath("/var/mqm/exits64/", file);
  EXPECT_STREQ(file, "/var/mqm/exits64/talvek.ini");
  ConfigFilePath("", file);
  EXPECT_STREQ(file, "talvek.ini");
  const std::string longest = "/" + Repeat('h', 126) + "/";
  ConfigFilePath(longest.c_str(), file);
  EXPECT_EQ(std::string(file), longest + "talvek.ini");
}

TEST(ChadDirectoryFits, LimitWithItsFinalSlash) {
  // 512 characters of a file name, less a 48-character queue manager name and the
  // 13 characters of ".clusrcvr.ini": 451 for the directory with its '/'.
  struct Case {
    std::string value;
    bool fits;
  } const cases[] = {
      {"", true},
      {"/", true},
      {"/" + Repeat('c', 449) + "/", true},  // 451
      {"/" + Repeat('c', 449), true},        // 451 with the '/' the exit adds
      {"/" + Repeat('c', 450) + "/", false}, // 452
      {"/" + Repeat('c', 450), false},       // 452 with its '/'
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChadDirectoryFits(c.value), c.fits) << c.value.size() << " characters";
  }
}

TEST(ChannelFileDirectory, TheSwitchTheValueAndTheExitDirectory) {
  const std::string exitDir = "/" + Repeat('e', 126) + "/";  // 128 characters
  const std::string fits = "/" + Repeat('c', 449);         // 451 with its '/'
  const std::string tooLong = "/" + Repeat('c', 450);      // 452 with its '/'
  struct Case {
    bool use;
    std::string value;
    bool ok;
    std::string dir;
  } const cases[] = {
      {true, "/var/chl", true, "/var/chl/"},
      {true, "/var/chl/", true, "/var/chl/"},
      {true, fits, true, fits + "/"},
      {true, fits + "/", true, fits + "/"},
      // Refused, not cut: cut, it would name other files.
      {true, tooLong, false, exitDir},
      {true, tooLong + "/", false, exitDir},
      {true, "", true, ""},
      // Off, the value is no concern: the exit directory holds the files.
      {false, "/var/chl", true, exitDir},
      {false, tooLong, true, exitDir},
  };
  for (const Case& c : cases) {
    char dir[kChadPathSize];
    CopyText(dir, kUntouched);
    EXPECT_EQ(ChannelFileDirectory(c.use, c.value, exitDir.c_str(), dir), c.ok)
        << c.use << " " << c.value.size();
    EXPECT_EQ(std::string(dir), c.dir) << c.use << " " << c.value.size();
  }
}

TEST(ChannelFileBaseName, LowerCaseAndRefusedNames) {
  struct Case {
    std::string qmgr;
    BaseNameProblem problem;
    std::string lower;
  } const cases[] = {
      {"QM1", BaseNameProblem::kNone, "qm1"},
      {"qm1", BaseNameProblem::kNone, "qm1"},
      // Only A to Z change: the bytes just outside them and 0x80 and up stay.
      {"A@Z[az`{QM", BaseNameProblem::kNone, "a@z[az`{qm"},
      {"QM.\xC4", BaseNameProblem::kNone, "qm.\xC4"},
      {"QM_1%2", BaseNameProblem::kNone, "qm_1%2"},
      // The first 48 characters name the file; the queue manager field holds no more.
      {Repeat('Q', 49), BaseNameProblem::kNone, Repeat('q', 48)},
      {"QM/..", BaseNameProblem::kSlash, "qm/.."},
      {"../QM", BaseNameProblem::kSlash, "../qm"},
      {"QM\n1", BaseNameProblem::kControl, "qm\n1"},
      {"QM\x7F", BaseNameProblem::kControl, "qm\x7F"},
      {"QM\\1", BaseNameProblem::kBackslash, "qm\\1"},
      // A '/' past the 48 characters is not part of the name.
      {Repeat('Q', 48) + "/", BaseNameProblem::kNone, Repeat('q', 48)},
  };
  for (const Case& c : cases) {
    char lower[kQMgrNameSize];
    EXPECT_EQ(ChannelFileBaseName(c.qmgr.c_str(), lower), c.problem) << Show(c.qmgr);
    EXPECT_EQ(std::string(lower), c.lower) << Show(c.qmgr);
  }
}

TEST(ChannelFilePath, LongestNameFitsWhole) {
  char file[kChlIniFileSize];
  ChannelFilePath("/var/mqm/exits64/", "qm1", ".receiver.ini", file);
  EXPECT_STREQ(file, "/var/mqm/exits64/qm1.receiver.ini");
  ChannelFilePath("", "talvek", ".svrconn.ini", file);
  EXPECT_STREQ(file, "talvek.svrconn.ini");
  // The longest directory the rule allows, the longest name and suffix: 512
  // characters, none of them cut.
  const std::string dir = "/" + Repeat('c', 449) + "/";
  const std::string name = Repeat('q', 48);
  ChannelFilePath(dir.c_str(), name.c_str(), ".clusrcvr.ini", file);
  EXPECT_EQ(std::string(file), dir + name + ".clusrcvr.ini");
  EXPECT_EQ(std::string(file).size(), 512u);
}

// The per-channel files' suffixes, as the design names them.
TEST(ChannelFileSuffixes, AreTheDesignsOwn) {
  EXPECT_EQ(kLongestChlSuffix, std::string(".clusrcvr.ini").size());
  EXPECT_STREQ(kChlIniFallbackName, "talvek");
  EXPECT_STREQ(kIniFileBaseName, "talvek.ini");
}

}  // namespace

// The schema's list fitting: a ';'-separated pattern list longer than its field
// keeps whole patterns only, and names the ones it drops.
#include "exit/schema.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/support.hpp"

namespace {

using testing_support::Repeat;
using testing_support::Show;

struct FitCase {
  std::string list;
  std::size_t capacity;
  std::string kept;     // the list as kept
  std::string dropped;  // what DroppedPatterns names
};

TEST(FitPatternList, KeepsWholePatternsOnly) {
  const std::string a2046 = Repeat('a', 2046);  // a pattern list field's capacity
  const FitCase cases[] = {
      {"", 0, "", ""},
      {"", 5, "", ""},
      {"a;bb;ccc", 8, "a;bb;ccc", ""},  // exactly fits
      {"a;bb;ccc", 9, "a;bb;ccc", ""},
      {"a;bb;ccc", 7, "a;bb", "ccc"},   // one short: the last pattern goes whole
      {"a;bb;ccc", 5, "a;bb", "ccc"},   // the ';' after bb just fits
      {"a;bb;ccc", 4, "a;bb", "ccc"},
      {"a;bb;ccc", 3, "a", "bb;ccc"},
      {"a;bb;ccc", 1, "a", "bb;ccc"},
      {"a;bb;ccc", 0, "", "a;bb;ccc"},
      {"abc;d", 2, "", "abc;d"},        // the first pattern does not fit: nothing kept
      {"abc", 2, "", "abc"},            // one pattern that does not fit
      {"a;  bb", 3, "a", "bb"},         // the dropped text without its leading blanks
      {"a;;b", 2, "a;", "b"},
      {a2046, 2046, a2046, ""},
      {a2046 + ";b", 2046, a2046, "b"},  // the ';' just past the capacity ends it
      {a2046 + "a;b", 2046, "", a2046 + "a;b"},
      {"b;" + a2046, 2046, "b", a2046},
  };
  for (const FitCase& c : cases) {
    const std::size_t kept = FitPatternList(c.list, c.capacity);
    const std::string label = Show(c.list.substr(0, 20)) + " size " +
                              std::to_string(c.list.size()) + " capacity " +
                              std::to_string(c.capacity);
    EXPECT_LE(kept, c.capacity) << label;
    EXPECT_EQ(c.list.substr(0, kept), c.kept) << label;
    EXPECT_EQ(std::string(DroppedPatterns(c.list, kept)), c.dropped) << label;
  }
}

}  // namespace

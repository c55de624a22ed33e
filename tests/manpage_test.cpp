// The manual page talvek.ini(5) describes every key the exit reads, from the
// schema's rows and the log settings' keys, and no key that the exit does not read.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "common/zetlogini.hpp"
#include "exit/schema.hpp"

namespace {

const std::string kPage = std::string(TALVEK_SOURCE_DIR) + "/man/talvek.ini.5";

// The keys of the page's ".It Cm KEY" entries.
std::set<std::string> PageKeys() {
  std::ifstream in(kPage);
  std::set<std::string> keys;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".It Cm ", 0) == 0) keys.insert(line.substr(7));
  }
  return keys;
}

TEST(ManualPage, TalvekIniHasAnEntryForEveryKeyAndNoOther) {
  const std::set<std::string> page = PageKeys();
  ASSERT_FALSE(page.empty()) << kPage << " cannot be read or has no entries";
  std::set<std::string> schema;
  for (const IniKeyRow& row : kIniKeys) schema.insert(row.name);
  for (const LogIniKey& key : LOG_INI_KEYS) schema.insert(key.key);
  for (const std::string& key : schema) {
    EXPECT_TRUE(page.count(key) == 1)
        << "talvek.ini(5) has no entry for the key '" << key << "': add '.It Cm " << key
        << "' with its meaning and default to man/talvek.ini.5";
  }
  for (const std::string& key : page) {
    EXPECT_TRUE(schema.count(key) == 1)
        << "talvek.ini(5) describes '" << key << "', which the exit does not read";
  }
}

}  // namespace

// Shared test fixtures: temporary directories, whole-file reads, log lines with
// their timestamps and process numbers masked, placeholders in fixture texts, the
// day a marker holds, and a JSON reader for the tools' output.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/zetini.hpp"
#include "common/zetio.hpp"

namespace testing_support {

// A fresh directory under base (the build tree's test home by default), removed
// with its contents when the object goes. path() ends in '/'.
class TempDir {
 public:
  explicit TempDir(const std::string& base = TALVEK_TEST_HOME);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes content to path()+name and returns the full path.
  std::string Write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);  // "" when missing
std::vector<std::string> ReadLines(const std::string& path);
void RemoveFile(const std::string& path);

// A log line with its variable parts masked: the timestamp becomes
// "YYYY/MM/DD hh:mm:ss.mmm", "{12345:67}" becomes "{PID:TID}" and "{12345}" "{PID}".
std::string MaskLogLine(const std::string& line);
std::vector<std::string> MaskedLogLines(const std::string& path);
// The message part of a log line: what follows the layout's prefix.
std::string LogMessage(const std::string& line);

// The messages of a log file, each without its layout's prefix.
std::vector<std::string> LogMessages(const std::string& path);

// A directory in which a test may make directories that other users can enter:
// "/tmp/" when every user can enter it, else the build tree's test home. Tests that
// run a child as another user need it, since the build tree may lie inside a
// directory that only its owner can enter (a clone under /root, say).
std::string OtherUsersTempBase();

// A test whose log settings (the defaults at the given level) write into a file of
// its own temporary directory, made under base.
class LogFileTest : public ::testing::Test {
 protected:
  explicit LogFileTest(int level = LOG_LEVEL_NORMAL, const std::string& base = TALVEK_TEST_HOME);
  std::vector<std::string> Lines() const { return ReadLines(log_); }
  std::vector<std::string> Messages() const { return LogMessages(log_); }

  TempDir dir_;
  std::string log_;
  LogIniFileParms parms_{};
};

// Runs check on every way a configuration lookup can read path: a handle loaded
// from it (memory mode; "memory (load failed)" when the load did not succeed), a
// null handle and a fresh handle without a buffer (both file mode). mode names the
// way for failure messages. The loaded handle is released afterwards.
void ForEachIniMode(const LogIniFileParms* parms, const std::string& path,
                    const std::function<void(IniFile*, const std::string& mode)>& check);

// The lines a loaded handle holds, in order, as the lookups see them (a value a
// lookup normalised in place, normalised). Empty for a handle without a buffer.
std::vector<std::string> StoredLines(const IniFile& ini);

// s quoted and escaped as GoogleTest prints strings, for failure messages.
std::string Show(const std::string& s);
// c, or s, n times over.
std::string Repeat(char c, std::size_t n);
std::string Repeat(const std::string& s, std::size_t n);
// A path of exactly n characters under base (which ends in '/'): base and the
// directories of the path are created, the last component (at most 201
// characters) is not. REQUIRES: n > base.size().
std::string PathOfLength(const std::string& base, std::size_t n);

// The number of descriptors this process has open (entries of /proc/self/fd).
int OpenDescriptors();

// Runs fn with standard output captured; returns what it printed.
std::string CaptureStdout(void (*fn)(void*), void* arg);

// ---- placeholders in fixture texts -------------------------------------------------

// The one placeholder form of the fixtures: "{name}". Pairs of a name (without the
// braces) and the text that stands in for it.
using Placeholders = std::vector<std::pair<std::string, std::string>>;

// text with every "{name}" of values replaced by its value. text is scanned once from
// the start; what a value brings in is never scanned again, and a "{...}" that names
// no placeholder stays as it is.
std::string Expand(const std::string& text, const Placeholders& values);

// ---- days of the rotation's marker ----------------------------------------------------

// Today's day of the month, two digits, as the rotation reads it.
std::string Today();

// A day that stands for "another day" in a marker: neither today nor tomorrow, so
// that it is another day even for a test that runs across midnight, and with
// today's first digit, so that a comparison of the first digits alone takes it for
// today. The units digit moves by three within today's tens: the 30th and the 31st
// get 33 and 34, which no month has but which a marker may hold all the same.
std::string OtherDay();

// ---- a strict JSON reader, enough to check a tool's output's shape and values --------

struct Json {
  enum Type { kNull, kBool, kNumber, kString, kArray, kObject } type = kNull;
  std::string text;  // string value, or number text
  std::vector<Json> items;
  std::map<std::string, Json> members;

  // The member key, or a null value when there is none.
  const Json& operator[](const std::string& key) const;
};

// True when text holds exactly one JSON value (and blanks around it), read into out
// by the tools' own strict reader (tools/json_value): a duplicate key, a control
// character in a string, invalid UTF-8 or a number with a leading zero is not
// accepted; \uXXXX decodes to UTF-8. A number's text is its value written back.
bool ReadJson(const std::string& text, Json* out);

// The value text holds; a test failure when it is not exactly one JSON value.
Json ParseJson(const std::string& text);

}  // namespace testing_support

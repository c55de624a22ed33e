// Shared test fixtures: temporary directories, whole-file reads, and log lines with
// their timestamps and process numbers masked.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/zetio.hpp"

namespace testing_support {

// A fresh directory under the build tree's test home, removed with its contents
// when the object goes. path() ends in '/'.
class TempDir {
 public:
  TempDir();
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

// A test whose log settings (the defaults at the given level) write into a file of
// its own temporary directory.
class LogFileTest : public ::testing::Test {
 protected:
  explicit LogFileTest(int level = LOG_LEVEL_NORMAL);
  std::vector<std::string> Lines() const { return ReadLines(log_); }
  std::vector<std::string> Messages() const { return LogMessages(log_); }

  TempDir dir_;
  std::string log_;
  LogIniFileParms parms_{};
};

// The number of descriptors this process has open (entries of /proc/self/fd).
int OpenDescriptors();

// Runs fn with standard output captured; returns what it printed.
std::string CaptureStdout(void (*fn)(void*), void* arg);

}  // namespace testing_support

// Shared test fixtures: temporary directories, whole-file reads, and log lines with
// their timestamps and process numbers masked.
#pragma once

#include <string>
#include <vector>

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

// Runs fn with standard output captured; returns what it printed.
std::string CaptureStdout(void (*fn)(void*), void* arg);

}  // namespace testing_support

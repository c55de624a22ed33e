#include "tests/support.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "common/zetini_internal.hpp"

namespace testing_support {

TempDir::TempDir(const std::string& base) {
  std::string tmpl = base + "t.XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) std::abort();
  path_ = std::string(buf.data()) + "/";
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const std::string& content) const {
  std::string full = path_ + name;
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out << content;
  return full;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

std::string MaskLogLine(const std::string& line) {
  static const std::regex stamp(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3,})");
  static const std::regex pidtid(R"(^(\S+ \S+) \{\d+:\d+\})");
  static const std::regex pid(R"(^(\S+ \S+) \{\d+\})");
  std::string s = std::regex_replace(line, stamp, "YYYY/MM/DD hh:mm:ss.mmm");
  s = std::regex_replace(s, pidtid, "$1 {PID:TID}");
  s = std::regex_replace(s, pid, "$1 {PID}");
  return s;
}

std::vector<std::string> MaskedLogLines(const std::string& path) {
  std::vector<std::string> out;
  for (const auto& l : ReadLines(path)) out.push_back(MaskLogLine(l));
  return out;
}

int OpenDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') ++n;
    }
    closedir(d);
  }
  return n - 1;  // the directory's own
}

std::string LogMessage(const std::string& line) {
  // Short layout: date time product label(3) ' ' message.
  // Long layout: date time {..} product label(3) ' ' column ' ' message.
  std::size_t p = 0;
  for (int i = 0; i < 2; ++i) p = line.find(' ', p) + 1;  // past date and time
  bool longLayout = p < line.size() && line[p] == '{';
  if (longLayout) p = line.find(' ', p) + 1;      // past {pid:tid}
  p = line.find(' ', p) + 1;                      // past product
  p += 4;                                         // label and its space
  if (longLayout) {
    while (p < line.size() && line[p] == ' ') ++p;  // "I: " leaves two spaces
    p = line.find(' ', p);                          // past the unit(line) column
    while (p < line.size() && line[p] == ' ') ++p;
  }
  return p <= line.size() ? line.substr(p) : std::string();
}

std::vector<std::string> LogMessages(const std::string& path) {
  std::vector<std::string> out;
  for (const auto& line : ReadLines(path)) out.push_back(LogMessage(line));
  return out;
}

std::string OtherUsersTempBase() {
  struct stat st {};
  if (stat("/tmp", &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_IXOTH) != 0) return "/tmp/";
  return TALVEK_TEST_HOME;
}

LogFileTest::LogFileTest(int level, const std::string& base)
    : dir_(base), log_(dir_.path() + "test.log") {
  SetDefaultLogIniFileParms(&parms_, level, 16);
  std::snprintf(parms_.LogFile, sizeof parms_.LogFile, "%s", log_.c_str());
}

void ForEachIniMode(const LogIniFileParms* parms, const std::string& path,
                    const std::function<void(IniFile*, const std::string& mode)>& check) {
  IniFile loaded{};
  loaded.TrackModTime = 'N';
  bool isLoaded = IniInitFile(parms, path.c_str(), &loaded) == INI_OK;
  check(&loaded, isLoaded ? "memory" : "memory (load failed)");
  check(nullptr, "file, null handle");
  IniFile empty{};
  empty.TrackModTime = 'N';
  check(&empty, "file, handle without buffer");
  IniTermFile(parms, &loaded);
}

std::vector<std::string> StoredLines(const IniFile& ini) {
  std::vector<std::string> lines;
  if (ini.pIF == nullptr) return lines;
  zetini::IniLines walk;
  zetini::OpenLines(&walk, &ini, nullptr, nullptr, nullptr);
  for (const char* l = zetini::NextLine(&walk); l != nullptr; l = zetini::NextLine(&walk)) {
    lines.emplace_back(l);
  }
  return lines;
}

std::string CaptureStdout(void (*fn)(void*), void* arg) {
  std::fflush(stdout);
  char tmpl[] = "/tmp/talvek-stdout.XXXXXX";
  int fd = mkstemp(tmpl);
  int saved = dup(1);
  dup2(fd, 1);
  fn(arg);
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(fd);
  std::string out = ReadFile(tmpl);
  unlink(tmpl);
  return out;
}

}  // namespace testing_support

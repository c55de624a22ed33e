/*
 * Gives the tests their shared tools: scratch directories and files, log lines cut down to their
 * stable parts, configuration handles in each mode, expanded fixture texts and JSON trees. The log
 * helpers build on one another: ReadFile feeds ReadLines, whose lines go through MaskLogLine or
 * LogMessage, and LogFileTest ties them to a log inside a TempDir. JSON text is first parsed by
 * the tools' own reader and then converted by FromValue into the simpler tree the tests walk
 * through.
 */
#include "tests/support.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "common/zetcmn/sysinfo.hpp"
#include "common/zetini_internal.hpp"
#include "fuzz/memory_ini.hpp"
#include "tools/json_value.hpp"

namespace testing_support {

TempDir::TempDir(const std::string& base) {
  // base is joined to the name as it stands, so it needs its own final '/'. mkdtemp writes the
  // chosen name over the X's, hence the writable copy with a NUL at its end.
  std::string tmpl = base + "t.XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) std::abort();
  path_ = std::string(buf.data()) + "/";
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports a failed removal through ec; an exception leaving a destructor
  // would end the program.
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
  // Each pattern is anchored at the line's start, so numbers and braces inside the message stay as
  // they are. The two process patterns step over two words without blanks, a shape that the masked
  // timestamp keeps.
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

// Gives -1 when /proc/self/fd cannot be opened, since n is then still 0.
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
  // Worked on 'D T TALVEK <E> text': the product starts at 4, the label at 11, and 11 + 4 = 15 is
  // the first letter of the message.
  p += 4;                                         // label and its space
  if (longLayout) {
    while (p < line.size() && line[p] == ' ') ++p;  // "I: " leaves two spaces
    p = line.find(' ', p);                          // past the unit(line) column
    while (p < line.size() && line[p] == ' ') ++p;
  }
  // substr throws for a start past the end, which npos from an unsuccessful search is; such a line
  // gives an empty message.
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

// log_ is built from dir_, so dir_ has to stay declared before it in the class.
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

std::vector<std::string> StoredLines(const IniFile& ini) { return StoredLinesOf(ini); }

std::string Show(const std::string& s) { return ::testing::PrintToString(s); }

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

std::string Repeat(const std::string& s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

std::string PathOfLength(const std::string& base, std::size_t n) {
  std::string dir = base;
  ::mkdir(dir.c_str(), 0755);  // it may exist already
  // Each round adds 201 characters and runs only while more than 201 are missing, so at least one
  // is left for the last component. For a base of 50 and n = 500: 450 missing, then 249, then 48,
  // which become the final name.
  while (n - dir.size() > 201) {
    dir += Repeat('d', 200) + "/";
    ::mkdir(dir.c_str(), 0755);
  }
  return dir + Repeat('f', n - dir.size());
}

std::string CaptureStdout(void (*fn)(void*), void* arg) {
  // Text buffered earlier must reach the real output before descriptor 1 is redirected, or it
  // would end up in the capture. The flush after fn is needed for the same reason the other way
  // round.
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

// ---- placeholders in fixture texts -------------------------------------------------

std::string Expand(const std::string& text, const Placeholders& values) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const Placeholders::value_type* hit = nullptr;
    if (text[at] == '{') {
      for (const auto& v : values) {
        // The order of the two comparisons matters: once the name has matched, at + 1 + its length
        // is known to lie within text, and compare throws for a start beyond the end.
        if (text.compare(at + 1, v.first.size(), v.first) == 0 &&
            text.compare(at + 1 + v.first.size(), 1, "}") == 0) {
          hit = &v;
          break;
        }
      }
    }
    if (hit == nullptr) {
      out += text[at++];
      continue;
    }
    out += hit->second;
    at += hit->first.size() + 2;
  }
  return out;
}

// ---- days of the rotation's marker ----------------------------------------------------

std::string Today() {
  LogIniFileParms quiet{};
  SetDefaultLogIniFileParms(&quiet, LOG_LEVEL_NORMAL, 16);
  char day[DAY_SIZE];
  GetCurrentDay(day, &quiet);
  return day;
}

std::string OtherDay() {
  const std::string today = Today();
  // The units digit stays within 0 to 9: from 5 up it goes down by three, below 5 it goes up. The
  // 17th gives 14, the 4th gives 07.
  const int units = today[1] - '0';
  const int other = units >= 5 ? units - 3 : units + 3;
  return std::string(1, today[0]) + static_cast<char>('0' + other);
}

// ---- a strict JSON reader ---------------------------------------------------------

const Json& Json::operator[](const std::string& key) const {
  // A lookup returns a reference, so a missing key needs an object that outlives the call. Chains
  // such as j["log"]["init"] thus end in a null value with no items.
  static const Json kMissing;
  auto it = members.find(key);
  return it == members.end() ? kMissing : it->second;
}

namespace {

// The tools' own strict reader's value as the tests' Json: a number as its text.
Json FromValue(const json::Value& v) {
  Json j;
  switch (v.kind) {
    case json::Value::kNull: j.type = Json::kNull; break;
    case json::Value::kBool: j.type = Json::kBool; break;
    case json::Value::kNumber: {
      j.type = Json::kNumber;
      // Whole numbers are written without a decimal point, so a test can compare with "1"; 17
      // significant digits are enough to bring any other double back exactly.
      if (v.integral) {
        j.text = std::to_string(v.integer);
      } else {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%.17g", v.number);
        j.text = digits;
      }
      break;
    }
    case json::Value::kString:
      j.type = Json::kString;
      j.text = v.text;
      break;
    case json::Value::kArray:
      j.type = Json::kArray;
      for (const json::Value& item : v.items) j.items.push_back(FromValue(item));
      break;
    case json::Value::kObject:
      j.type = Json::kObject;
      for (const json::Member& m : v.members) j.members.emplace(m.first, FromValue(m.second));
      break;
  }
  return j;
}

}  // namespace

bool ReadJson(const std::string& text, Json* out) {
  json::Value value;
  std::string error;
  if (!json::Parse(text, &value, &error)) return false;
  *out = FromValue(value);
  return true;
}

Json ParseJson(const std::string& text) {
  Json j;
  // A failed EXPECT does not stop the test: the caller goes on with a null value.
  EXPECT_TRUE(ReadJson(text, &j)) << "not one JSON value:\n" << text;
  return j;
}

}  // namespace testing_support

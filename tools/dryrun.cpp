// The scratch side of a dry run (see dryrun.hpp).
#include "tools/dryrun.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "common/deliverable.hpp"
#include "common/fixed.hpp"
#include "common/zetio.hpp"
#include "common/zetlogini.hpp"
#include "exit/config_check.hpp"
#include "exit/paths.hpp"
#include "tools/signals.hpp"

namespace dryrun {

namespace fs = std::filesystem;

namespace {

constexpr char kStdoutName[] = "exit.stdout";

void IgnoreFinding(void*, const ConfigFinding&) {}
// The exit cannot use a directory longer than its directory field: a longer scratch
// directory would make it log an error to its default log file.
constexpr std::size_t kMaxScratchDir = kExitPathSize - 1;

// ---- removal of the scratch directory on a signal that ends the program ------------
// (any of tools/signals.hpp's, SIGPIPE among them: the report written to a pipe whose
// reader has gone, "| head")

// The scratch directory for the handler: set, with the signals blocked, once it exists.
char gScratchPath[kMaxScratchDir + 32];
volatile sig_atomic_t gScratchArmed = 0;

// Removes everything below the directory open as dirFd, with async-signal-safe calls
// only (no allocation, no stdio); directories deeper than depth stay. The directory
// is read again from its start after every pass that removed something, as removing
// entries while reading may make the reading skip some; a pass that removes nothing
// ends it.
void RemoveEntriesAt(int dirFd, int depth) {
  alignas(struct dirent64) char buf[4096];
  for (bool removed = true; removed;) {
    removed = false;
    if (lseek(dirFd, 0, SEEK_SET) != 0) return;
    for (ssize_t n; (n = getdents64(dirFd, buf, sizeof buf)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const struct dirent64*>(buf + at);
        at += e->d_reclen;
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (unlinkat(dirFd, name, 0) == 0) {
          removed = true;
          continue;
        }
        if (errno != EISDIR || depth == 0) continue;
        int sub = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
          RemoveEntriesAt(sub, depth - 1);
          close(sub);
        }
        if (unlinkat(dirFd, name, AT_REMOVEDIR) == 0) removed = true;
      }
    }
  }
}

// Removes the scratch directory, then ends the process by the same signal.
extern "C" void RemoveScratchOnSignal(int sig) {
  if (gScratchArmed) {
    int fd = open(gScratchPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      RemoveEntriesAt(fd, 4);
      close(fd);
    }
    rmdir(gScratchPath);
  }
  signal(sig, SIG_DFL);
  raise(sig);  // delivered, with the default action, once the handler returns
}

// The signals stay blocked while the scratch directory is made (restored by
// ArmScratchRemoval), so that none ends the program between making the directory
// and arming its removal.
void ArmScratchRemoval(const std::string& dir, const sigset_t& restore) {
  if (!dir.empty() && dir.size() < sizeof gScratchPath) {
    CopyText(gScratchPath, dir.c_str());
    gScratchArmed = 1;
    CatchEndingSignals(RemoveScratchOnSignal);
  }
  sigprocmask(SIG_SETMASK, &restore, nullptr);
}

}  // namespace

// What kind of file st describes, when it is not a regular file or a directory
// (which a configuration directory may hold beside its files); nullptr otherwise.
const char* SpecialFileKind(const struct stat& st) {
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return nullptr;
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  return "not a regular file";
}

// The whole regular file, or false (errno set) when it cannot be read. The file is
// opened without blocking and checked on its descriptor, so a FIFO put in its
// place is refused (EINVAL) instead of waiting for a writer.
bool ReadWholeFile(const std::string& path, std::string* content) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return false;
  }
  content->clear();
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    content->append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return true;
}

// The names in dir that end in ".ini" (a name longer than that), sorted; false, with
// *error the system's reason, when dir cannot be read.
bool IniFileNames(const std::string& dir, std::vector<std::string>* names, std::string* error) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ini") == 0) names->push_back(name);
  }
  closedir(d);
  std::sort(names->begin(), names->end());
  return true;
}

// Creates path (which must not exist) with content, readable by its owner only.
bool WriteNewFile(const std::string& path, const std::string& content) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, content.data(), content.size());
  return close(fd) == 0 && written;
}

std::string ExitLogFile(IniFile* ini, const std::string& configDir, const std::string& qmgr) {
  LogIniFileParms quiet = {};  // level 0: the library writes nothing
  char value[sizeof(LogIniFileParms::LogFile)] = {};
  // The loaded copy only: "" names no file to read a second time.
  IniGetString(ini, LOG_KEY_LOG_FILE.key, "", value, sizeof value, "", &quiet);
  if (value[0] == '\0') return "";
  return ExpandedLogFile(value, configDir, qmgr, "");
}

std::string ExpandedLogFile(const std::string& value, const std::string& configDir,
                            const std::string& qmgr, const std::string& channel) {
  ScratchFile settings;
  if (!settings.Create(std::string(LOG_KEY_LOG_MODE.key) + " = Q\n" + LOG_KEY_ROTATE.key +
                       " = N\n" + LOG_KEY_LOG_FILE.key + " = " + value + "\n")) {
    return "";
  }
  LogIniFileParms parms;
  SetDefaultLogIniFileParms(&parms, LOG_LEVEL_QUIET, 0);
  LogFileTokens tokens = {};
  std::snprintf(tokens.QMgrName, sizeof tokens.QMgrName, "%s", qmgr.c_str());
  for (std::size_t n = std::strlen(tokens.QMgrName); n > 0 && tokens.QMgrName[n - 1] == ' ';) {
    tokens.QMgrName[--n] = '\0';
  }
  std::snprintf(tokens.ChannelName, sizeof tokens.ChannelName, "%s", channel.c_str());
  IniFile copy = {};
  copy.TrackModTime = 'N';
  IniInitFile(&parms, settings.path().c_str(), &copy);
  GetLogIniFileParms(LOG_LEVEL_QUIET, &parms, &tokens, &copy, settings.path().c_str(),
                     configDir.c_str());
  IniTermFile(&parms, &copy);
  if (std::strcmp(parms.LogFile, kDeliverable.DefaultLogFile) == 0) return "";
  return parms.LogFile;
}

std::string RedirectedIni(const std::string& content, int logFileLine, const std::string& logPath) {
  const std::string key = LOG_KEY_LOG_FILE.key;
  std::size_t begin = 0;
  for (int line = 1; line < logFileLine && begin != std::string::npos; ++line) {
    begin = content.find('\n', begin);
    if (begin != std::string::npos) ++begin;
  }
  if (logFileLine > 0 && begin != std::string::npos &&
      content.compare(begin, key.size(), key) == 0) {
    // The line reader's first record of the line: up to MYFILE_MAX_RECLEN bytes,
    // ending at the first carriage return. A longer line goes on as records of
    // their own, which keep their bytes and their places: the new record is padded
    // with blanks (which the value loses) to the old one's length.
    std::size_t lineEnd = content.find('\n', begin);
    if (lineEnd == std::string::npos) lineEnd = content.size();
    const std::size_t chunk =
        std::min(lineEnd - begin, static_cast<std::size_t>(MYFILE_MAX_RECLEN));
    std::size_t end = begin;
    while (end < begin + chunk && content[end] != '\r') ++end;
    const std::size_t eq = content.find('=', begin);
    // Without '=' the line gives no value: it becomes the key with the new one.
    std::string record =
        (eq != std::string::npos && eq < end ? content.substr(begin, eq + 1 - begin) : key + " =") +
        " " + logPath;
    if (lineEnd - begin >= static_cast<std::size_t>(MYFILE_MAX_RECLEN) &&
        record.size() < end - begin) {
      record.resize(end - begin, ' ');
    }
    return content.substr(0, begin) + record + content.substr(end);
  }
  std::string ini = content;
  const bool lineEnd = ini.empty() || ini.back() == '\n';
  if (!lineEnd) ini += '\n';
  ini += key + " = " + logPath;
  if (lineEnd) ini += '\n';
  return ini;
}

std::string ScratchLog(const std::string& scratch) { return scratch + kLogFileBaseName; }

bool CopyConfiguration(const std::string& given, const std::string& scratch,
                       const std::string& qmgr, ConfigCopy* found, std::string* error) {
  const std::string dir = given.empty() || given.back() == '/' ? given : given + '/';
  std::vector<std::string> names;
  if (!IniFileNames(dir, &names, error)) {
    *error = "cannot read the configuration directory " + dir + ": " + *error;
    return false;
  }

  *found = {};
  std::string ini;
  for (const std::string& name : names) {
    struct stat st;
    std::string path = dir + name;
    const auto cannotRead = [&path, error] {
      *error = "cannot read " + path + ": " + std::strerror(errno);
      return false;
    };
    if (stat(path.c_str(), &st) != 0) {
      // A dangling link is no file to the exit either; one it cannot look at (a link
      // loop) makes it keep the definition as proposed, which no copy can show.
      if (errno == ENOENT || errno == ENOTDIR) continue;
      return cannotRead();
    }
    if (S_ISDIR(st.st_mode)) {
      // Under a per-channel file's name a directory makes the exit keep the
      // definition as proposed rather than read the fallback: the copy keeps it too.
      if (name != kIniFileBaseName && mkdir((scratch + name).c_str(), 0700) != 0) {
        *error = "cannot make the scratch copy of " + name;
        return false;
      }
      continue;
    }
    if (const char* kind = SpecialFileKind(st)) {
      *error = path + " is " + kind + ", not a regular file; nothing is read from it";
      return false;
    }
    std::string content;
    if (!ReadWholeFile(path, &content)) return cannotRead();
    if (name == kIniFileBaseName) {
      // A copy with too many lines for the exit to load would make it log that
      // before it has read the scratch log file's name.
      std::size_t records = 2 + content.size() / MYFILE_MAX_RECLEN;
      for (char c : content) records += c == '\n';
      if (records >= static_cast<std::size_t>(INI_MAX_LINES)) {
        *error = path + " has more lines than the exit loads (" + std::to_string(INI_MAX_LINES) +
                 ")";
        return false;
      }
      LogIniFileParms quiet = {};
      ConfigCheckSettings settings = {};
      IniFile loaded = {};
      loaded.TrackModTime = 'N';
      IniReading reading;
      IniLoadText(&quiet, path.c_str(), content, &loaded, &reading);
      CheckLoadedConfigSettings(&loaded, &reading, path.c_str(), IgnoreFinding, nullptr,
                                &settings);
      found->configuredLog = ExitLogFile(&loaded, dir, qmgr);
      IniTermFile(&quiet, &loaded);
      found->hadIni = true;
      ini = RedirectedIni(content, settings.logFileLine, ScratchLog(scratch));
      continue;
    }
    if (!WriteNewFile(scratch + name, content)) {
      *error = "cannot write the scratch copy of " + name;
      return false;
    }
  }
  // Without talvek.ini the exit reads no configuration and logs to its built-in
  // default; the copy gets one all the same, which names only the scratch log, so
  // that the exit decides as it would (every switch off) and writes nothing outside.
  if (!found->hadIni) ini = RedirectedIni("", 0, ScratchLog(scratch));
  if (!WriteNewFile(scratch + kIniFileBaseName, ini)) {
    *error = std::string("cannot write the scratch copy of ") + kIniFileBaseName;
    return false;
  }
  return true;
}

Scratch::~Scratch() {
  if (!path_.empty()) {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
}

bool Scratch::Create(const char* name) {
  std::string base = "/tmp";
  const char* tmp = std::getenv("TMPDIR");
  // The exit cuts nothing it is given here: the directory must be short, absolute
  // and free of the '%' that starts a log-file token.
  if (tmp != nullptr && tmp[0] == '/' &&
      std::strlen(tmp) + 1 + std::strlen(name) + 7 < kMaxScratchDir &&
      std::strchr(tmp, '%') == nullptr) {
    base = tmp;
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string tmpl = base + "/" + name + ".XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  const sigset_t restore = BlockEndingSignals();
  if (mkdtemp(buf.data()) == nullptr) {
    const int saved = errno;
    sigprocmask(SIG_SETMASK, &restore, nullptr);
    errno = saved;
    return false;
  }
  path_ = std::string(buf.data()) + "/";
  ArmScratchRemoval(path_, restore);
  return true;
}

void LogFollower::NewLines(const std::string& path, const char* mark,
                           std::vector<std::string>* lines) {
  std::size_t& seen = seen_[path];
  std::string content;
  if (!ReadWholeFile(path, &content)) return;
  // A file shorter than before was rotated: all of it is new.
  if (content.size() < seen) seen = 0;
  std::istringstream in(content.substr(seen));
  for (std::string line; std::getline(in, line);) lines->push_back(mark + line);
  seen = content.size();
}

CallRecorder::CallRecorder(const std::string& dir)
    : log_(ScratchLog(dir)), stdout_(dir + kStdoutName) {}

int CallRecorder::RedirectStdout() {
  std::fflush(stdout);
  std::cout.flush();
  int saved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  int fd = open(stdout_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  // With standard output closed the file may itself be descriptor 1.
  if (fd >= 0 && fd != STDOUT_FILENO) {
    dup2(fd, STDOUT_FILENO);
    close(fd);
  }
  return saved;
}

void CallRecorder::RestoreStdout(int saved) {
  std::fflush(stdout);
  if (saved >= 0) {
    dup2(saved, STDOUT_FILENO);
    close(saved);
  } else {
    close(STDOUT_FILENO);
  }
}

ScratchFile::~ScratchFile() {
  if (!path_.empty()) unlink(path_.c_str());
}

bool ScratchFile::Create(const std::string& content) {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") +
                     "/talvek-check.XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  int fd = mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) return false;
  path_ = buf.data();
  const bool written = WriteAll(fd, content.data(), content.size());
  return close(fd) == 0 && written;
}

FileState StateOf(const std::string& path) {
  FileState s;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    s.exists = true;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
  }
  return s;
}

bool SameState(const FileState& a, const FileState& b) {
  return a.exists == b.exists && a.size == b.size && a.mtime.tv_sec == b.mtime.tv_sec &&
         a.mtime.tv_nsec == b.mtime.tv_nsec;
}

}  // namespace dryrun

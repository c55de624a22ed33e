// talvek-check: the administrator's dry run. It loads a talvek module as a queue
// manager does, describes one channel from the command line, runs initialisation,
// one automatic definition and termination, and prints the answer, the rule that
// decided, the definition fields the exit changed and the log lines it wrote.
//
// The exit only ever sees a scratch copy of the configuration, in a directory of
// our own that is removed at the end. The copy of talvek.ini keeps every line at
// its number and with its bytes but one: the LogFile line that counts names a log
// file in that directory instead (or, without one, such a line is appended), so the
// log, its backups and its day marker all stay there. The lines shown name the
// administrator's files, not the copies.
//
// With --lint it instead checks a configuration directory as the exit reads it,
// through the exit's own configuration check, and prints a "file:line: kind: text"
// line for everything the exit would silently default, ignore or cut, and notes on
// what a configuration read as written makes the queue manager do.
//
// Exit status: 0 defined, 1 refused, 2 usage error or unreadable input; for --lint
// 0 clean (notes at most), 1 findings, 2 unreadable.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/deliverable.hpp"
#include "common/fixed.hpp"
#include "common/platform.hpp"
#include "common/zetini.hpp"
#include "common/zetio.hpp"
#include "common/zetlogini.hpp"
#include "exit/config_check.hpp"
#include "exit/config_keys.hpp"
#include "exit/paths.hpp"
#include "tools/check_report.hpp"
#include "tools/qmsim.hpp"
#include "tools/signals.hpp"

#ifndef TALVEK_EXIT_DIR
#error "TALVEK_EXIT_DIR (the built-in exit directory, ending in '/') must be defined"
#endif

// The common library is linked in only to read configuration files as the exit
// does; it logs nothing here (every lookup runs with a level below all thresholds).
const DeliverableIdentity kDeliverable = {"TALVEK-CHECK", "/dev/null", ZET_PLATFORM_LABEL,
                                          "1.0.0.0", /*RotationErrorThreshold=*/999,
                                          /*CopyBlockSize=*/1024};

namespace {

namespace fs = std::filesystem;

constexpr int kDefined = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;

constexpr char kModuleName[] = "talvek";
constexpr char kStdoutName[] = "exit.stdout";
// The exit cannot use a directory longer than its directory field: a longer scratch
// directory would make it log an error to its default log file.
constexpr std::size_t kMaxScratchDir = kExitPathSize - 1;

// The channel types the queue manager calls the exit for, with the reason it calls
// the exit with for each: receiver and server-connection channels that a partner
// starts without a definition, and cluster channels (a cluster-sender started by this
// queue manager) so that the exit can change this instance's definition.
struct ChannelKind {
  const char* type;
  const char* alias;
  MQLONG channelType;
  MQLONG reason;
  const char* reasonName;
};

constexpr ChannelKind kKinds[] = {
    {"CLUSSDR", nullptr, MQCHT_CLUSSDR, MQXR_AUTO_CLUSSDR, "MQXR_AUTO_CLUSSDR"},
    {"CLUSRCVR", nullptr, MQCHT_CLUSRCVR, MQXR_AUTO_CLUSRCVR, "MQXR_AUTO_CLUSRCVR"},
    {"RCVR", "RECEIVER", MQCHT_RECEIVER, MQXR_AUTO_RECEIVER, "MQXR_AUTO_RECEIVER"},
    {"SVRCONN", nullptr, MQCHT_SVRCONN, MQXR_AUTO_SVRCONN, "MQXR_AUTO_SVRCONN"},
};

const ChannelKind* KindByType(const std::string& name) {
  for (const ChannelKind& k : kKinds) {
    if (name == k.type || (k.alias != nullptr && name == k.alias)) return &k;
  }
  return nullptr;
}

const ChannelKind* KindByChannelType(MQLONG type) {
  for (const ChannelKind& k : kKinds) {
    if (k.channelType == type) return &k;
  }
  return nullptr;
}

const char* ReasonName(MQLONG reason) {
  for (const ChannelKind& k : kKinds) {
    if (k.reason == reason) return k.reasonName;
  }
  return "";
}

const ChannelKind* KindByReason(const std::string& name) {
  for (const ChannelKind& k : kKinds) {
    if (name == k.reasonName || name == std::to_string(k.reason)) return &k;
  }
  return nullptr;
}

struct Options {
  std::string module;
  std::string config;
  std::string type;
  std::string reason;
  std::string channel;
  std::string conname;
  std::string partner;
  std::string qmgr = "QM1";
  std::string remoteUser;
  std::string mcaUser;
  std::string exits[4];     // security, message, send, receive
  std::string exitData[4];  // their user data
  std::string cdVersion;
  std::string cxpVersion;
  bool json = false;
  bool help = false;
  bool version = false;
  bool lint = false;
  std::string lintDir;
};

// An option that takes a value, the field it fills and the longest value the
// matching MQ field holds (0: no limit).
struct ValueOption {
  const char* name;
  std::string Options::*field;
  std::size_t maxLength;
};

const ValueOption kValueOptions[] = {
    {"--module", &Options::module, 0},
    {"--config", &Options::config, 0},
    {"--type", &Options::type, 0},
    {"--reason", &Options::reason, 0},
    {"--channel", &Options::channel, sizeof(MQCD::ChannelName)},
    {"--conname", &Options::conname, sizeof(MQCD::ConnectionName)},
    {"--partner", &Options::partner, sizeof(MQCXP::PartnerName)},
    {"--qmgr", &Options::qmgr, sizeof(MQCD::QMgrName)},
    {"--remote-user", &Options::remoteUser, sizeof(MQCD::RemoteUserIdentifier)},
    {"--mca-user", &Options::mcaUser, sizeof(MQCD::MCAUserIdentifier)},
    {"--cd-version", &Options::cdVersion, 0},
    {"--cxp-version", &Options::cxpVersion, 0},
};

// The options of the four exits (security, message, send, receive) and their data.
constexpr const char* kExitOptions[4][2] = {
    {"--security-exit", "--security-data"},
    {"--msg-exit", "--msg-data"},
    {"--send-exit", "--send-data"},
    {"--receive-exit", "--receive-data"},
};

constexpr char kUsageText[] =
    "usage: talvek-check [OPTIONS] --channel NAME [--type TYPE | --reason REASON]\n"
    "       talvek-check --lint [DIR] [--channel NAME] [--json]\n"
    "       talvek-check --version [--module PATH]\n"
    "       talvek-check --help\n"
    "\n"
    "Dry run of the talvek channel auto-definition exit: loads the module as a queue\n"
    "manager does, offers it one channel as the queue manager would (a receiver or\n"
    "server-connection channel started without a definition, or a cluster channel),\n"
    "and prints the answer, the rule that decided, every field of the channel\n"
    "definition that the exit changed and the log lines it wrote. The exit works on\n"
    "a scratch copy of the configuration and logs there; nothing else is written.\n"
    "\n"
    "  --module PATH        the exit module (default: talvek beside this program)\n"
    "  --config DIR         the configuration directory (default: $TALVEK_HOME, else\n"
    "                       " TALVEK_EXIT_DIR ")\n"
    "  --type TYPE          CLUSSDR, CLUSRCVR, RCVR (or RECEIVER), SVRCONN; default RCVR\n"
    "  --reason REASON      MQXR_AUTO_CLUSSDR, MQXR_AUTO_CLUSRCVR, MQXR_AUTO_RECEIVER,\n"
    "                       MQXR_AUTO_SVRCONN (or 18, 28, 19, 27); default: the type's\n"
    "  --channel NAME       the channel name (required)\n"
    "  --conname TEXT       the connection name the queue manager gives the exit: for\n"
    "                       RCVR, SVRCONN and CLUSRCVR the partner's address alone\n"
    "                       ('10.1.2.3', '2001:db8::5'); for CLUSSDR the remote\n"
    "                       cluster-receiver's CONNAME as written there\n"
    "                       ('10.1.2.3(1414)', 'host.example.com', 'a(1414),b(1414)')\n"
    "  --partner NAME       the partner's queue manager name; for SVRCONN the client's\n"
    "                       logged-on user identifier (the channel's partner name)\n"
    "  --qmgr NAME          this queue manager's name (default QM1)\n"
    "  --remote-user ID     the remote user identifier (SVRCONN only: other types have\n"
    "                       none, and the report says so when it is given for them)\n"
    "  --mca-user ID        the MCA user identifier the definition proposes\n"
    "  --security-exit NAME, --security-data DATA, --msg-exit NAME, --msg-data DATA,\n"
    "  --send-exit NAME, --send-data DATA, --receive-exit NAME, --receive-data DATA\n"
    "                       the exits the definition proposes\n"
    "  --cd-version N       MQCD version, 1 to 12 (default 12)\n"
    "  --cxp-version N      MQCXP version, 1 to 9 (default 9)\n"
    "  --json               print one JSON object\n"
    "  --lint [DIR]         check the configuration directory DIR (default as --config)\n"
    "                       as the exit reads it: talvek.ini and every per-channel file;\n"
    "                       with --channel, also sections differing from it in case;\n"
    "                       notes (cluster types left at N, keys that do not apply to\n"
    "                       a file's type) leave the status at 0\n"
    "  --version            print the module's version\n"
    "  --help               print this text\n"
    "\n"
    "Exit status: 0 defined, 1 refused, 2 usage error or unreadable input;\n"
    "with --lint: 0 clean or notes only, 1 findings, 2 usage error or unreadable input.\n";

// Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on "\"" + std::string.
std::string Quoted(const std::string& s) {
  std::string quoted(1, '"');
  quoted += check::JsonEscape(s);
  quoted += '"';
  return quoted;
}

// An outcome with status 2: the message on standard error, and with --json also
// as the one JSON object on standard output.
int Failure(bool json, const std::string& message, const char* hint = "") {
  std::cerr << "talvek-check: " << message << "\n" << hint;
  if (json) std::cout << "{\"status\":" << kUsage << ",\"error\":" << Quoted(message) << "}\n";
  return kUsage;
}

int UsageError(bool json, const std::string& message) {
  return Failure(json, message, "Try 'talvek-check --help'.\n");
}

// Parses argv into opt; "" when it is well formed, else the complaint.
std::string ParseArguments(int argc, char** argv, Options* opt) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool hasValue = false;
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      std::size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg.resize(eq);
        hasValue = true;
      }
    }
    if (arg == "--json" || arg == "--help" || arg == "-h" || arg == "--version") {
      if (hasValue) return arg + " takes no value";
      if (arg == "--json") opt->json = true;
      else if (arg == "--version") opt->version = true;
      else opt->help = true;
      continue;
    }
    if (arg == "--lint") {
      // An optional directory: the next argument when it is not an option.
      opt->lint = true;
      if (hasValue) {
        opt->lintDir = value;
      } else if (i + 1 < argc && argv[i + 1][0] != '-') {
        opt->lintDir = argv[++i];
      }
      continue;
    }
    std::string* target = nullptr;
    std::size_t maxLength = 0;
    for (const ValueOption& o : kValueOptions) {
      if (arg == o.name) {
        target = &(opt->*o.field);
        maxLength = o.maxLength;
      }
    }
    for (int k = 0; k < 4; ++k) {
      if (arg == kExitOptions[k][0]) {
        target = &opt->exits[k];
        maxLength = MQ_EXIT_NAME_LENGTH;
      } else if (arg == kExitOptions[k][1]) {
        target = &opt->exitData[k];
        maxLength = MQ_EXIT_DATA_LENGTH;
      }
    }
    if (target == nullptr) return "unknown argument '" + arg + "'";
    if (!hasValue) {
      if (i + 1 >= argc) return arg + " needs a value";
      value = argv[++i];
    }
    // An empty version would otherwise read as "not given" and pick the default.
    if (value.empty() && (target == &opt->cdVersion || target == &opt->cxpVersion)) {
      return arg + " needs a value";
    }
    if (maxLength != 0 && value.size() > maxLength) {
      return arg + " is longer than " + std::to_string(maxLength) + " characters";
    }
    *target = value;
  }
  return "";
}

// A version number from the command line, strictly decimal within 1..highest.
bool ParseVersion(const std::string& text, MQLONG highest, MQLONG* out) {
  if (text.empty() || text.size() > 3) return false;
  MQLONG v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < 1 || v > highest) return false;
  *out = v;
  return true;
}

std::string ProgramDirectory() {
  char path[PATH_MAX + 1];
  ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
  if (n <= 0) return "./";
  path[n] = '\0';
  std::string p(path);
  std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string("./") : p.substr(0, slash + 1);
}

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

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

// Creates path (which must not exist) with content, readable by its owner only.
bool WriteNewFile(const std::string& path, const std::string& content) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, content.data(), content.size());
  return close(fd) == 0 && written;
}

// ---- removal of the scratch directory on SIGINT, SIGTERM, SIGHUP and SIGPIPE -------

// SIGPIPE: the report written to a pipe whose reader has gone ("| head").
constexpr int kScratchSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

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
    CatchSignals(kScratchSignals, RemoveScratchOnSignal);
  }
  sigprocmask(SIG_SETMASK, &restore, nullptr);
}

// The scratch directory, removed with everything in it when the object goes or
// when SIGINT, SIGTERM, SIGHUP or SIGPIPE ends the program.
class Scratch {
 public:
  Scratch() = default;
  ~Scratch() {
    if (!path_.empty()) {
      std::error_code ec;
      fs::remove_all(path_, ec);
    }
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // Makes a fresh directory under $TMPDIR (when usable) or /tmp.
  bool Create() {
    std::string base = "/tmp";
    const char* tmp = std::getenv("TMPDIR");
    // The exit cuts nothing it is given here: the directory must be short, absolute
    // and free of the '%' that starts a log-file token.
    if (tmp != nullptr && tmp[0] == '/' && std::strlen(tmp) + 20 < kMaxScratchDir &&
        std::strchr(tmp, '%') == nullptr) {
      base = tmp;
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string tmpl = base + "/talvek-check.XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    const sigset_t restore = BlockSignals(kScratchSignals);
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
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// What the exit writes during one call: new lines of its log file, and anything it
// puts on standard output (where its logger goes when the log file cannot be opened).
class CallRecorder {
 public:
  explicit CallRecorder(const std::string& dir)
      : log_(dir + kLogFileBaseName), stdout_(dir + kStdoutName) {}

  // Runs call with standard output sent to the scratch directory; returns the lines
  // the call wrote, those from standard output marked as such.
  template <typename Call>
  std::vector<std::string> Record(Call call) {
    std::fflush(stdout);
    std::cout.flush();
    int saved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    int fd = open(stdout_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // With standard output closed the file may itself be descriptor 1.
    if (fd >= 0 && fd != STDOUT_FILENO) {
      dup2(fd, STDOUT_FILENO);
      close(fd);
    }
    call();
    std::fflush(stdout);
    if (saved >= 0) {
      dup2(saved, STDOUT_FILENO);
      close(saved);
    } else {
      close(STDOUT_FILENO);
    }
    std::vector<std::string> lines;
    NewLines(log_, &logSeen_, "", &lines);
    NewLines(stdout_, &stdoutSeen_, "(standard output) ", &lines);
    return lines;
  }

 private:
  static void NewLines(const std::string& path, std::size_t* seen, const char* mark,
                       std::vector<std::string>* lines) {
    std::string content;
    if (!ReadWholeFile(path, &content)) return;
    // A file shorter than before was rotated: all of it is new.
    if (content.size() < *seen) *seen = 0;
    std::istringstream in(content.substr(*seen));
    for (std::string line; std::getline(in, line);) lines->push_back(mark + line);
    *seen = content.size();
  }

  std::string log_;
  std::string stdout_;
  std::size_t logSeen_ = 0;
  std::size_t stdoutSeen_ = 0;
};

// A scratch file of our own, removed when the object goes.
class ScratchFile {
 public:
  ScratchFile() = default;
  ~ScratchFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Creates it under $TMPDIR (else /tmp) with content; false when it cannot.
  bool Create(const std::string& content) {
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
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The log file that the configuration iniPath names, as the exit resolves it at
// initialisation for the queue manager qmgr: by the exit's own reading of the log
// settings (tokens expanded, a bare name placed in configDir). That reading works
// on a scratch file holding only the LogFile value, at level Q and without
// rotation, so that it writes nothing anywhere. "" when the configuration names
// none, or a name the exit refuses: the module's built-in default applies.
std::string ExitLogFile(const std::string& iniPath, const std::string& configDir,
                        const std::string& qmgr) {
  LogIniFileParms quiet = {};  // level 0: the library writes nothing
  IniFile ini = {};
  ini.TrackModTime = 'N';
  IniInitFile(&quiet, iniPath.c_str(), &ini);
  char value[sizeof(LogIniFileParms::LogFile)] = {};
  IniGetString(&ini, LOG_KEY_LOG_FILE.key, "", value, sizeof value, iniPath.c_str(), &quiet);
  IniTermFile(&quiet, &ini);
  if (value[0] == '\0') return "";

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
  IniFile copy = {};
  copy.TrackModTime = 'N';
  IniInitFile(&parms, settings.path().c_str(), &copy);
  GetLogIniFileParms(LOG_LEVEL_QUIET, &parms, &tokens, &copy, settings.path().c_str(),
                     configDir.c_str());
  IniTermFile(&parms, &copy);
  if (std::strcmp(parms.LogFile, kDeliverable.DefaultLogFile) == 0) return "";
  return parms.LogFile;
}

// The identity of a file, to tell whether anything wrote to it.
struct FileState {
  bool exists = false;
  off_t size = 0;
  struct timespec mtime = {};
};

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

const char* ResponseName(MQLONG response) {
  switch (response) {
    case MQXCC_OK: return "MQXCC_OK";
    case MQXCC_SUPPRESS_FUNCTION: return "MQXCC_SUPPRESS_FUNCTION";
    case MQXCC_CLOSE_CHANNEL: return "MQXCC_CLOSE_CHANNEL";
    default: return "";
  }
}

std::string ResponseText(MQLONG response) {
  const char* name = ResponseName(response);
  return name[0] != '\0' ? std::string(name) : std::to_string(response);
}

// Everything the dry run found, printed as text or as JSON.
struct Report {
  std::string module;
  std::string version;
  std::string config;
  const ChannelKind* kind = nullptr;
  MQLONG reason = 0;
  const Options* opt = nullptr;
  MQLONG cdVersion = 0;
  MQLONG cxpVersion = 0;
  MQLONG initResponse = 0;
  MQLONG response = 0;
  MQLONG termResponse = 0;
  std::string rule;
  std::vector<check::FieldChange> changes;
  std::vector<std::string> initLines;
  std::vector<std::string> defineLines;
  std::vector<std::string> termLines;
  std::vector<std::string> notes;
  bool defined() const { return response == MQXCC_OK; }
};

void PrintJsonList(std::ostream& out, const std::vector<std::string>& items) {
  out << "[";
  for (std::size_t i = 0; i < items.size(); ++i) out << (i ? "," : "") << Quoted(items[i]);
  out << "]";
}

void PrintJson(const Report& r) {
  const Options& o = *r.opt;
  std::ostringstream out;
  out << "{\"status\":" << (r.defined() ? kDefined : kRefused)
      << ",\"module\":" << Quoted(r.module) << ",\"version\":" << Quoted(r.version)
      << ",\"config\":" << Quoted(r.config) << ",\"channel\":{\"type\":" << Quoted(r.kind->type)
      << ",\"reason\":" << Quoted(ReasonName(r.reason))
      << ",\"name\":" << Quoted(o.channel) << ",\"conname\":" << Quoted(o.conname)
      << ",\"partner\":" << Quoted(o.partner) << ",\"qmgr\":" << Quoted(o.qmgr)
      << ",\"remote_user\":" << Quoted(o.remoteUser) << ",\"mca_user\":" << Quoted(o.mcaUser)
      << ",\"cd_version\":" << r.cdVersion << ",\"cxp_version\":" << r.cxpVersion << "}"
      << ",\"answer\":" << Quoted(r.defined() ? "defined" : "refused")
      << ",\"response\":" << Quoted(ResponseText(r.response)) << ",\"rule\":" << Quoted(r.rule)
      << ",\"changes\":[";
  for (std::size_t i = 0; i < r.changes.size(); ++i) {
    const check::FieldChange& c = r.changes[i];
    out << (i ? "," : "") << "{\"field\":" << Quoted(c.field) << ",\"before\":" << Quoted(c.before)
        << ",\"after\":" << Quoted(c.after) << "}";
  }
  out << "],\"log\":{\"init\":";
  PrintJsonList(out, r.initLines);
  out << ",\"definition\":";
  PrintJsonList(out, r.defineLines);
  out << ",\"term\":";
  PrintJsonList(out, r.termLines);
  out << "},\"notes\":";
  PrintJsonList(out, r.notes);
  out << "}\n";
  std::cout << out.str();
}

const char* RuleMeaning(const std::string& rule) {
  if (rule == "AllowIP") return "the connection name matches none of its patterns";
  if (rule == "NamingStandard") return "the channel name matches none of its patterns";
  return "automatic definition of this channel type is switched off";
}

void PrintLines(const char* heading, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::cout << heading << "\n";
  for (const std::string& line : lines) std::cout << "  " << line << "\n";
}

void PrintText(const Report& r) {
  const Options& o = *r.opt;
  std::cout << "Module:     " << r.module << " (version " << r.version << ")\n"
            << "Config:     " << r.config << "\n"
            << "Channel:    " << r.kind->type << " '" << o.channel << "'"
            << (o.conname.empty() ? "" : " from '" + o.conname + "'") << " on " << o.qmgr;
  if (!o.partner.empty()) std::cout << ", partner '" << o.partner << "'";
  if (!o.remoteUser.empty()) std::cout << ", remote user '" << o.remoteUser << "'";
  std::cout << "\n";
  std::cout << "Answer:     " << (r.defined() ? "defined" : "refused") << " ("
            << ResponseText(r.response) << ")\n";
  if (!r.rule.empty()) {
    std::cout << "Rule:       " << r.rule << " (" << RuleMeaning(r.rule) << ")\n";
  }
  for (const std::string& note : r.notes) std::cout << "Note:       " << note << "\n";
  if (r.changes.empty()) {
    std::cout << "Changed:    none\n";
  } else {
    std::cout << "Changed:\n";
    for (const check::FieldChange& c : r.changes) {
      std::cout << "  " << c.field << ": '" << c.before << "' -> '" << c.after << "'\n";
    }
  }
  PrintLines("Log lines of the initialisation:", r.initLines);
  PrintLines("Log lines of the automatic definition:", r.defineLines);
  PrintLines("Log lines of the termination:", r.termLines);
}

void IgnoreFinding(void*, const ConfigFinding&) {}

// talvek.ini with its log redirected to logPath: the value of the LogFile line that
// counts (line logFileLine, 0 for none) replaced in place, else a LogFile line
// appended at the end. Every other line keeps its number and its bytes; a file
// without a final line end still has none.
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

// Copies every *.ini file of dir into scratch, talvek.ini with its log redirected
// into scratch (RedirectedIni). *error says why when dir or a file is unreadable.
bool CopyConfiguration(const std::string& dir, const std::string& scratch, bool* hadIni,
                       std::string* error) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) {
    *error = "cannot read the configuration directory " + dir + ": " + std::strerror(errno);
    return false;
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ini") == 0) names.push_back(name);
  }
  closedir(d);

  *hadIni = false;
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
    if (S_ISDIR(st.st_mode)) continue;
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
      CheckConfigFileSettings(path.c_str(), IgnoreFinding, nullptr, &quiet, &settings);
      *hadIni = true;
      ini = RedirectedIni(content, settings.logFileLine, scratch + kLogFileBaseName);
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
  if (!*hadIni) ini = RedirectedIni("", 0, scratch + kLogFileBaseName);
  if (!WriteNewFile(scratch + kIniFileBaseName, ini)) {
    *error = std::string("cannot write the scratch copy of ") + kIniFileBaseName;
    return false;
  }
  return true;
}

// Lines as the exit would have written them for the administrator's files: the
// scratch log named as the configured one, the scratch directory as dir.
void ShowAdministratorPaths(std::vector<std::string>* lines, const std::string& scratch,
                            const std::string& dir, const std::string& log) {
  const std::pair<std::string, std::string> swaps[] = {{scratch + kLogFileBaseName, log},
                                                       {scratch, dir}};
  for (std::string& line : *lines) {
    for (const auto& [from, to] : swaps) {
      for (std::size_t p = line.find(from); p != std::string::npos; p = line.find(from, p)) {
        line.replace(p, from.size(), to);
        p += to.size();
      }
    }
  }
}

// The channel as the queue manager proposes it, with the proposed MCA user and
// exits. From version 4 on, a proposed message, send or receive exit also stands as
// the one entry of its exit list.
qmsim::Channel ProposedChannel(const Options& o, MQLONG channelType, MQLONG cdVersion) {
  qmsim::Channel channel;
  channel.name = o.channel;
  channel.type = channelType;
  channel.qmgr = o.qmgr;
  channel.conname = o.conname;
  channel.remote_user = o.remoteUser;
  channel.partner = o.partner;
  channel.cd_version = cdVersion;
  channel.mca_user = o.mcaUser;
  qmsim::ExitSetting* fixed[4] = {&channel.security, &channel.message, &channel.send,
                                  &channel.receive};
  std::vector<qmsim::ExitSetting>* chains[3] = {&channel.message_chain, &channel.send_chain,
                                                &channel.receive_chain};
  for (int k = 0; k < 4; ++k) {
    *fixed[k] = {o.exits[k], o.exitData[k]};
    if (k > 0 && !o.exits[k].empty()) *chains[k - 1] = {{o.exits[k], o.exitData[k]}};
  }
  return channel;
}

// Adds the changes the exit made to the first entry of each exit list.
void ListChanges(const qmsim::ExitLists& before, const qmsim::ExitLists& after,
                 std::vector<check::FieldChange>* changes) {
  static constexpr struct {
    qmsim::Chain chain;
    const char* names;
    const char* data;
  } kLists[] = {{qmsim::Chain::kMessage, "MsgExitPtr[0]", "MsgUserDataPtr[0]"},
                {qmsim::Chain::kSend, "SendExitPtr[0]", "SendUserDataPtr[0]"},
                {qmsim::Chain::kReceive, "ReceiveExitPtr[0]", "ReceiveUserDataPtr[0]"}};
  auto compare = [&](const char* field, const std::string& was, const std::string& is) {
    if (was == is) return;
    changes->push_back({field, check::FieldValueText(was.data(), was.size()),
                        check::FieldValueText(is.data(), is.size())});
  };
  for (const auto& l : kLists) {
    compare(l.names, before.Name(l.chain, 0), after.Name(l.chain, 0));
    compare(l.data, before.Data(l.chain, 0), after.Data(l.chain, 0));
  }
}

// The configuration directory into *dir: given, else the directory $TALVEK_HOME
// names as the exit reads it (trailing blanks dropped; empty or blank: the working
// directory's files, named without a directory), else the exit directory; ends in
// '/' unless empty. False, with *error, when TALVEK_HOME is too long for the exit,
// which then reads no configuration.
bool ConfigDirectory(const std::string& given, std::string* dir, std::string* error) {
  if (!given.empty()) {
    *dir = WithSlash(given);
    return true;
  }
  char home[kExitPathSize] = {};
  switch (ExitDirectoryFromHome(std::getenv("TALVEK_HOME"), home)) {
    case HomeDirectory::kUnset: *dir = TALVEK_EXIT_DIR; return true;
    case HomeDirectory::kSet: *dir = home; return true;
    case HomeDirectory::kTooLong: break;
  }
  *error = "TALVEK_HOME is longer than " + std::to_string(kExitPathSize - 1) +
           " characters with its final '/': the exit reads no configuration and refuses "
           "every automatic definition";
  return false;
}

// ---- --lint ----------------------------------------------------------------------

struct LintFinding {
  std::string file;
  int line;
  ConfigFindingKind kind;
  std::string text;
};

void CollectFinding(void* ctx, const ConfigFinding& finding) {
  static_cast<std::vector<LintFinding>*>(ctx)->push_back(
      {finding.file, finding.line, finding.kind, finding.text});
}

// Where the exit looks for the per-channel files of the configuration in dir, read
// with the same lookups as the exit's: ChadIniFilePath when UseChadIniFilePath is
// Y (the exit's directory when it leaves no room for the per-channel file names),
// else dir.
std::string ChannelFileDirectory(const std::string& iniPath, const std::string& dir) {
  LogIniFileParms quiet = {};  // level 0: the library writes nothing
  IniFile ini = {};
  ini.TrackModTime = 'N';
  IniInitFile(&quiet, iniPath.c_str(), &ini);
  std::string result = dir;
  if (IniGetChar(&ini, kChadPathSwitch.key, kSwitchFallback, iniPath.c_str(), &quiet) == 'Y') {
    char value[kChadPathSize + 1] = {};
    std::size_t n = IniGetString(&ini, kChadPathKey, dir.c_str(), value, sizeof value,
                                 iniPath.c_str(), &quiet);
    if (ChadDirectoryFits(std::string_view(value, n))) result = WithSlash(std::string(value, n));
  }
  IniTermFile(&quiet, &ini);
  return result;
}

// The files of dir whose names end in ".ini", but talvek.ini, by name. False (with
// *error) when dir cannot be read.
bool IniFiles(const std::string& dir, std::vector<std::string>* files, std::string* error) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".ini") != 0 || name == kIniFileBaseName) {
      continue;
    }
    // A file that cannot be looked at (a link loop) is checked too, and reported as
    // unreadable: the exit keeps the definitions it would apply to as proposed.
    struct stat st;
    const bool looked = stat((dir + name).c_str(), &st) == 0;
    if (looked ? !S_ISDIR(st.st_mode) : errno != ENOENT && errno != ENOTDIR) {
      files->push_back(name);
    }
  }
  closedir(d);
  std::sort(files->begin(), files->end());
  return true;
}

// "receiver" for ".receiver.ini".
std::string TypeWord(const ChlIniFileKind& k) {
  const std::string suffix = k.suffix;
  return suffix.substr(1, suffix.size() - 5);
}

bool EndsWith(const std::string& s, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return s.size() > n && s.compare(s.size() - n, n, suffix) == 0;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The per-channel files of dir as the exit finds them: a file is read when its name
// is a base (a queue manager name in lower case, or talvek) and the suffix of a
// reason. *read gets those; every other "<base>.<word>.ini" is a file the exit
// never reads, and a talvek.<type>.ini beside a <qmgr>.<type>.ini serves only the
// other queue managers.
void ClassifyChannelFiles(const std::string& dir, const std::vector<std::string>& names,
                          std::vector<std::string>* read, std::vector<LintFinding>* findings) {
  std::string types;
  for (const ChlIniFileKind& k : kChlIniFiles) {
    types += std::string(types.empty() ? "" : ", ") + TypeWord(k);
  }
  for (const std::string& name : names) {
    const ChlIniFileKind* kind = nullptr;
    for (const ChlIniFileKind& k : kChlIniFiles) {
      if (EndsWith(name, k.suffix)) kind = &k;
    }
    if (kind != nullptr) {
      const std::string base = name.substr(0, name.size() - std::strlen(kind->suffix));
      if (base == Lower(base)) {
        read->push_back(name);
        continue;
      }
      findings->push_back({dir + name, 0, CONFIG_FILE_NOT_READ,
                           "the exit looks for the queue manager's name in lower case, so it "
                           "never reads this file; name it " + Lower(base) + kind->suffix});
      continue;
    }
    const std::size_t dot = name.rfind('.', name.size() - 5);
    if (dot == std::string::npos || dot == 0) continue;  // "<name>.ini": no per-channel file
    findings->push_back(
        {dir + name, 0, CONFIG_FILE_NOT_READ,
         "'" + name.substr(dot + 1, name.size() - 5 - dot) +
             "' is no channel type the exit reads, so it never reads this file: it reads "
             "<qmgr>.<type>.ini (the queue manager's name in lower case), else " +
             kChlIniFallbackName + ".<type>.ini, with <type> one of " + types});
  }
  for (const ChlIniFileKind& k : kChlIniFiles) {
    const std::string fallback = std::string(kChlIniFallbackName) + k.suffix;
    if (std::find(read->begin(), read->end(), fallback) == read->end()) continue;
    for (const std::string& name : *read) {
      if (name == fallback || !EndsWith(name, k.suffix)) continue;
      const std::string qmgr = name.substr(0, name.size() - std::strlen(k.suffix));
      findings->push_back({dir + fallback, 0, CONFIG_FILE_HIDDEN,
                           "the queue manager whose name in lower case is '" + qmgr + "' reads " +
                               name + " instead, for all its " + TypeWord(k) +
                               " channels; every other queue manager reads this file"});
    }
  }
}

// A log file whose directory is missing or cannot be written: the exit cannot open
// it and writes its lines to standard output instead.
void CheckLogDirectory(const std::string& iniPath, const std::string& dir, const Options& opt,
                       int line, std::vector<LintFinding>* findings) {
  if (line == 0) return;  // no LogFile: the module's built-in default
  const std::string log = ExitLogFile(iniPath, dir, opt.qmgr);
  const std::size_t slash = log.rfind('/');
  if (log.empty() || slash == std::string::npos) return;
  const std::string logDir = log.substr(0, slash + 1);
  if (logDir.find('%') != std::string::npos) return;  // a token not known here
  struct stat st;
  std::string problem;
  if (stat(logDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    problem = "does not exist";
  } else if (access(logDir.c_str(), W_OK | X_OK) != 0) {
    problem = "cannot be written by this user";
  } else {
    return;
  }
  findings->push_back({iniPath, line, CONFIG_LOG_DIRECTORY,
                       "the directory " + logDir + " of the log file " + log + " " + problem +
                           ": the exit cannot open its log there and writes its lines to "
                           "standard output instead"});
}

void PrintLintJson(int status, const std::vector<LintFinding>& findings,
                   const std::vector<std::string>& files) {
  std::ostringstream out;
  out << "{\"status\":" << status << ",\"files\":";
  PrintJsonList(out, files);
  out << ",\"findings\":[";
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const LintFinding& f = findings[i];
    out << (i ? "," : "") << "{\"file\":" << Quoted(f.file) << ",\"line\":" << f.line
        << ",\"kind\":" << Quoted(CONFIG_FINDING_KINDS[f.kind].name)
        << ",\"note\":" << (ConfigFindingIsNote(f.kind) ? "true" : "false")
        << ",\"message\":" << Quoted(f.text) << "}";
  }
  out << "]}\n";
  std::cout << out.str();
}

// Checks talvek.ini of the configuration directory and every per-channel file the
// exit could read. Status: 0 clean or notes only, 1 findings, 2 a file or directory
// unreadable.
int RunLint(const Options& opt) {
  std::string dir;
  std::string dirError;
  if (!ConfigDirectory(opt.lintDir.empty() ? opt.config : opt.lintDir, &dir, &dirError)) {
    return Failure(opt.json, dirError);
  }
  const std::string iniPath = dir + kIniFileBaseName;
  const char* channel = opt.channel.empty() ? nullptr : opt.channel.c_str();
  LogIniFileParms quiet = {};
  std::vector<LintFinding> findings;
  std::vector<std::string> files = {iniPath};
  ConfigCheckSettings settings = {};
  CheckConfigFileSettings(iniPath.c_str(), CollectFinding, &findings, &quiet, &settings);
  const bool iniRead = std::none_of(findings.begin(), findings.end(), [](const LintFinding& f) {
    return f.kind == CONFIG_FILE_UNREADABLE && f.line == 0;
  });
  if (iniRead) {
    CheckLogDirectory(iniPath, dir, opt, settings.logFileLine, &findings);
    const std::string channelDir = ChannelFileDirectory(iniPath, dir);
    std::vector<std::string> names;
    std::string error;
    if (!IniFiles(channelDir, &names, &error)) {
      findings.push_back({channelDir, 0, CONFIG_FILE_UNREADABLE,
                          "the per-channel directory cannot be read (" + error +
                              "); no definition takes values from a per-channel file"});
    }
    std::vector<std::string> read;
    std::vector<LintFinding> nameFindings;
    ClassifyChannelFiles(channelDir, names, &read, &nameFindings);
    for (const std::string& name : read) {
      const std::string path = channelDir + name;
      files.push_back(path);
      CheckChannelFileSettings(path.c_str(), channel, &settings, CollectFinding, &findings,
                               &quiet);
    }
    findings.insert(findings.end(), nameFindings.begin(), nameFindings.end());
  }

  // Each file's findings in the order of its lines (the rules that weigh several
  // lines together come after the lines); the files stay in the order checked.
  // Findings arrive grouped by file, so each group is sorted on its own (a comparison
  // across files would not be a strict weak order).
  for (auto first = findings.begin(); first != findings.end();) {
    auto last = std::find_if(first, findings.end(),
                             [&](const LintFinding& f) { return f.file != first->file; });
    std::stable_sort(first, last, [](const LintFinding& a, const LintFinding& b) {
      return a.line < b.line;
    });
    first = last;
  }
  bool unreadable = false;
  std::size_t counted = 0;
  for (const LintFinding& f : findings) {
    unreadable |= f.kind == CONFIG_FILE_UNREADABLE;
    counted += ConfigFindingIsNote(f.kind) ? 0 : 1;
  }
  const int status = unreadable ? kUsage : counted == 0 ? 0 : 1;
  if (opt.json) {
    PrintLintJson(status, findings, files);
  } else {
    for (const LintFinding& f : findings) {
      std::cout << f.file;
      if (f.line > 0) std::cout << ":" << f.line;
      std::cout << ": " << CONFIG_FINDING_KINDS[f.kind].name << ": " << f.text << "\n";
    }
    const std::size_t notes = findings.size() - counted;
    std::cerr << "talvek-check: " << counted << (counted == 1 ? " finding" : " findings");
    if (notes > 0) std::cerr << " and " << notes << (notes == 1 ? " note" : " notes");
    std::cerr << " in " << files.size() << (files.size() == 1 ? " file" : " files") << "\n";
  }
  return status;
}

int PrintVersion(const Options& opt, const std::string& modulePath) {
  qmsim::Module module;
  std::string error;
  if (!module.Load(modulePath, &error)) {
    return Failure(opt.json, "cannot load " + modulePath + ": " + error);
  }
  if (opt.json) {
    std::cout << "{\"status\":" << kDefined << ",\"module\":" << Quoted(modulePath)
              << ",\"version\":" << Quoted(module.Version())
              << "}\n";
  } else {
    std::cout << "talvek version " << module.Version() << " (" << modulePath << ")\n";
  }
  return kDefined;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  std::string problem = ParseArguments(argc, argv, &opt);
  if (!problem.empty()) {
    // Asked for JSON anywhere on the line, even where parsing stopped: the answer
    // is JSON.
    for (int i = 1; i < argc; ++i) opt.json |= std::strncmp(argv[i], "--json", 6) == 0;
    return UsageError(opt.json, problem);
  }
  if (opt.help) {
    std::cout << kUsageText;
    return kDefined;
  }
  std::string modulePath = opt.module.empty() ? ProgramDirectory() + kModuleName : opt.module;
  if (opt.version) return PrintVersion(opt, modulePath);
  if (opt.lint) return RunLint(opt);

  // The channel.
  if (opt.channel.empty()) return UsageError(opt.json, "--channel is required");
  const ChannelKind* kind = KindByChannelType(MQCHT_RECEIVER);
  if (!opt.type.empty() && (kind = KindByType(opt.type)) == nullptr) {
    return UsageError(opt.json, "unknown channel type '" + opt.type + "'");
  }
  MQLONG reason = kind->reason;
  if (!opt.reason.empty()) {
    const ChannelKind* byReason = KindByReason(opt.reason);
    if (byReason == nullptr) return UsageError(opt.json, "unknown reason '" + opt.reason + "'");
    reason = byReason->reason;
    if (opt.type.empty()) kind = byReason;
  }
  MQLONG cdVersion = MQCD_CURRENT_VERSION;
  if (!opt.cdVersion.empty() && !ParseVersion(opt.cdVersion, MQCD_CURRENT_VERSION, &cdVersion)) {
    return UsageError(opt.json, "--cd-version must be 1 to " + std::to_string(MQCD_CURRENT_VERSION));
  }
  MQLONG cxpVersion = MQCXP_CURRENT_VERSION;
  if (!opt.cxpVersion.empty() &&
      !ParseVersion(opt.cxpVersion, MQCXP_CURRENT_VERSION, &cxpVersion)) {
    return UsageError(opt.json, "--cxp-version must be 1 to " + std::to_string(MQCXP_CURRENT_VERSION));
  }

  // The configuration, copied into the scratch directory.
  std::string config;
  {
    std::string dirError;
    if (!ConfigDirectory(opt.config, &config, &dirError)) return Failure(opt.json, dirError);
  }
  {
    std::error_code ec;
    fs::path absolute = fs::absolute(config, ec);
    if (!ec) config = absolute.lexically_normal().string();
  }
  config = WithSlash(config);
  Scratch scratch;
  if (!scratch.Create()) {
    return Failure(opt.json, std::string("cannot create a scratch directory: ") + std::strerror(errno));
  }
  bool hadIni = false;
  std::string copyError;
  if (!CopyConfiguration(config, scratch.path(), &hadIni, &copyError)) {
    return Failure(opt.json, copyError);
  }

  Report r;
  r.module = modulePath;
  r.config = config;
  r.kind = kind;
  r.reason = reason;
  r.opt = &opt;
  r.cdVersion = cdVersion;
  r.cxpVersion = cxpVersion;

  std::string configuredLog = hadIni ? ExitLogFile(config + kIniFileBaseName, config, opt.qmgr) : "";
  const bool defaultLog = configuredLog.empty();
  if (defaultLog) configuredLog = std::string(TALVEK_EXIT_DIR) + kLogFileBaseName;
  if (!opt.remoteUser.empty() && kind->channelType != MQCHT_SVRCONN) {
    r.notes.push_back(std::string("--remote-user is given for a ") + kind->type +
                      " channel, which has none: the remote user identifier is relevant only "
                      "to server-connection channels (this dry run passes it as given)");
  }
  if (!hadIni) {
    r.notes.push_back(config + kIniFileBaseName +
                      " does not exist: the exit reads no configuration and refuses every "
                      "automatic definition");
  }
  r.notes.push_back(std::string(defaultLog ? "the exit would log to its built-in default "
                                           : "the configuration would log to ") +
                    configuredLog + "; this dry run logged to its scratch directory instead");
  const std::string builtInLog = std::string(TALVEK_EXIT_DIR) + kLogFileBaseName;
  const FileState builtInBefore = StateOf(builtInLog);
  const FileState configuredBefore = StateOf(configuredLog);

  setenv("TALVEK_HOME", scratch.path().c_str(), 1);
  qmsim::Module module;
  std::string error;
  if (!module.Load(modulePath, &error)) {
    return Failure(opt.json, "cannot load " + modulePath + ": " + error);
  }
  r.version = module.Version();

  CallRecorder recorder(scratch.path());
  qmsim::ExitInstance exit(module, cxpVersion);
  r.initLines = recorder.Record([&] { r.initResponse = exit.Init(opt.qmgr); });

  const qmsim::Channel channel = ProposedChannel(opt, kind->channelType, cdVersion);
  qmsim::ExitLists lists;
  MQCD cd = qmsim::MakeDefinition(channel, &lists);
  const MQCD before = cd;
  const qmsim::ExitLists listsBefore = lists;
  SetField(exit.parms().PartnerName, channel.partner);
  r.defineLines = recorder.Record(
      [&] { r.response = exit.Call(MQXT_CHANNEL_AUTO_DEF_EXIT, reason, &cd); });
  r.changes = check::ChangedFields(before, cd, static_cast<std::size_t>(before.StrucLength));
  ListChanges(listsBefore, lists, &r.changes);
  r.termLines = recorder.Record([&] { r.termResponse = exit.Term(); });
  for (std::vector<std::string>* lines : {&r.initLines, &r.defineLines, &r.termLines}) {
    ShowAdministratorPaths(lines, scratch.path(), config, configuredLog);
  }
  if (cdVersion < MQCD_VERSION_2) {
    r.notes.push_back("an MQCD of version " + std::to_string(cdVersion) +
                      " has no ConnectionName field, so the exit sees no connection name" +
                      (opt.conname.empty() ? "" : " (--conname does not reach it)"));
  }

  if (!r.defined()) r.rule = check::RefusingRule(r.defineLines, reason);
  if (r.initResponse != MQXCC_OK) {
    r.notes.push_back("the initialisation answered " + ResponseText(r.initResponse));
  }
  std::vector<std::pair<std::string, FileState>> watched = {{builtInLog, builtInBefore}};
  if (configuredLog != builtInLog) watched.push_back({configuredLog, configuredBefore});
  for (const auto& [path, state] : watched) {
    if (!SameState(state, StateOf(path))) {
      r.notes.push_back("warning: " + path +
                        " changed during the dry run (by the exit or another process)");
    }
  }

  if (opt.json) {
    PrintJson(r);
  } else {
    PrintText(r);
  }
  return r.defined() ? kDefined : kRefused;
}

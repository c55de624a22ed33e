// lsexits: run in the directory where the suite's exit modules are installed, it
// prints its own version line, the version each module of the suite found there
// reports through its exported ZetGetVersion, and the "--version" output of the
// suite's command-line programs.
//
//   lsexits [-d | --debug]
//
// Any other argument, or more than one, is ignored. The exit status is always 0.
// Everything goes to standard output; with -d also the reasons why a row was
// skipped. The tool reads no configuration and, at its fixed log level 2000,
// writes no log lines.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/deliverable.hpp"
#include "common/fixed.hpp"
#include "common/platform.hpp"
#include "common/zetcmn/version.hpp"
#include "common/zetcmn/text.hpp"
#include "common/zetio.hpp"
#include "tools/signals.hpp"

#ifndef TALVEK_EXIT_DIR
#error "TALVEK_EXIT_DIR (the built-in exit directory, ending in '/') must be defined"
#endif

// The tool's own identity for the common library. The default log file is a
// relative name, so it would land in the current directory; at the tool's level
// 2000 nothing is ever logged, so no such file is created.
const DeliverableIdentity kDeliverable = {
    .ProductName = "lsexits",
    .DefaultLogFile = "lsexits.log",
    .PlatformLabel = ZET_TOOL_PLATFORM_LABEL,
    .Version = "1.1.0.0",
    // The tool's build of the rotation and copy helpers: their error lines only
    // from level N up, and larger copy blocks. The tool itself calls none of them.
    .RotationErrorThreshold = 1999,
    .CopyBlockSize = 8192,
};

namespace {

// The module files of the suite, in the order they are listed. Identifiers repeat
// (a module and its "_r" variant share one), and "fennel" appears twice on
// purpose, so that module is listed twice.
constexpr IntStringPair DLL_NAMES[] = {
    {0, "alder"},          {0, "alder_r"},        {1, "talvek"},         {2, "birch"},
    {3, "cedar"},          {3, "cedar_r"},        {4, "rowan"},          {5, "fennel"},
    {6, "ginkgo"},         {7, "hazel"},          {8, "hazelldap64.so"}, {9, "hazelldapssl64.so"},
    {10, "hazelcdc64.so"}, {11, "hazelpam64.so"}, {12, "fennel"},        {13, "hazelclnt"},
    {14, "juniper"},       {15, "larch"},         {16, "maple"},         {16, "maple_r"},
    {17, "nutmeg"},        {18, "olive"},
};
constexpr int DLL_NAMES_SIZE = sizeof DLL_NAMES / sizeof DLL_NAMES[0];

// The module whose absence (or failure to load or to answer) means the programs
// below are not installed, so they are not checked.
constexpr int kGateIdentifier = 7;

// The suite's command-line programs, each asked for its version.
constexpr IntStringPair EXE_NAMES[] = {
    {0, "hazelvfy"},  {1, "hazelqas"}, {2, "ldapprobe"},   {3, "ldapsslprobe"},
    {4, "seal_clnt"}, {5, "seal_pwd"}, {6, "seal_server"}, {7, "hazelas"},
    {8, "seal_pp"},   {9, "spruce"},   {10, "willow"},
};
constexpr int EXE_NAMES_SIZE = sizeof EXE_NAMES / sizeof EXE_NAMES[0];

static_assert(DLL_NAMES_SIZE == 22 && EXE_NAMES_SIZE == 11);

constexpr int kLaunchOk = 0;
constexpr int kLaunchFailed = 8;

// The length handed to a module's ZetGetVersion; the buffer has one byte more,
// which no module writes, so the text is always terminated.
constexpr int kVersionLength = 256;

// Switched on by "-d" or "--debug": adds diagnostic lines, nothing else.
bool debug = false;

// The signature every module of the suite exports.
using GetVersionFn = char* (*)(char** buffer, int length);

// dir: 512 characters of the working directory, the slash appended, the terminator.
struct Directory {
  char text[514];
};

// Working directory with a trailing slash; the standard exit directory when the
// system cannot tell it (deleted, or longer than 511 characters).
void CurrentDirectory(Directory* dir) {
  if (getcwd(dir->text, 512) == nullptr) {
    CopyText(dir->text, TALVEK_EXIT_DIR);
    return;
  }
  std::size_t n = std::strlen(dir->text);
  if (n == 0 || dir->text[n - 1] != '/') {
    dir->text[n] = '/';
    dir->text[n + 1] = '\0';
  }
}

// path = dir followed by name. False (path empty) if it would not fit, which the
// sizes of the tables and of the directory rule out.
template <std::size_t N>
bool FullPath(char (&path)[N], const Directory& dir, const char* name) {
  int n = std::snprintf(path, N, "%s%s", dir.text, name);
  if (n < 0 || static_cast<std::size_t>(n) >= N) {
    path[0] = '\0';
    return false;
  }
  return true;
}

// Writes text to standard output with every control byte (below 0x20, and 0x7f)
// as \xNN and a backslash as \\, so that a module's version text can neither
// start a line nor send a terminal an escape sequence.
void PrintEscaped(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\\') {
      std::fputs("\\\\", stdout);
    } else if (c < 0x20 || c == 0x7f) {
      std::printf("\\x%02X", c);
    } else {
      std::putchar(c);
    }
  }
}

// Loads one module, asks it for its version and prints the module line. Returns
// false when the module is not listed (it cannot be loaded or has no usable
// ZetGetVersion); with debug the reason has then been printed.
bool ListModule(const char* path, char (&version)[kVersionLength + 1]) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_GLOBAL);
  if (handle == nullptr) {
    if (debug) {
      const char* why = dlerror();
      std::printf("ERROR: Could not dlopen %s with RTLD_NOW|RTLD_GLOBAL: %s\n", path,
                  why != nullptr ? why : "unknown error");
    }
    return false;
  }
  dlerror();
  void* symbol = dlsym(handle, "ZetGetVersion");
  const char* why = dlerror();
  // A symbol that resolves to no address cannot be called either.
  if (why == nullptr && symbol == nullptr) why = "symbol has no address";
  bool listed = false;
  if (why != nullptr) {
    if (debug)
      std::printf("ERROR: dlsym could not find %s: %s in %s\n", "ZetGetVersion", why, path);
  } else {
    // Cleared for every module, so that a module writing fewer characters than
    // the one before it never shows the rest of the earlier text; the module gets
    // its own copy of the pointer, so whatever it does with it stays its own.
    std::memset(version, '\0', sizeof version);
    char* buffer = version;
    reinterpret_cast<GetVersionFn>(symbol)(&buffer, kVersionLength);
    const char* separator = std::strlen(version) < 8 ? "\t\t" : "\t";
    std::putchar('\t');
    PrintEscaped(version);
    std::printf("%s%s\n", separator, path);
    listed = true;
  }
  dlclose(handle);
  return listed;
}

// How long a program may take to answer "--version" before it is stopped.
constexpr int kLaunchSeconds = 5;

// The signals that end the tool (signals.hpp) also end the program it waits for:
// that runs in a process group of its own, which a terminal's signals do not reach.
// The process group of the program being waited for, 0 when there is none.
volatile sig_atomic_t gProgramGroup = 0;

// Kills the program's group, then ends the tool by the same signal.
extern "C" void StopProgramOnSignal(int sig) {
  const pid_t group = gProgramGroup;
  if (group > 0) {
    killpg(group, SIGKILL);
    kill(group, SIGKILL);  // in case it left its group
  }
  signal(sig, SIG_DFL);
  raise(sig);  // delivered, with the default action, once the handler returns
}

// Kills every child of the tool and reaps it, until none is left. The tool is the
// subreaper of what it starts (main), so what a program left running outside its
// process group (a child that called setsid) is handed to the tool when the program
// ends, and so is, in turn, whatever that child started. Without /proc/.../children
// the tool cannot name them and leaves them running.
void EndOrphans() {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/children", static_cast<int>(getpid()));
  for (;;) {
    std::FILE* list = std::fopen(path, "re");
    if (list == nullptr) return;
    for (int child; std::fscanf(list, "%d", &child) == 1;) kill(child, SIGKILL);
    std::fclose(list);
    int status = 0;
    if (waitpid(-1, &status, 0) < 0 && errno == ECHILD) return;
  }
}

// Waits for the child pid (in a process group of its own) to end, at most
// kLaunchSeconds; past that, kills its whole group. Whatever the program leaves
// running in its group is killed when it ends: it would hold our standard output
// open and write into it later. The program is reaped only after that, so that its
// group cannot yet be another's. Returns the wait status, -1 when it cannot be
// had; *stopped tells whether the program was killed.
int WaitOrStop(pid_t pid, bool* stopped) {
  *stopped = false;
  constexpr long kStepNanos = 10 * 1000 * 1000;
  constexpr int kSteps = kLaunchSeconds * 100;
  for (int step = 0;; ++step) {
    siginfo_t info = {};
    const int options = WEXITED | WNOWAIT | (step < kSteps ? WNOHANG : 0);
    const int got = waitid(P_PID, static_cast<id_t>(pid), &info, options);
    if (got == 0 && info.si_pid == pid) break;
    if (got < 0 && errno != EINTR) {
      gProgramGroup = 0;
      return -1;
    }
    if (step == kSteps - 1) {
      *stopped = true;
      killpg(pid, SIGKILL);
      kill(pid, SIGKILL);  // in case it left its group
    } else if (got == 0) {
      struct timespec pause = {0, kStepNanos};
      nanosleep(&pause, nullptr);
    }
  }
  killpg(pid, SIGKILL);
  gProgramGroup = 0;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  EndOrphans();
  return status;
}

}  // namespace

// Runs the program at path with the single argument "--version", directly (no
// shell, so no character of the path is interpreted), its standard output shared
// with ours and its standard error on the null device, and waits for it. The
// program gets no descriptor of ours beyond 0 to 2 (a module loaded before may have
// opened some without close-on-exec), runs in a process group of its own, and is
// killed with that group when it has not ended within kLaunchSeconds or when a
// signal ends the tool; what it leaves running, in its group or outside, is killed
// when it ends. Returns 0
// when its wait status is 0, else 8 (with debug after a "Failed" line showing the
// raw wait status; a program that could not be started shows as status 127 << 8,
// one that was stopped as 9, preceded by a "Stopped" line).
int LaunchProcess(const char* path) {
  char command[1024 + sizeof " --version"];
  std::snprintf(command, sizeof command, "%s --version", path);

  std::fflush(stdout);  // our buffered lines first, then the program's
  int status = 0;
  bool stopped = false;
  // Blocked until the group is known to the signal handler, so that no signal ends
  // the tool in between and leaves the program running.
  const sigset_t old = BlockEndingSignals();
  pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls until exec.
    setpgid(0, 0);
    sigprocmask(SIG_SETMASK, &old, nullptr);  // exec sets the caught signals to default
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0 && null != STDERR_FILENO) {
      dup2(null, STDERR_FILENO);  // the duplicate does not inherit close-on-exec
    } else if (null == STDERR_FILENO) {
      fcntl(null, F_SETFD, 0);
    }
    if (close_range(3, ~0U, 0) != 0) {
      for (int fd = 3; fd < 65536; ++fd) close(fd);
    }
    char* const argv[] = {const_cast<char*>(path), const_cast<char*>("--version"), nullptr};
    execv(path, argv);
    _exit(127);
  }
  if (pid < 0) {
    status = -1;
    sigprocmask(SIG_SETMASK, &old, nullptr);
  } else {
    setpgid(pid, pid);  // also here, so that the group exists before it may be killed
    gProgramGroup = pid;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    status = WaitOrStop(pid, &stopped);
  }
  if (status == 0) return kLaunchOk;
  if (debug) {
    if (stopped) std::printf("Stopped %s after %d seconds\n", command, kLaunchSeconds);
    std::printf("Failed [%d] execution of %s\n", status, command);
  }
  return kLaunchFailed;
}

// Lists the modules of the current directory and, when the gate module answered,
// runs the programs there.
void HandleByOS(const LogIniFileParms* parms) {
  Directory dir{};
  CurrentDirectory(&dir);
  if (debug) std::printf("Current directory: '%s'\n", dir.text);
  std::printf("\tVersion:\tName:\n");

  char path[1025];
  char version[kVersionLength + 1] = {};
  bool gateOpen = true;
  for (const IntStringPair& row : DLL_NAMES) {
    const bool gateRow = row.value == kGateIdentifier;
    if (!FullPath(path, dir, row.name)) continue;
    if (FileExist(path, parms) != MYFILE_OK) {
      if (debug) std::printf("%s does not exist.\n", path);
      if (gateRow) gateOpen = false;
      continue;
    }
    if (!ListModule(path, version) && gateRow) gateOpen = false;
  }
  std::fflush(stdout);
  if (!gateOpen) return;

  if (debug) std::printf("Now checking HAZEL executables.\n");
  for (const IntStringPair& row : EXE_NAMES) {
    if (FullPath(path, dir, row.name)) {
      if (FileExist(path, parms) != MYFILE_OK) {
        if (debug) std::printf("%s does not exist.\n", path);
      } else if (LaunchProcess(path) == kLaunchOk) {
        std::printf("\t\t%s\n", path);
      }
    }
    std::fflush(stdout);
  }
}

int main(int argc, char** argv) {
  char own[kVersionLength + 1] = {};
  char* buffer = own;
  ZetGetVersion(&buffer, kVersionLength);
  std::printf("%s version %s (%s) {%s}\n", kDeliverable.ProductName, own,
              kDeliverable.PlatformLabel, __DATE__);

  LogIniFileParms parms{};
  SetDefaultLogIniFileParms(&parms, LOG_LEVEL_NORMAL, 16);

  if (argc == 2 && (std::strcmp(argv[1], "-d") == 0 || std::strcmp(argv[1], "--debug") == 0)) {
    debug = true;
  }
  CatchEndingSignals(StopProgramOnSignal);
#if defined(PR_SET_CHILD_SUBREAPER)
  prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
  HandleByOS(&parms);
  std::fflush(stdout);
  return 0;
}

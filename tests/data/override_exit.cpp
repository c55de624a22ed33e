// A stand-in exit for the dry run's tests: it admits every automatic definition,
// rewrites the MCA user and the message exit (and the first entry of the message
// exit list when the definition has one), logs one line in TALVEK_HOME and writes
// one line on standard output, as a logger without its file would. With
// OVERRIDE_EXIT_WAIT set, its initialisation logs "stand-in exit: waiting" and then
// waits up to a minute, so that a test can signal the program meanwhile. With
// OVERRIDE_EXIT_APPEND set to a path, its automatic definition also appends a line
// to that file, as another process writing the configured log meanwhile would.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/fixed.hpp"
#include "exit/paths.hpp"
#include "mq/mqi.hpp"

namespace {

void AppendLine(const char* path, const char* line) {
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) {
    (void)!write(fd, line, std::strlen(line));
    close(fd);
  }
}

void LogLine(const char* line) {
  char path[600];
  const char* home = std::getenv(kHomeVariable);
  std::snprintf(path, sizeof path, "%stalvek.log", home != nullptr ? home : "/nonexistent/");
  AppendLine(path, line);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void CE(PMQCXP parms, PMQCD cd) {
  parms->ExitResponse = MQXCC_OK;
  if (parms->ExitReason == MQXR_INIT && std::getenv("OVERRIDE_EXIT_WAIT") != nullptr) {
    LogLine("stand-in exit: waiting\n");
    for (int i = 0; i < 600; ++i) usleep(100000);
  }
  if (parms->ExitReason == MQXR_INIT || parms->ExitReason == MQXR_TERM) return;
  if (cd->Version >= MQCD_VERSION_2) SetField(cd->MCAUserIdentifier, "OVERRIDE");
  SetField(cd->MsgExit, "new.exit");
  if (cd->Version >= 4 && cd->MsgExitPtr != nullptr) {
    SetFieldBytes(static_cast<char*>(cd->MsgExitPtr), static_cast<std::size_t>(cd->ExitNameLength),
                  "new.exit");
  }
  LogLine("stand-in exit: overrides written\n");
  if (const char* other = std::getenv("OVERRIDE_EXIT_APPEND")) AppendLine(other, "meanwhile\n");
  static const char kOut[] = "stand-in exit on standard output\n";
  (void)!write(STDOUT_FILENO, kOut, sizeof kOut - 1);
}

extern "C" __attribute__((visibility("default"))) char* ZetGetVersion(char** buffer, int length) {
  std::snprintf(*buffer, static_cast<std::size_t>(length), "%s", "9.9.9.9");
  return *buffer;
}

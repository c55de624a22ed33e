// What the configuration fuzz targets share: the scratch file each input is written
// to, so that it can be loaded and read directly (one per process, removed at
// exit), and log settings that write nothing.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/zetio.hpp"

struct FuzzScratch {
  char path[64];
  int fd;
};

inline FuzzScratch* TheScratch() {
  static FuzzScratch s = [] {
    FuzzScratch t{};
    std::snprintf(t.path, sizeof t.path, "/tmp/talvek_fuzz.XXXXXX");
    t.fd = mkstemp(t.path);
    if (t.fd < 0) std::abort();
    std::atexit([] { unlink(TheScratch()->path); });
    return t;
  }();
  return &s;
}

// Replaces the scratch file's content with the input; returns the file's name.
inline const char* WriteInput(const std::uint8_t* data, std::size_t size) {
  FuzzScratch* s = TheScratch();
  if (ftruncate(s->fd, 0) != 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(s->fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  return s->path;
}

// The defaults at level Q, into /dev/null.
inline LogIniFileParms QuietLogParms() {
  LogIniFileParms parms{};
  SetDefaultLogIniFileParms(&parms, LOG_LEVEL_QUIET, 16);
  std::snprintf(parms.LogFile, sizeof parms.LogFile, "/dev/null");
  return parms;
}

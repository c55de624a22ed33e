// common/zetio: the logger with its settings record, and the file access helpers.
// The logger never filters and never fails its caller: each call site tests the
// level itself (LOG_IF), and a line is formatted whole and appended with one write.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>

// ---- Log settings -----------------------------------------------------------------

// Log levels and the letters that name them in the configuration.
inline constexpr int LOG_LEVEL_QUIET = 1000;    // Q: errors only
inline constexpr int LOG_LEVEL_NORMAL = 2000;   // N: normal operation (the default)
inline constexpr int LOG_LEVEL_VERBOSE = 3000;  // V: verbose, long line layout
inline constexpr int LOG_LEVEL_DEBUG = 4000;    // D: debug traces

// Call-site thresholds: a line is written when LogMode is strictly above one.
inline constexpr int LOG_ERROR = 999;
inline constexpr int LOG_NORMAL = 1999;
inline constexpr int LOG_VERBOSE = 2999;
inline constexpr int LOG_DEBUG = 3999;

inline constexpr char LABEL_INFO[] = "I: ";
inline constexpr char LABEL_WARNING[] = "W: ";
inline constexpr char LABEL_ERROR[] = "<E>";

// One logging context. Zero-initialise, then SetDefaultLogIniFileParms.
struct LogIniFileParms {
  std::int32_t LogMode;             // 1000, 2000, 3000 or 4000
  std::int32_t ColumnWidth;         // minimum width of the unit(line) column
  std::int32_t ProcessId;           // captured when the defaults are set
  pthread_t ThreadId;               // ditto; all bits set: no thread number shown
  std::int32_t BackupLogFileCount;  // 1 to 99
  char RotateLogDaily;              // 'Y' or 'N'
  char ProductName[32];
  char LogFile[513];  // empty: the deliverable's default log file
};

// The thread number shown on lines and in messages: the low 32 bits of ThreadId.
inline std::uint32_t LogThreadNumber(pthread_t tid) {
  static_assert(sizeof(pthread_t) >= sizeof(std::uint32_t));
  return static_cast<std::uint32_t>(tid);
}

// True when every bit of tid is set: the long layout then shows no thread number.
inline bool IsNoThreadId(pthread_t tid) { return tid == static_cast<pthread_t>(~pthread_t{0}); }

// Gives the record its built-in defaults: the level and width given, this process
// and thread, the deliverable's default log file and product name, daily rotation
// on, 9 backups.
void SetDefaultLogIniFileParms(LogIniFileParms* parms, int level, int width);

// Appends one line: the layout's prefix (short below level 3000, long from 3000),
// then the message formatted from format (which ends with its own newline). Opens
// the record's log file (or the deliverable's default when LogFile is empty) for
// appending, writes the whole line with one write, closes. If the file cannot be
// opened, says so on standard output and writes the line there instead. A line too
// long for the stack buffer gets an exact heap buffer for the call; without memory
// it is cut to the stack buffer (keeping its final line feed). Never fails, never
// raises a signal.
void ZetLogIt(const char* unit, int line, const char* label, const LogIniFileParms* parms,
              const char* format, ...) __attribute__((format(printf, 5, 6)));

// Appends a hex dump: the prefix and the title (written as it is), then one line
// of FormatHex at width 32 per 32 bytes of data, all under one timestamp; each line
// is one write. A length of 0 or less writes the title line only.
void ZetLogDump(const char* unit, int line, const char* label, const LogIniFileParms* parms,
                const char* title, const unsigned char* data, int length);

// The call-site level test. Each source file declares its unit name once:
//   constexpr char kUnit[] = "common/zetini";
#define LOG_IF(parms, threshold, label, ...)                                        \
  do {                                                                              \
    if ((parms)->LogMode > (threshold)) ZetLogIt(kUnit, __LINE__, (label), (parms), \
                                                 __VA_ARGS__);                      \
  } while (0)

// ---- Error texts ---------------------------------------------------------------------

// strerror_r comes in two flavours (GNU returns the text, XSI fills the buffer); one
// of these overloads takes whichever the C library declares.
[[maybe_unused]] inline const char* PickErrorText(int rc, const char* buf) {
  return rc == 0 ? buf : "Unknown error";
}
[[maybe_unused]] inline const char* PickErrorText(const char* text, const char*) { return text; }

// The system's text for err, reentrant; buf may or may not hold it.
template <std::size_t N>
inline const char* ErrorText(int err, char (&buf)[N]) {
  buf[0] = '\0';
  return PickErrorText(strerror_r(err, buf, N), buf);
}

// ---- File access helpers ------------------------------------------------------------

inline constexpr int MYFILE_OK = 0;
inline constexpr int MYFILE_FAILED = 32;
inline constexpr int MYFILE_MAX_RECLEN = 2046;

// A file control block, owned by its caller for one operation.
struct MyFile {
  FILE* fp;              // set by Myfopen, null after a failed open
  std::int32_t iRecLen;  // record length, at most 2046
  char filename[513];    // filled by the caller before Myfopen
  char data[2047];       // the record buffer
};

// Opens filename with mode into fp. Returns 0 when open, 32 when not (fp null); a
// filename that fills its field without a terminator is refused. The file is always
// opened close-on-exec, whatever mode says. Logs nothing.
int Myfopen(MyFile* file, const char* mode);

// Reads one record of at most iRecLen characters into data, cut at the first
// carriage return, else at the first line feed. Returns its length: 0 for an empty
// line or at end of file (tell them apart with feof), -1 on a read error (after a
// warning at level V). An iRecLen outside 0..2046 is used as the nearer bound.
int Myfread(MyFile* file, const LogIniFileParms* parms);

// Writes the first iRecLen characters of data (held to 0..2046), one at a time,
// then a line feed. Returns how many of those characters were written (the line
// feed not counted).
int Myfwrite(MyFile* file);

// 0 when path names an existing regular file (links followed), else 32.
int FileExist(const char* path, const LogIniFileParms* parms);
// 0 when path names an existing directory, else 32.
int DirectoryExist(const char* path, const LogIniFileParms* parms);
// The file's modification time, or 0 (after a warning at level N) when unknown.
std::time_t GetFileModTime(const char* path, const LogIniFileParms* parms);

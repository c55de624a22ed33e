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
#include <string_view>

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

// The bytes a log line is formatted into on the stack, its prefix included; a longer
// line costs an allocation.
inline constexpr std::size_t LOG_LINE_SIZE = 8192;
inline constexpr char LABEL_INFO[] = "I: ";
inline constexpr char LABEL_WARNING[] = "W: ";
inline constexpr char LABEL_ERROR[] = "<E>";

// The formats of a log line: the text layouts (the default), or one JSON object per
// line (see ZetLogRecord).
inline constexpr char LOG_FORMAT_TEXT = 'T';
inline constexpr char LOG_FORMAT_JSON = 'J';

// The widths of a file control block (MyFile below): a file name of up to
// MYFILE_MAX_NAME characters and a record of up to MYFILE_MAX_RECLEN, each terminated.
inline constexpr int MYFILE_MAX_NAME = 512;
inline constexpr int MYFILE_NAME_SIZE = MYFILE_MAX_NAME + 1;
inline constexpr int MYFILE_MAX_RECLEN = 2046;
inline constexpr int MYFILE_DATA_SIZE = MYFILE_MAX_RECLEN + 1;

// One logging context. Zero-initialise, then SetDefaultLogIniFileParms.
struct LogIniFileParms {
  std::int32_t LogMode;             // 1000, 2000, 3000 or 4000
  std::int32_t ColumnWidth;         // minimum width of the unit(line) column
  std::int32_t ProcessId;           // captured when the defaults are set
  pthread_t ThreadId;               // ditto; all bits set: no thread number shown
  std::int32_t BackupLogFileCount;  // 1 to 99
  char RotateLogDaily;              // 'Y' or 'N'
  char ProductName[32];
  char LogFile[MYFILE_NAME_SIZE];  // empty: the deliverable's default log file
  char LogFormat;     // LOG_FORMAT_JSON, else text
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
// on, 9 backups, the text format.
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

// A member of a log record beside its message. The JSON format writes each as a
// member of the line's object, in order; the text format leaves them out (its
// message says what people read). A LOG_MEMBER_OBJECT opens a nested object named
// name, holding the members up to its LOG_MEMBER_END.
enum LogMemberKind : unsigned char {
  LOG_MEMBER_TEXT,    // text: any bytes, written as a JSON string
  LOG_MEMBER_NUMBER,  // number
  LOG_MEMBER_BOOL,    // number: 0 false, else true
  LOG_MEMBER_OBJECT,
  LOG_MEMBER_END,
};
struct LogMember {
  const char* name;  // a JSON-safe name, written as it is
  LogMemberKind kind;
  std::string_view text;
  long long number;
};

// ZetLogIt with the members of a record. In the JSON format the line is one object
// of at most LOG_LINE_SIZE - 1 bytes, line feed included:
//   {"time":"2026-12-31T23:59:58.123+01:00","host":"h","pid":1,"tid":2,
//    "level":"info","unit":"talvek","line":9,"product":"TALVEK",<members>,
//    "message":"..."}
// time is local with its UTC offset; tid is null when the record has no thread;
// level is "info", "warning" or "error" by the label; message is the formatted text
// without its final line feed. Strings are escaped as JsonEscapePiece escapes them.
// A string that does not fit is cut with "..." at its end, a member that finds no
// room at all is left out, and the object then ends with "truncated":true: the line
// is always one valid object, written with one write and never allocating.
void ZetLogRecord(const char* unit, int line, const char* label, const LogIniFileParms* parms,
                  const LogMember* members, std::size_t count, const char* format, ...)
    __attribute__((format(printf, 7, 8)));

// Appends a hex dump: the prefix and the title (written as it is), then one line
// of FormatHex at width 32 per 32 bytes of data, all under one timestamp; each line
// is one write. A length of 0 or less writes the title line only. In the JSON format
// the title and each dump line are a record each, the line as its message.
void ZetLogDump(const char* unit, int line, const char* label, const LogIniFileParms* parms,
                const char* title, const unsigned char* data, int length);

// The call-site level test. Each source file declares its unit name once:
//   constexpr char kUnit[] = "common/zetini";
#define LOG_IF(parms, threshold, label, ...)                                        \
  do {                                                                              \
    if ((parms)->LogMode > (threshold)) ZetLogIt(kUnit, __LINE__, (label), (parms), \
                                                 __VA_ARGS__);                      \
  } while (0)
// The same for a record with members (ZetLogRecord).
#define LOG_RECORD_IF(parms, threshold, label, members, count, ...)                  \
  do {                                                                              \
    if ((parms)->LogMode > (threshold))                                             \
      ZetLogRecord(kUnit, __LINE__, (label), (parms), (members), (count), __VA_ARGS__); \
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

// A file control block, owned by its caller for one operation. The My* names are the
// design's names for the file helpers over the C calls (Myfopen, Myfread, ...).
struct MyFile {
  FILE* fp;              // set by Myfopen, null after a failed open
  std::int32_t iRecLen;  // record length, at most 2046
  char filename[MYFILE_NAME_SIZE];  // filled by the caller before Myfopen
  char data[MYFILE_DATA_SIZE];       // the record buffer
};
// The log file's path is opened through a file control block.
static_assert(sizeof(LogIniFileParms::LogFile) == sizeof(MyFile::filename));

// Opens filename with mode into fp. Returns 0 when open, 32 when not (fp null); a
// filename that fills its field without a terminator is refused. The file is always
// opened close-on-exec, whatever mode says. Logs nothing.
int Myfopen(MyFile* file, const char* mode);

// Reads one record of at most iRecLen characters into data, cut at the first
// carriage return, else at the first line feed, and terminated. Returns its length:
// 0 for an empty line or at end of file (tell them apart with feof; data is then
// empty), -1 on a read error (after a warning at level V; data empty). Bytes of data
// after the terminator are not part of the record and are not cleared. An iRecLen
// outside 0..2046 is used as the nearer bound.
int Myfread(MyFile* file, const LogIniFileParms* parms);
// Reads up to size bytes of the stream into buffer, for a reader that cuts records
// itself (the same records Myfread gives: see IniInitFile). Returns the count read,
// less than size only at the end of the file, or -1 on a read error, after the
// warning Myfread logs for one (level V).
long MyfreadBlock(MyFile* file, char* buffer, std::size_t size, const LogIniFileParms* parms);

// Writes the first iRecLen characters of data (held to 0..2046), one at a time,
// then a line feed. Returns how many of those characters were written (the line
// feed not counted).
int Myfwrite(MyFile* file);

// 0 when path names an existing regular file (links followed), else 32.
int FileExist(const char* path, const LogIniFileParms* parms);
// What a path names, for callers that must tell a missing file from one that could
// not be looked at: kUnknown is a stat error other than ENOENT and ENOTDIR.
enum class PathKind { kRegular, kMissing, kOther, kUnknown };
// FileExist's test with what it found; the same trace lines.
PathKind ProbeFile(const char* path, const LogIniFileParms* parms);
// Writes all n bytes to fd, continuing after a short write or an interruption.
// False on any other error.
bool WriteAll(int fd, const char* p, std::size_t n);
// 0 when path names an existing directory, else 32.
int DirectoryExist(const char* path, const LogIniFileParms* parms);
// The file's modification time, or 0 (after a warning at level N) when unknown.
std::time_t GetFileModTime(const char* path, const LogIniFileParms* parms);

// ---- Log rotation ---------------------------------------------------------------------
// Daily numbered rotation of a log file. The day of the last rotation is kept in a
// marker file beside the log, "<log>.day", of exactly three bytes: the day of the
// month as two digits and a line feed. Backups are "<log>.1" (newest) to
// "<log>.<BackupLogFileCount>" (oldest). Every file is opened close-on-exec; error
// lines are written when the level passes the deliverable's RotationErrorThreshold.
// Nothing is returned to the deliverables' callers: failures are logged only.

inline constexpr int MARKER_RECLEN = 2;
// What the marker's path adds to the log's.
inline constexpr char MARKER_SUFFIX[] = ".day";
// The longest log path whose marker path still fits in MyFile::filename.
inline constexpr int ROTATE_MAX_LOG_PATH =
    MYFILE_MAX_NAME - static_cast<int>(sizeof MARKER_SUFFIX - 1);
static_assert(ROTATE_MAX_LOG_PATH + sizeof MARKER_SUFFIX == sizeof(MyFile::filename));
// The largest block a whole-file copy moves at once.
inline constexpr int ROTATE_MAX_COPY_BLOCK = 8192;

// What UpdateMarkerFile found and did.
inline constexpr int MARKER_SAME_DAY = 0;  // it held today's day: rotate nothing
inline constexpr int MARKER_NEW_DAY = 1;   // it held another day, or could not be read,
                                           // and now holds today's: rotate
inline constexpr int MARKER_STARTED = 2;   // it held no day (new or empty) and now holds
                                           // today's: rotate nothing
inline constexpr int MARKER_FAILED = 8;    // today's day could not be written: rotate
                                           // nothing, so a marker that cannot be kept
                                           // never rotates at every initialisation

// Rotates logFile once per day: under an exclusive lock on its marker file (created
// when missing) it reads today's day, reads the marker, brings it to today's day
// and, only when the marker held another day and now holds today's, shifts the
// backups (RenameMoveLogFiles). The lock spans the clock read, the marker read, the
// comparison, the update and the renames, so exit instances that start together, in
// one process or many, rotate once, also across midnight. A path without '/' is left
// alone silently; a path longer than ROTATE_MAX_LOG_PATH (its marker path would not
// fit), a marker that cannot be opened, is a symbolic link or is not a regular file,
// and a marker that cannot be written are refused with an error line and leave every
// file in place.
void RotateLogFiles(const char* logFile, const LogIniFileParms* parms);

// Reads the marker's day into readDay (3 characters: up to two characters and NUL;
// empty when the marker holds none or cannot be read) and, unless it is today's,
// writes today's (today: two digits) over it. marker->filename is the marker's path;
// marker->fp is either open for reading and writing at its start (and locked by the
// caller), or null: the marker is then opened, never through a symbolic link, locked
// and closed again here. Returns one of the MARKER_ results above: a marker of zero
// bytes counts as new (MARKER_STARTED), one holding only a line end as another day.
// A marker that cannot be opened is reported as WriteMarkerFile's open error.
int UpdateMarkerFile(MyFile* marker, const char* today, char* readDay,
                     const LogIniFileParms* parms);
// The same for the marker at markerPath (at most 512 characters, else refused with
// an error line and MARKER_FAILED).
int UpdateMarkerFile(const char* markerPath, const char* today, char* readDay,
                     const LogIniFileParms* parms);

// Makes the day in the first two characters of data and a line feed the marker's
// whole content (written at its start, the file cut to three bytes). marker->fp is
// either open for writing (and locked by the caller) and left open, or null: the
// marker at marker->filename is then created when missing, opened never through a
// symbolic link, locked, written and closed here. Returns 0 when that succeeded, 8
// after an error line ("Cannot open file", "Unable to write to file") when not.
int WriteMarkerFile(MyFile* marker, const LogIniFileParms* parms);

// Shifts the backups of dir+fileName (dir ends in '/'): removes backup N
// (BackupLogFileCount), renames each existing backup i to i+1 from N-1 down to 1
// (so gaps in the numbering are carried up), then renames the log to backup 1.
// Does nothing when the log is not a regular file. Each failed removal or rename
// is logged and the next step taken; a file that could not be moved stays.
void RenameMoveLogFiles(const char* dir, const char* fileName, const LogIniFileParms* parms);

// A day-change check: when check is not 0 and today's day differs from lastDay (3
// characters, in and out; empty at first), rotates parms->LogFile if RotateLogDaily
// is 'Y', and stores today's day in lastDay either way.
void HandleLogRotation(char* lastDay, int check, const LogIniFileParms* parms);

// Moves source to destination by copying it (destination created or emptied) in
// blocks of the deliverable's CopyBlockSize, then removes source. Source stays in
// place after any failure to open, read, write or close, and when destination is
// source itself (the same path, a hard link or a symbolic link to it), which is
// refused with an error line.
void MoveOneFile(const char* destination, const char* source, const LogIniFileParms* parms);

// Appends source to destination (created when missing) in blocks of the
// deliverable's CopyBlockSize; source is never removed. Failures are logged and the
// copy goes on with the next block. A destination that is source itself is refused
// with an error line, and nothing is written.
void AppendFileToAnother(const char* destination, const char* source,
                         const LogIniFileParms* parms);

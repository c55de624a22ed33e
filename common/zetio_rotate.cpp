// Daily log rotation with its day marker, and the two whole-file copies. Instances
// that share a log coordinate through an exclusive flock(2) on the marker: a lock
// belongs to one open file description, so it also keeps apart instances in one
// process, and closing some other descriptor of the file never drops it.
#include "common/zetio.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/deliverable.hpp"
#include "common/filestat.hpp"
#include "common/fixed.hpp"
#include "common/zetcmn/sysinfo.hpp"

namespace {

constexpr char kUnit[] = "common/zetio";

// A log path (at most 512 characters) with "." and a backup number of up to two
// digits, or a directory and a file name of 512 characters each.
constexpr std::size_t kPathSize = 2 * 512 + 8;

// The threshold of this unit's error lines: the version listing tool writes them
// only from level N.
int ErrorThreshold() { return kDeliverable.RotationErrorThreshold; }

int Tid(const LogIniFileParms* parms) {
  return static_cast<int>(LogThreadNumber(parms->ThreadId));
}

// Opens path with the open(2) flags, close-on-exec, as a stream of the matching
// mode. Null with errno set on failure.
std::FILE* OpenStream(const char* path, int flags, const char* mode) {
  int fd;
  do {
    fd = open(path, flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  std::FILE* fp = fdopen(fd, mode);
  if (fp == nullptr) {
    int err = errno;
    close(fd);
    errno = err;
  }
  return fp;
}

// dir + name, and ".number" when number is not 0. False when it does not fit.
template <std::size_t N>
bool BackupPath(char (&out)[N], const char* dir, const char* name, int number) {
  int n = number != 0 ? std::snprintf(out, N, "%s%s.%d", dir, name, number)
                      : std::snprintf(out, N, "%s%s", dir, name);
  return n >= 0 && static_cast<std::size_t>(n) < N;
}

// Opens the marker for reading and writing (creating it empty when missing), never
// through a symbolic link: a link planted beside the log would otherwise have
// another file cut to a day. Makes sure it is a regular file. Null when the marker
// cannot be had, with *why (into text, or a fixed text) saying why.
const char* OpenMarker(MyFile* marker, char (&text)[256]) {
  marker->fp = OpenStream(marker->filename, O_RDWR | O_CREAT | O_NOFOLLOW, "r+");
  const char* why = nullptr;
  if (marker->fp == nullptr) {
    why = ErrorText(errno, text);
  } else {
    struct stat st;
    if (FileStatusFd(fileno(marker->fp), &st) != 0) {
      why = ErrorText(errno, text);
    } else if (!S_ISREG(st.st_mode)) {
      why = "not a regular file";
    }
    if (why != nullptr) {
      std::fclose(marker->fp);
      marker->fp = nullptr;
    }
  }
  return why;
}

void LogCannotOpen(const MyFile* marker, const char* why, const LogIniFileParms* parms) {
  LOG_IF(parms, ErrorThreshold(), LABEL_ERROR,
         "WriteMarkerFile(): {%.5d:%.2d} : Cannot open file '%s' : %s\n", parms->ProcessId,
         Tid(parms), marker->filename, why);
}

// Takes the exclusive lock on the open marker; a lock the file system refuses is only
// warned about (in op's name), and the caller then goes on as it would without one.
void LockMarker(MyFile* marker, const char* op, const LogIniFileParms* parms) {
  int rc;
  do {
    rc = flock(fileno(marker->fp), LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    int err = errno;
    char text[256];
    LOG_IF(parms, ErrorThreshold(), LABEL_WARNING,
           "%s(): {%.5d:%.2d} : Cannot lock file '%s' : %s\n", op, parms->ProcessId, Tid(parms),
           marker->filename, ErrorText(err, text));
  }
}

// OpenMarker and LockMarker. False after WriteMarkerFile's open error line when the
// marker cannot be had.
bool OpenLockedMarker(MyFile* marker, const char* op, const LogIniFileParms* parms) {
  char text[256];
  if (const char* why = OpenMarker(marker, text); why != nullptr) {
    LogCannotOpen(marker, why, parms);
    return false;
  }
  LockMarker(marker, op, parms);
  return true;
}

// Makes day (two characters) and a line feed the whole content of the marker open on
// fd. The record goes out whole in one write at the start, rewriting in place and
// never truncating first, so a concurrent reader sees the old day or the new one; it
// bypasses the stream's buffer, so a close can never write a partial record over the
// old day later. 0, or the error number.
int PutDay(int fd, const char* day) {
  const char record[MARKER_RECLEN + 1] = {day[0], day[1], '\n'};
  errno = 0;
  if (lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, record, sizeof record) &&
      ftruncate(fd, sizeof record) == 0) {
    return 0;
  }
  return errno != 0 ? errno : EIO;
}

void LogUnableToWrite(const char* op, const MyFile* marker, int err,
                      const LogIniFileParms* parms) {
  char text[256];
  LOG_IF(parms, ErrorThreshold(), LABEL_ERROR,
         "%s(): {%.5d:%.2d} : Unable to write to file '%s' : %s\n", op, parms->ProcessId,
         Tid(parms), marker->filename, ErrorText(err, text));
}

// Gives a MyFile whose caller did not open it (fp null) its own locked stream for one
// marker operation, and closes that stream again at the end of the operation.
class OwnMarkerStream {
 public:
  OwnMarkerStream(MyFile* marker, const char* op, const LogIniFileParms* parms)
      : marker_(marker), own_(marker->fp == nullptr) {
    ok_ = !own_ || OpenLockedMarker(marker, op, parms);
  }
  ~OwnMarkerStream() {
    if (own_ && marker_->fp != nullptr) {
      std::fclose(marker_->fp);  // releases the lock
      marker_->fp = nullptr;
    }
  }
  OwnMarkerStream(const OwnMarkerStream&) = delete;
  OwnMarkerStream& operator=(const OwnMarkerStream&) = delete;
  bool ok() const { return ok_; }

 private:
  MyFile* marker_;
  bool own_;
  bool ok_;
};

// The two copy operations differ only in their names, their messages and what
// happens to the source afterwards.
enum class CopyOp { kMove, kAppend };
enum class CopyStep { kOpenSource, kOpenDestination, kRead, kWrite };

// The error line of a copy step: "<op>(): {pid:tid} : <before><path><after> [err : text]".
void LogCopyFailure(CopyOp op, CopyStep step, const char* path, int err,
                    const LogIniFileParms* parms) {
  struct Wording {
    const char* before;
    const char* after;
  };
  static constexpr Wording kMove[] = {{"cannot open file '", "' for reading"},
                                      {"Cannot open file '", "' for writing"},
                                      {"in filename='", "' : Read failed"},
                                      {"out filename='", "' : Write failed"}};
  static constexpr Wording kAppend[] = {{"cannot open file '", "' for reading"},
                                        {"cannot open file '", "' for writing"},
                                        {"in filename '", "' : Read failed"},
                                        {"out filename '", "' : Write failed"}};
  const bool move = op == CopyOp::kMove;
  const Wording& w = (move ? kMove : kAppend)[static_cast<int>(step)];
  char text[256];
  LOG_IF(parms, ErrorThreshold(), LABEL_ERROR, "%s(): {%.5d:%.2d} : %s%s%s [%d : %s]\n",
         move ? "MoveOneFile" : "AppendFileToAnother", parms->ProcessId, Tid(parms), w.before,
         path, w.after, err, ErrorText(err, text));
}

// Copies in to out and closes both; true when every byte was read, written and
// flushed.
bool CopyStreams(CopyOp op, const char* destination, const char* source, std::FILE* in,
                 std::FILE* out, const LogIniFileParms* parms) {
  std::size_t block = static_cast<std::size_t>(kDeliverable.CopyBlockSize);
  if (block < 1 || block > ROTATE_MAX_COPY_BLOCK) block = ROTATE_MAX_COPY_BLOCK;
  char buf[ROTATE_MAX_COPY_BLOCK];
  bool ok = true;
  for (std::size_t n; (n = std::fread(buf, 1, block, in)) > 0;) {
    if (std::fwrite(buf, 1, n, out) != n) {
      LogCopyFailure(op, CopyStep::kWrite, destination, errno, parms);
      ok = false;
    }
  }
  if (std::ferror(in)) {
    LogCopyFailure(op, CopyStep::kRead, source, errno, parms);
    ok = false;
  }
  std::fclose(in);
  if (std::fclose(out) != 0) {
    LogCopyFailure(op, CopyStep::kWrite, destination, errno, parms);
    ok = false;
  }
  return ok;
}

// Copies source into destination (a move truncates it, an append adds to its end),
// in blocks of the deliverable's size; a short write is logged and the copy goes on. True
// when every byte was read, written and flushed: only then may a move remove its
// source (a read error or a failed close would otherwise lose data).
bool CopyFile(CopyOp op, const char* destination, const char* source,
              const LogIniFileParms* parms) {
  const bool move = op == CopyOp::kMove;
  std::FILE* in = OpenStream(source, O_RDONLY, move ? "rb" : "r");
  if (in == nullptr) {
    LogCopyFailure(op, CopyStep::kOpenSource, source, errno, parms);
    return false;
  }
  // A move empties its destination only once it is known not to be the source.
  std::FILE* out = move ? OpenStream(destination, O_WRONLY | O_CREAT, "wb")
                        : OpenStream(destination, O_RDWR | O_CREAT | O_APPEND, "a+");
  if (out == nullptr) {
    LogCopyFailure(op, CopyStep::kOpenDestination, destination, errno, parms);
    std::fclose(in);
    return false;
  }
  // Copied onto itself, a file would be emptied and then removed (a move), or read
  // while it grows until the disk is full (an append).
  struct stat inSt, outSt;
  const bool statted = FileStatusFd(fileno(in), &inSt) == 0 && FileStatusFd(fileno(out), &outSt) == 0;
  const int statErr = errno;
  const bool same = statted && inSt.st_dev == outSt.st_dev && inSt.st_ino == outSt.st_ino;
  if (same) {
    LOG_IF(parms, ErrorThreshold(), LABEL_ERROR,
           "%s(): {%.5d:%.2d} : '%s' and '%s' are the same file - nothing copied, file "
           "kept\n",
           move ? "MoveOneFile" : "AppendFileToAnother", parms->ProcessId, Tid(parms), source,
           destination);
  } else if (!statted) {
    LogCopyFailure(op, CopyStep::kOpenDestination, destination, statErr, parms);
  } else if (move && S_ISREG(outSt.st_mode) && ftruncate(fileno(out), 0) != 0) {
    LogCopyFailure(op, CopyStep::kWrite, destination, errno, parms);
  } else {
    return CopyStreams(op, destination, source, in, out, parms);
  }
  std::fclose(in);
  std::fclose(out);
  return false;
}

// Splits logFile into path (the whole of it), dir (up to and with its last '/') and
// name. False, after its error line, when the path leaves no room for its marker;
// false without a word when it holds no '/'.
bool SplitLogPath(const char* logFile, char (&path)[ROTATE_MAX_LOG_PATH + 1],
                  char (&dir)[ROTATE_MAX_LOG_PATH + 1], char (&name)[ROTATE_MAX_LOG_PATH + 1],
                  const LogIniFileParms* parms) {
  // A cut path would rotate some other file: one whose marker path does not fit
  // is refused whole.
  std::size_t len = strnlen(logFile, ROTATE_MAX_LOG_PATH + 1);
  if (len > static_cast<std::size_t>(ROTATE_MAX_LOG_PATH)) {
    LOG_IF(parms, ErrorThreshold(), LABEL_ERROR,
           "RotateLogFiles(): {%.5d:%.2d} : log file path longer than %d characters, no room "
           "for its marker file - no rotation : '%.512s'\n",
           parms->ProcessId, Tid(parms), ROTATE_MAX_LOG_PATH, logFile);
    return false;
  }
  CopyText(path, std::string_view(logFile, len));
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return false;
  CopyText(dir, std::string_view(path, static_cast<std::size_t>(slash - path) + 1));
  CopyText(name, slash + 1);
  LOG_IF(parms, LOG_VERBOSE, LABEL_INFO, "RotateLogFiles(): logPath='%s' : logFilename='%s'\n",
         dir, name);
  return true;
}

void LogLeftInPlace(const MyFile& marker, const LogIniFileParms* parms) {
  LOG_IF(parms, ErrorThreshold(), LABEL_ERROR,
         "RotateLogFiles(): {%.5d:%.2d} : marker file '%s' does not hold today's day - "
         "log files left in place\n",
         parms->ProcessId, Tid(parms), marker.filename);
}

// Acts on what UpdateMarkerFile found in the locked marker: only a new day rotates
// the files in dir.
void ActOnMarkerState(int state, const MyFile& marker, const char* dir, const char* name,
                      const LogIniFileParms* parms) {
  switch (state) {
    case MARKER_SAME_DAY:
      LOG_IF(parms, LOG_VERBOSE, LABEL_INFO,
             "RotateLogFiles(): same day - skipping log rotation.\n");
      break;
    case MARKER_STARTED:
      LOG_IF(parms, LOG_VERBOSE, LABEL_INFO,
             "RotateLogFiles(): marker file '%s' started with today's day - no rotation.\n",
             marker.filename);
      break;
    case MARKER_NEW_DAY:
      RenameMoveLogFiles(dir, name, parms);
      break;
    default:
      LogLeftInPlace(marker, parms);
      break;
  }
}

}  // namespace

void RotateLogFiles(const char* logFile, const LogIniFileParms* parms) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "RotateLogFiles()\n");
  if (logFile == nullptr) return;
  char path[ROTATE_MAX_LOG_PATH + 1];
  char dir[sizeof path];
  char name[sizeof path];
  if (!SplitLogPath(logFile, path, dir, name, parms)) return;

  MyFile marker{};
  marker.iRecLen = MARKER_RECLEN;
  std::snprintf(marker.filename, sizeof marker.filename, "%s%s", path, MARKER_SUFFIX);  // fits: len checked
  char text[256];
  if (const char* why = OpenMarker(&marker, text); why != nullptr) {
    // The trace reads as for a marker that is to be created and cannot be: the day,
    // the marker's write and its error.
    char today[DAY_SIZE] = {};
    GetCurrentDay(today, parms);
    LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "RotateLogFiles(): FormattedTime: %2.2s\n", today);
    LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "WriteMarkerFile()\n");
    LogCannotOpen(&marker, why, parms);
    LogLeftInPlace(marker, parms);
    return;
  }
  LockMarker(&marker, "RotateLogFiles", parms);

  // The day is read only once the lock is held: an instance that read the clock
  // before midnight and waited for the lock while another rotated at midnight would
  // otherwise rotate a second time and write the old day back.
  char today[DAY_SIZE] = {};
  GetCurrentDay(today, parms);
  if (today[0] == '\0' || today[1] == '\0') {  // no local time: nothing to compare
    std::fclose(marker.fp);
    return;
  }
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "RotateLogFiles(): FormattedTime: %2.2s\n", today);

  // A marker of zero bytes is new (just created, or left empty by a crash): it is
  // written with today's day and nothing rotates. Any other is brought up to date.
  struct stat st;
  int state;
  if (FileStatusFd(fileno(marker.fp), &st) == 0 && st.st_size == 0) {
    std::memcpy(marker.data, today, MARKER_RECLEN);
    state = WriteMarkerFile(&marker, parms) == 0 ? MARKER_STARTED : MARKER_FAILED;
  } else {
    char readDay[DAY_SIZE];
    state = UpdateMarkerFile(&marker, today, readDay, parms);
    LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "RotateLogFiles(): ReadBuffer: %2.2s\n", readDay);
  }
  ActOnMarkerState(state, marker, dir, name, parms);
  std::fclose(marker.fp);  // releases the lock, after the renames
}

int UpdateMarkerFile(MyFile* marker, const char* today, char* readDay,
                     const LogIniFileParms* parms) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "UpdateMarkerFile()\n");
  std::memset(readDay, 0, DAY_SIZE);
  marker->iRecLen = MARKER_RECLEN;
  std::memset(marker->data, 0, sizeof marker->data);
  OwnMarkerStream stream(marker, "UpdateMarkerFile", parms);
  if (!stream.ok()) return MARKER_FAILED;

  int n = Myfread(marker, parms);
  if (n < 0) {
    int err = errno;
    char text[256];
    LOG_IF(parms, ErrorThreshold(), LABEL_ERROR,
           "UpdateMarkerFile(): {%.5d:%.2d} : Unable to read to file '%s' : %s\n",
           parms->ProcessId, Tid(parms), marker->filename, ErrorText(err, text));
  } else {
    std::memcpy(readDay, marker->data, MARKER_RECLEN);
    if (readDay[0] == today[0] && readDay[1] == today[1]) return MARKER_SAME_DAY;
  }
  // A marker of zero bytes is one that a concurrent first instance has just created
  // and not yet written, or one left empty by a crash: it starts the day like a
  // missing marker, without rotating. One that holds a line end without a day has
  // been written, and rotates.
  const bool started = n == 0 && std::feof(marker->fp) && std::ftell(marker->fp) == 0;

  if (int err = PutDay(fileno(marker->fp), today); err != 0) {
    LogUnableToWrite("UpdateMarkerFile", marker, err, parms);
    return MARKER_FAILED;
  }
  std::memcpy(marker->data, today, MARKER_RECLEN);
  marker->data[MARKER_RECLEN] = '\0';
  return started ? MARKER_STARTED : MARKER_NEW_DAY;
}

int UpdateMarkerFile(const char* markerPath, const char* today, char* readDay,
                     const LogIniFileParms* parms) {
  MyFile marker{};
  if (strnlen(markerPath, sizeof marker.filename) == sizeof marker.filename) {
    // A cut path would name another file.
    std::memset(readDay, 0, DAY_SIZE);
    LOG_IF(parms, ErrorThreshold(), LABEL_ERROR,
           "UpdateMarkerFile(): {%.5d:%.2d} : marker file path longer than %zu characters : "
           "'%.512s'\n",
           parms->ProcessId, Tid(parms), sizeof marker.filename - 1, markerPath);
    return MARKER_FAILED;
  }
  CopyText(marker.filename, markerPath);
  return UpdateMarkerFile(&marker, today, readDay, parms);
}

int WriteMarkerFile(MyFile* marker, const LogIniFileParms* parms) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "WriteMarkerFile()\n");
  marker->iRecLen = MARKER_RECLEN;
  OwnMarkerStream stream(marker, "WriteMarkerFile", parms);
  if (!stream.ok()) return 8;
  if (int err = PutDay(fileno(marker->fp), marker->data); err != 0) {
    LogUnableToWrite("WriteMarkerFile", marker, err, parms);
    return 8;
  }
  return 0;
}

namespace {

void LogRenameFailure(const char* from, const char* to, int err,
                      const LogIniFileParms* parms) {
  char text[256];
  LOG_IF(parms, ErrorThreshold(), LABEL_ERROR,
         "RenameMoveLogFiles(): {%.5d:%.2d} : rename: old='%s' : new='%s' : %s\n",
         parms->ProcessId, Tid(parms), from, to, ErrorText(err, text));
}

void LogKept(const char* from, const char* to, const LogIniFileParms* parms) {
  LOG_IF(parms, ErrorThreshold(), LABEL_ERROR,
         "RenameMoveLogFiles(): {%.5d:%.2d} : '%s' left in place : '%s' was not moved\n",
         parms->ProcessId, Tid(parms), from, to);
}

// What moving the numbered backups up left behind.
enum class ShiftResult {
  kStop,     // a backup path did not fit: rotation ends here
  kFree,     // backup 1 may be replaced
  kBlocked,  // backup 1 must be kept: the current log stays in place
};

// Moves backups count-1 .. 1 each up by one, from the oldest kept down to the
// newest, so no rename lands on a backup that has not moved yet; a missing backup
// is skipped, carrying a gap up. A rename replaces its target, so a file moves only
// onto a number that is free: the oldest (it is dropped anyway), one whose file has
// just moved up, or one that is surely missing. A backup that could not be moved,
// or not be looked at, keeps every newer file where it is rather than be
// overwritten.
ShiftResult ShiftBackups(const char* dir, const char* fileName, int count,
                         const LogIniFileParms* parms) {
  char from[kPathSize];
  char to[kPathSize];
  bool targetFree = true;  // backup i + 1 may be replaced
  for (int i = count - 1; i >= 1; --i) {
    if (!BackupPath(from, dir, fileName, i) || !BackupPath(to, dir, fileName, i + 1)) {
      return ShiftResult::kStop;
    }
    const PathKind kind = ProbeFile(from, parms);
    if (kind == PathKind::kMissing) {
      targetFree = true;
      continue;
    }
    if (kind != PathKind::kRegular) {
      targetFree = false;
      continue;
    }
    if (!targetFree) {
      LogKept(from, to, parms);
    } else if (std::rename(from, to) != 0) {
      LogRenameFailure(from, to, errno, parms);
      targetFree = false;
    }
    // else backup i has moved up: it is free now
  }
  return targetFree ? ShiftResult::kFree : ShiftResult::kBlocked;
}

}  // namespace

void RenameMoveLogFiles(const char* dir, const char* fileName, const LogIniFileParms* parms) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "RenameMoveLogFiles()\n");
  char current[kPathSize];
  char to[kPathSize];
  // Backup 0 would be the current log itself: a count below one keeps one backup.
  const int count = parms->BackupLogFileCount < 1 ? 1 : parms->BackupLogFileCount;
  if (!BackupPath(current, dir, fileName, 0) || !BackupPath(to, dir, fileName, count)) return;
  if (FileExist(current, parms) != MYFILE_OK) return;

  if (FileExist(to, parms) == MYFILE_OK && std::remove(to) != 0) {
    int err = errno;
    char text[256];
    LOG_IF(parms, ErrorThreshold(), LABEL_ERROR,
           "RenameMoveLogFiles(): {%.5d:%.2d} : remove: '%s' : %s\n", parms->ProcessId,
           Tid(parms), to, ErrorText(err, text));
  }
  const ShiftResult shifted = ShiftBackups(dir, fileName, count, parms);
  if (shifted == ShiftResult::kStop) return;
  if (!BackupPath(to, dir, fileName, 1)) return;
  if (shifted == ShiftResult::kBlocked) {
    LogKept(current, to, parms);
    return;
  }
  if (std::rename(current, to) != 0) {
    LogRenameFailure(current, to, errno, parms);
    return;
  }
  LOG_IF(parms, LOG_VERBOSE, LABEL_INFO, "Successfully rotated the log file : '%s'\n", current);
}

void HandleLogRotation(char* lastDay, int check, const LogIniFileParms* parms) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "HandleLogRotation()\n");
  if (check == 0) return;
  char today[DAY_SIZE] = {};
  GetCurrentDay(today, parms);
  if (today[0] == lastDay[0] && today[1] == lastDay[1]) return;
  if (parms->RotateLogDaily == 'Y') RotateLogFiles(parms->LogFile, parms);
  std::memcpy(lastDay, today, DAY_SIZE);
}

void MoveOneFile(const char* destination, const char* source, const LogIniFileParms* parms) {
  if (!CopyFile(CopyOp::kMove, destination, source, parms)) return;
  if (std::remove(source) == 0) {
    LOG_IF(parms, LOG_VERBOSE, LABEL_INFO, "MoveOneFile(): Removed file '%s'\n", source);
    return;
  }
  int err = errno;
  char text[256];
  LOG_IF(parms, ErrorThreshold(), LABEL_ERROR,
         "MoveOneFile(): {%.5d:%.2d} : Cannot remove file '%s' [%d : %s]\n", parms->ProcessId,
         Tid(parms), source, err, ErrorText(err, text));
}

void AppendFileToAnother(const char* destination, const char* source,
                         const LogIniFileParms* parms) {
  CopyFile(CopyOp::kAppend, destination, source, parms);
}

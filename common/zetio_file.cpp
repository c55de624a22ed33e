// The file access helpers: line records through a MyFile control block, and file and
// directory queries. Reentrant; the error number is read right after the failing call.
#include "common/zetio.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/filestat.hpp"

namespace {

constexpr char kUnit[] = "common/zetio";

// The record length actually used: never more than data can hold with its
// terminator, never negative.
int RecLen(const MyFile* file) {
  if (file->iRecLen < 0) return 0;
  return file->iRecLen > MYFILE_MAX_RECLEN ? MYFILE_MAX_RECLEN : file->iRecLen;
}

// The warning of a failed read. Both readers name it alike, so that the log does
// not depend on which of them the load used.
void WarnReadError(const MyFile* file, int err, const LogIniFileParms* parms) {
  char text[256];
  LOG_IF(parms, LOG_VERBOSE, LABEL_WARNING, "fgets: iRecLen=%d [%d : %s]\n", file->iRecLen, err,
         ErrorText(err, text));
}

}  // namespace

int Myfopen(MyFile* file, const char* mode) {
  // A name that fills the field without a terminator is not the file meant: a cut
  // name could open a different one.
  if (strnlen(file->filename, sizeof file->filename) == sizeof file->filename) {
    file->fp = nullptr;
    return MYFILE_FAILED;
  }
  // Every file is opened close-on-exec ("e"): a program that the host process
  // starts meanwhile must not inherit it.
  char closeOnExec[16];
  std::size_t n = strnlen(mode, sizeof closeOnExec - 2);
  if (mode[n] != '\0') {  // no mode of fopen is this long
    file->fp = nullptr;
    return MYFILE_FAILED;
  }
  std::memcpy(closeOnExec, mode, n);
  closeOnExec[n] = 'e';
  closeOnExec[n + 1] = '\0';
  file->fp = std::fopen(file->filename, closeOnExec);
  return file->fp != nullptr ? MYFILE_OK : MYFILE_FAILED;
}

int Myfread(MyFile* file, const LogIniFileParms* parms) {
  const int len = RecLen(file);
  if (std::fgets(file->data, len + 1, file->fp) == nullptr) {
    // Nothing was read, or the buffer is indeterminate after an error: no record.
    file->data[0] = '\0';
    if (std::ferror(file->fp)) {
      WarnReadError(file, errno, parms);
      return -1;
    }
    return 0;
  }
  // fgets stops after the first line feed, so a line feed can only end the text: the
  // first carriage return or line feed is the first carriage return when there is
  // one, else the line feed. Text after an embedded NUL is not part of the record.
  const std::size_t n = std::strcspn(file->data, "\r\n");
  file->data[n] = '\0';
  return static_cast<int>(n);
}

long MyfreadBlock(MyFile* file, char* buffer, std::size_t size, const LogIniFileParms* parms) {
  const std::size_t n = std::fread(buffer, 1, size, file->fp);
  if (n < size && std::ferror(file->fp)) {
    WarnReadError(file, errno, parms);
    return -1;
  }
  return static_cast<long>(n);
}

int Myfwrite(MyFile* file) {
  const int len = RecLen(file);
  int written = 0;
  for (int i = 0; i < len; ++i) {
    if (std::fputc(static_cast<unsigned char>(file->data[i]), file->fp) != EOF) ++written;
  }
  std::fputc('\n', file->fp);
  return written;
}

int FileExist(const char* path, const LogIniFileParms* parms) {
  return ProbeFile(path, parms) == PathKind::kRegular ? MYFILE_OK : MYFILE_FAILED;
}

PathKind ProbeFile(const char* path, const LogIniFileParms* parms) {
  struct stat st;
  PathKind kind = PathKind::kRegular;
  if (FileStatus(path, &st) != 0) {
    kind = errno == ENOENT || errno == ENOTDIR ? PathKind::kMissing : PathKind::kUnknown;
  } else if (!S_ISREG(st.st_mode)) {
    kind = PathKind::kOther;
  }
  if (kind == PathKind::kRegular) {
    LOG_IF(parms, LOG_VERBOSE, LABEL_INFO, "FileExist() success : filename=%s\n", path);
  } else {
    LOG_IF(parms, LOG_VERBOSE, LABEL_WARNING, "FileExist() failed : filename=%s\n", path);
  }
  return kind;
}

bool WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) {
      errno = EIO;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

int DirectoryExist(const char* path, const LogIniFileParms* parms) {
  struct stat st;
  if (FileStatus(path, &st) == 0 && S_ISDIR(st.st_mode)) {
    LOG_IF(parms, LOG_VERBOSE, LABEL_INFO, "DirectoryExist() success : path=%s\n", path);
    return MYFILE_OK;
  }
  LOG_IF(parms, LOG_VERBOSE, LABEL_WARNING, "DirectoryExist() failed : path=%s\n", path);
  return MYFILE_FAILED;
}

std::time_t GetFileModTime(const char* path, const LogIniFileParms* parms) {
  struct stat st;
  int rc = FileStatus(path, &st);
  if (rc != 0) {
    int err = errno;
    char text[256];
    LOG_IF(parms, LOG_NORMAL, LABEL_WARNING,
           "GetFileModTime() {%.5d:%.2d} : filename='%s' : Error with stat() : rc=%d [%d : %s]\n",
           parms->ProcessId, static_cast<int>(LogThreadNumber(parms->ThreadId)), path, rc, err,
           ErrorText(err, text));
    return 0;
  }
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "GetFileModTime() : filename='%s' : buf.st_mtime=%ld\n",
         path, static_cast<long>(st.st_mtime));
  return st.st_mtime;
}

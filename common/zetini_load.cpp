// Loading a configuration file into a handle in one pass, its release, and the two
// line readers with their retry rules: IniRetryFile for the load, ReadLine for
// direct lookups.
#include "common/zetini.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/filestat.hpp"
#include "common/zetcmn/sysinfo.hpp"
#include "common/zetini_internal.hpp"
#include "common/zetio.hpp"

namespace {

constexpr char kUnit[] = "common/zetini";

constexpr int kMaxRetries = 5;        // reopenings per pass (load) or per call (ReadLine)
constexpr int kRetryAttempts = 5;     // open attempts of one IniRetryFile
constexpr unsigned kRetryWaitMs = 50;  // wait before each attempt
constexpr std::size_t kDumpBufferBytes = 640;  // of the text, or all of a shorter one
constexpr std::size_t kDumpSlotBytes = 96;     // of each line and what follows it

void CloseFile(MyFile* file) {
  if (file->fp != nullptr) {
    std::fclose(file->fp);
    file->fp = nullptr;
  }
}

// Cuts the bytes of a file (or of a text in memory) into the records Myfread gives
// with a record length of 2046, reading them in blocks: a record ends after a line
// feed, or after 2046 bytes, or at the end; its content ends at its first NUL,
// carriage return or line feed. A record that runs past the end of a block is
// gathered in data_. On the way it notes what hides text from the records (the
// reading's marks): a byte-order mark, a NUL, a carriage return not followed by a
// line feed, and a last line without a line end.
class RecordReader {
 public:
  // The records of the file open in file (text null), or of text.
  RecordReader(MyFile* file, std::string_view text, const LogIniFileParms* parms)
      : file_(file), text_(text), parms_(parms) {}

  // Starts over on the file now open in file_ (after a reopening).
  void Restart() {
    pos_ = len_ = 0;
    atEnd_ = false;
    offset_ = 0;
    marks_ = 0;
    pendingCr_ = false;
    lastByte_ = '\n';
  }

  unsigned marks() const { return marks_; }

  // Offset in the block of the first byte at or after from that ends a content
  // early (a carriage return or a NUL), or len_ when there is none. Both are rare in
  // a configuration file, so each is looked for once per block and again only
  // after the reader has passed it.
  std::size_t NextStop(std::size_t from) {
    if (nextCr_ < from) nextCr_ = Find('\r', from);
    if (nextNul_ < from) nextNul_ = Find('\0', from);
    return nextCr_ < nextNul_ ? nextCr_ : nextNul_;
  }
  // The next record's content in *content and its length: above 0 for a line, 0 for
  // an empty one, -1 at the end, -2 on a read error (logged). *ending says how the
  // record ended: kLineEnd, kFull (2046 bytes without a line feed) or kEnd.
  enum Ending { kLineEnd, kFull, kEnd };
  long Next(const char** content, Ending* ending) {
    std::size_t have = 0;  // bytes of the record gathered in data_
    const char* record = nullptr;
    std::size_t recordLen = 0;
    while (record == nullptr) {
      if (pos_ == len_) {
        if (atEnd_) {
          if (have == 0) {
            if (offset_ > 0 && lastByte_ != '\n') marks_ |= INI_MARK_NO_LINE_END;
            return -1;
          }
          record = data_;
          recordLen = have;
          *ending = kEnd;
          break;
        }
        if (!Fill()) return -2;
        continue;
      }
      const char* start = block_ + pos_;
      const std::size_t want = MYFILE_MAX_RECLEN - have;
      const std::size_t avail = len_ - pos_;
      const std::size_t look = want < avail ? want : avail;
      const void* lf = std::memchr(start, '\n', look);
      std::size_t take = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1
                                       : look;
      const bool ends = lf != nullptr || take == want;
      if (ends) *ending = lf != nullptr ? kLineEnd : kFull;
      if (ends && have == 0) {
        // The whole record lies in the block: its content ends at the first stop
        // inside it, else at its line feed or its end.
        const std::size_t stop = NextStop(pos_);
        std::size_t n = lf != nullptr ? take - 1 : take;
        if (stop < pos_ + n) n = stop - pos_;
        pos_ += take;
        *content = start;
        return static_cast<long>(n);
      }
      pos_ += take;
      std::memcpy(data_ + have, start, take);
      have += take;
      if (ends) {
        record = data_;
        recordLen = have;
      }
    }
    std::size_t n = 0;
    while (n < recordLen && record[n] != '\0' && record[n] != '\r' && record[n] != '\n') ++n;
    *content = record;
    return static_cast<long>(n);
  }

 private:
  // Reads the next block and notes its marks. False on a read error (logged).
  bool Fill() {
    long n;
    if (file_ != nullptr) {
      n = MyfreadBlock(file_, block_, sizeof block_, parms_);
      if (n < 0) return false;
    } else {
      const std::size_t left = text_.size() - offset_;
      n = static_cast<long>(left < sizeof block_ ? left : sizeof block_);
      std::memcpy(block_, text_.data() + offset_, static_cast<std::size_t>(n));
    }
    pos_ = 0;
    len_ = static_cast<std::size_t>(n);
    atEnd_ = len_ < sizeof block_;
    nextCr_ = Find('\r', 0);
    nextNul_ = Find('\0', 0);
    NoteMarks();
    offset_ += len_;
    return true;
  }

  void NoteMarks() {
    if (len_ == 0) return;
    const auto* b = reinterpret_cast<const unsigned char*>(block_);
    if (offset_ == 0) {
      if (len_ >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) marks_ |= INI_MARK_UTF8_BOM;
      if (len_ >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        marks_ |= INI_MARK_UTF16_BOM;
      }
    }
    if (nextNul_ < len_) marks_ |= INI_MARK_NUL;
    if (pendingCr_ && block_[0] != '\n') marks_ |= INI_MARK_CR_ONLY;
    pendingCr_ = false;
    for (std::size_t at = nextCr_; at < len_ && (marks_ & INI_MARK_CR_ONLY) == 0;
         at = Find('\r', at + 1)) {
      if (at + 1 == len_) {
        pendingCr_ = true;  // decided by the next block's first byte, if there is one
      } else if (block_[at + 1] != '\n') {
        marks_ |= INI_MARK_CR_ONLY;
      }
    }
    lastByte_ = block_[len_ - 1];
  }

  std::size_t Find(char c, std::size_t from) const {
    const void* p = std::memchr(block_ + from, c, len_ - from);
    return p != nullptr ? static_cast<std::size_t>(static_cast<const char*>(p) - block_) : len_;
  }

  MyFile* file_;
  std::string_view text_;
  const LogIniFileParms* parms_;
  char block_[zetini::kLoadBlockBytes];
  char data_[MYFILE_MAX_RECLEN + 1];
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::size_t nextCr_ = 0;
  std::size_t nextNul_ = 0;
  std::size_t offset_ = 0;  // bytes read before this block
  unsigned marks_ = 0;
  bool pendingCr_ = false;
  char lastByte_ = '\n';
  bool atEnd_ = false;
};

// One pass over the file: each kept line is appended to builder as it is read, with
// its line number and whether it is cut or the rest of a cut line, and counted in
// *count. Once the copy cannot grow, lines are only counted, so that a failed
// allocation still reports the file's count. A read error forgets the lines read so
// far and, if fewer than 5 reopenings were made, reads the reopened file from its
// start; otherwise the pass stops with no lines and reading->error set. Stops
// (answering false) as soon as the count would pass INI_MAX_LINES, so a huge file
// is not read to its end. file null: the records of text.
bool ReadKeptLines(MyFile* file, std::string_view text, const char* fileName,
                   zetini::StoreBuilder* builder, std::int32_t* count, IniReading* reading,
                   const LogIniFileParms* parms) {
  int retries = 0;
  *count = 0;
  RecordReader reader(file, text, parms);
  std::int32_t lineNo = 1;
  bool previousFull = false;  // the last record filled a record without a line end
  bool lastKeptFull = false;  // ... and it was the last line kept
  while (file == nullptr || file->fp != nullptr) {
    const char* line = nullptr;
    RecordReader::Ending ending = RecordReader::kEnd;
    errno = 0;
    const long len = reader.Next(&line, &ending);
    if (len == -2) {
      const int err = errno != 0 ? errno : EIO;
      *count = 0;
      builder->Restart();
      lineNo = 1;
      previousFull = lastKeptFull = false;
      if (retries < kMaxRetries && IniRetryFile(file, fileName, parms) == 1) {
        ++retries;
        reader.Restart();
        continue;
      }
      reading->error = err;
      break;
    }
    if (len == -1) break;
    // The line a full record began goes on in this record, unless this record is
    // only the line end: a line of exactly 2046 characters is whole.
    const bool rest = previousFull && !(len == 0 && ending != RecordReader::kFull);
    if (lastKeptFull && rest) builder->MarkLastCut();
    lastKeptFull = false;
    const std::int32_t number = lineNo;
    if (ending == RecordReader::kLineEnd) ++lineNo;
    previousFull = ending == RecordReader::kFull;
    if (len > 0) {
      if (line[0] == '#' || line[0] == ';') continue;  // IniIsCommentLine
      if (*count == INI_MAX_LINES) return false;
      ++*count;
      if (!builder->failed()) {
        builder->Append(line, static_cast<std::size_t>(len), number, rest);
        lastKeptFull = previousFull;
      }
    }
  }
  reading->marks = reader.marks();
  reading->lines = lineNo - 1 + ((reading->marks & INI_MARK_NO_LINE_END) != 0 ? 1 : 0);
  return true;
}

// The debug picture of a loaded copy: the start of its text, then each line with
// the bytes that begin it.
void TraceBuffer(const IniFile* ini, const LogIniFileParms* parms) {
  if (parms->LogMode <= LOG_DEBUG) return;
  zetini::IniLines lines;
  zetini::OpenLines(&lines, ini, nullptr, nullptr, parms);
  const std::size_t text = lines.end - lines.cursor;
  ZetLogDump(kUnit, __LINE__, LABEL_INFO, parms, "IniInitFile: pINI->pIF ->\n",
             reinterpret_cast<const unsigned char*>(ini->pIF + lines.cursor),
             static_cast<int>(text < kDumpBufferBytes ? text : kDumpBufferBytes));
  int i = 0;
  for (const char* line = zetini::NextLine(&lines); line != nullptr;
       line = zetini::NextLine(&lines), ++i) {
    LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "[%d] %-100.100s\n", i, line);
    const std::size_t left = lines.end - zetini::OffsetOf(&lines, line);
    ZetLogDump(kUnit, __LINE__, LABEL_INFO, parms, "IniInitFile: pIF->data ->\n",
               reinterpret_cast<const unsigned char*>(line),
               static_cast<int>(left < kDumpSlotBytes ? left : kDumpSlotBytes));
  }
}

// Reads the open file (or, file null, text) into ini. Answers 0 or 8; a file is
// closed on return, so the stream never outlives the buffer it was given here.
int LoadLines(MyFile* file, std::string_view text, const char* fileName, IniFile* ini,
              IniReading* reading, const LogIniFileParms* parms) {
  struct stat st;
  std::size_t sizeHint = text.size();
  if (file != nullptr) {
    // Unbuffered: the blocks are read straight into the reader's buffer, and the
    // stream allocates no buffer of its own.
    std::setvbuf(file->fp, nullptr, _IONBF, 0);  // before any read
    const bool haveStatus = FileStatusFd(fileno(file->fp), &st) == 0;
    sizeHint = haveStatus && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  }
  zetini::StoreBuilder builder(sizeHint);
  int rc = INI_OK;
  const bool counted =
      ReadKeptLines(file, text, fileName, &builder, &ini->LineCount, reading, parms);
  ini->pIF = nullptr;
  if (!counted) {
    LOG_IF(parms, LOG_ERROR, LABEL_ERROR, "IniFile has too many lines (more than %d): %s\n",
           INI_MAX_LINES, fileName);
    ini->LineCount = 0;
    reading->error = EFBIG;
    rc = INI_FAILED;
  } else if (ini->LineCount <= 0) {
    LOG_IF(parms, LOG_ERROR, LABEL_ERROR, "No valid lines in the IniFile=%s\n", fileName);
    rc = INI_FAILED;
  } else {
    LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "pINI->LineCount=%d\n", ini->LineCount);
    if (!builder.Finish(ini)) {
      LOG_IF(parms, LOG_ERROR, LABEL_ERROR, "Allocate failed : pINI->pIF is NULL\n");
      reading->error = ENOMEM;
      rc = INI_FAILED;
    } else {
      LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "Allocated INI Memory: pINI->BufferLength=%d p=%p\n",
             ini->BufferLength, static_cast<void*>(ini->pIF));
    }
  }

  if (file != nullptr) {
    if (ini->TrackModTime == 'Y' && file->fp != nullptr) {
      ini->IniFileModTime = FileStatusFd(fileno(file->fp), &st) == 0 ? st.st_mtime : 0;
    }
    LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "IniInitFile() : pINI->IniFileModTime=%ld\n",
           static_cast<long>(ini->IniFileModTime));
    CloseFile(file);
    if (ini->TrackModTime == 'Y') GetFileModTime(fileName, parms);
  }

  if (ini->pIF != nullptr) {
    TraceBuffer(ini, parms);
  } else {
    LOG_IF(parms, LOG_ERROR, LABEL_ERROR, "pINI->pIF is NULL\n");
  }
  return rc;
}

// Opens file->filename for reading, close-on-exec and without waiting (a FIFO in the
// file's place cannot hold the caller), and only when it names a regular file.
// False with errno set when it cannot be opened, and with *notRegular (when not
// null) set true for something other than a regular file.
bool OpenRegular(MyFile* file, bool* notRegular) {
  file->fp = nullptr;
  int fd;
  do {
    fd = open(file->filename, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st;
  if (FileStatusFd(fd, &st) != 0) {
    const int err = errno;
    close(fd);
    errno = err;
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    if (notRegular != nullptr) *notRegular = true;
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  file->fp = fdopen(fd, "r");
  if (file->fp == nullptr) {
    const int err = errno;
    close(fd);
    errno = err;
    return false;
  }
  return true;
}

// Prepares file for fileName as IniOpenFile does, with the reasons of a failure.
int OpenForReading(MyFile* file, const char* fileName, bool* notRegular) {
  const char* name = fileName != nullptr ? fileName : "";
  file->fp = nullptr;
  file->iRecLen = 0;
  file->data[0] = '\0';  // each Myfread terminates its own record
  std::size_t len = strnlen(name, sizeof file->filename);
  if (len >= sizeof file->filename) {
    file->filename[0] = '\0';
    errno = ENAMETOOLONG;
    return INI_FAILED;
  }
  std::memcpy(file->filename, name, len + 1);
  errno = 0;
  if (!OpenRegular(file, notRegular)) return INI_FAILED;
  file->iRecLen = MYFILE_MAX_RECLEN;
  return INI_OK;
}

}  // namespace

int IniOpenFile(MyFile* file, const char* fileName) {
  return OpenForReading(file, fileName, nullptr);
}

int IniInitFile(const LogIniFileParms* parms, const char* fileName, IniFile* ini) {
  IniReading reading;
  return IniInitFileReading(parms, fileName, ini, &reading);
}

int IniInitFileReading(const LogIniFileParms* parms, const char* fileName, IniFile* ini,
                       IniReading* reading) {
  *reading = IniReading{};
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "IniInitFile()\n");
  if (ini == nullptr) {
    LOG_IF(parms, LOG_ERROR, LABEL_ERROR, "pINI is NULL\n");
    reading->error = EINVAL;
    return INI_FAILED;
  }
  const char* name = fileName != nullptr ? fileName : "";
  ini->LineCount = 0;

  int rc = INI_FAILED;
  MyFile file;
  std::size_t nameLen = strnlen(name, INI_MAX_FILE_NAME + 1);
  if (nameLen > static_cast<std::size_t>(INI_MAX_FILE_NAME)) {
    LOG_IF(parms, LOG_ERROR, LABEL_ERROR,
           "IniFile name is too long (more than %d characters): %.*s...\n", INI_MAX_FILE_NAME,
           INI_MAX_FILE_NAME, name);
    reading->error = ENAMETOOLONG;
    ini->pIF = nullptr;
  } else if (OpenForReading(&file, name, &reading->notRegular) != INI_OK) {
    reading->error = errno != 0 ? errno : ENOENT;
    LOG_IF(parms, LOG_ERROR, LABEL_ERROR, "IniFile cannot be found: %s\n", name);
    ini->pIF = nullptr;
  } else {
    reading->opened = true;
    rc = LoadLines(&file, {}, name, ini, reading, parms);
  }
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "IniInitFile leaving: rcode=%d\n", rc);
  return rc;
}

int IniLoadText(const LogIniFileParms* parms, const char* name, std::string_view text,
                IniFile* ini, IniReading* reading) {
  *reading = IniReading{};
  reading->opened = true;
  ini->LineCount = 0;
  return LoadLines(nullptr, text, name != nullptr ? name : "", ini, reading, parms);
}

const char* IniFirstLine(const IniFile* ini) {
  if (ini == nullptr || ini->pIF == nullptr) return nullptr;
  zetini::IniLines lines;
  if (!zetini::OpenLines(&lines, ini, nullptr, nullptr, nullptr)) return nullptr;
  return zetini::NextLine(&lines);
}

void IniTermFile(const LogIniFileParms* parms, IniFile* ini) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "IniTermFile()\n");
  if (ini == nullptr) {
    LOG_IF(parms, LOG_ERROR, LABEL_ERROR, "pINI is NULL\n");
    return;
  }
  if (ini->pIF != nullptr) {
    LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "Freeing INI Memory: p=%p\n",
           static_cast<void*>(ini->pIF));
    zetini::ReleaseStore(ini);
  }
  ini->pIF = nullptr;
  ini->BufferLength = 0;
  ini->LineCount = 0;
}

int IniRetryFile(MyFile* file, const char* fileName, const LogIniFileParms* parms) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "IniRetryFile()\n");
  for (int attempt = 0; attempt < kRetryAttempts; ++attempt) {
    LOG_IF(parms, LOG_NORMAL, LABEL_WARNING, "Retrying to open the file '%s'\n",
           fileName != nullptr ? fileName : "");
    CloseFile(file);
    MilliSecondSleep(kRetryWaitMs);
    if (IniOpenFile(file, fileName) == INI_OK) return 1;
  }
  return 0;
}

int ReadLine(MyFile* file, const LogIniFileParms* parms) {
  return ReadLineNotingRestart(file, nullptr, parms);
}

int ReadLineNotingRestart(MyFile* file, bool* restarted, const LogIniFileParms* parms) {
  if (restarted != nullptr) *restarted = false;
  int reopenings = 0;
  for (;;) {
    if (file->fp == nullptr || std::feof(file->fp)) return 0;
    int len = Myfread(file, parms);
    if (len > 0) {
      if (IniIsCommentLine(file->data)) continue;
      return 1;
    }
    if (len == 0) continue;
    if (reopenings >= kMaxRetries) {
      file->data[0] = '\0';
      return 0;
    }
    LOG_IF(parms, LOG_NORMAL, LABEL_WARNING, "Retrying to open the file '%s'\n",
           file->filename);
    CloseFile(file);
    ++reopenings;
    if (!OpenRegular(file, nullptr)) return 0;
    if (restarted != nullptr) *restarted = true;
  }
}

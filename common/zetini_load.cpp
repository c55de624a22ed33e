// Loading a configuration file into a handle in one pass, its release, and the two
// line readers with their retry rules: IniRetryFile for the load, ReadLine for
// direct lookups.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/filestat.hpp"
#include "common/zetcmn/sysinfo.hpp"
#include "common/zetini.hpp"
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

// Cuts the stream into the records Myfread gives with a record length of 2046,
// reading it in blocks: a record ends after a line feed, or after 2046 bytes, or at
// the end of the file; its content ends at its first NUL, carriage return or line
// feed. A record that runs past the end of a block is gathered in file->data.
class RecordReader {
 public:
  RecordReader(MyFile* file, const LogIniFileParms* parms) : file_(file), parms_(parms) {}

  // Starts over on the file now open in file_ (after a reopening).
  void Restart() {
    pos_ = len_ = 0;
    atEnd_ = false;
  }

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
  // an empty one, -1 at the end of the file, -2 on a read error (logged).
  long Next(const char** content) {
    std::size_t have = 0;  // bytes of the record gathered in file_->data
    const char* record = nullptr;
    std::size_t recordLen = 0;
    while (record == nullptr) {
      if (pos_ == len_) {
        if (atEnd_) {
          if (have == 0) return -1;
          record = file_->data;
          recordLen = have;
          break;
        }
        const long n = MyfreadBlock(file_, block_, sizeof block_, parms_);
        if (n < 0) return -2;
        pos_ = 0;
        len_ = static_cast<std::size_t>(n);
        atEnd_ = len_ < sizeof block_;
        nextCr_ = Find('\r', 0);
        nextNul_ = Find('\0', 0);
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
      std::memcpy(file_->data + have, start, take);
      have += take;
      if (ends) {
        record = file_->data;
        recordLen = have;
      }
    }
    std::size_t n = 0;
    while (n < recordLen && record[n] != '\0' && record[n] != '\r' && record[n] != '\n') ++n;
    *content = record;
    return static_cast<long>(n);
  }

 private:
  std::size_t Find(char c, std::size_t from) const {
    const void* p = std::memchr(block_ + from, c, len_ - from);
    return p != nullptr ? static_cast<std::size_t>(static_cast<const char*>(p) - block_) : len_;
  }

  MyFile* file_;
  const LogIniFileParms* parms_;
  char block_[zetini::kLoadBlockBytes];
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::size_t nextCr_ = 0;
  std::size_t nextNul_ = 0;
  bool atEnd_ = false;
};

// One pass over the file: each kept line is appended to builder as it is read and
// counted in *count. Once the copy cannot grow, lines are only counted, so that a
// failed allocation still reports the file's count. A read error forgets the lines
// read so far and, if fewer than 5 reopenings were made, reads the reopened file
// from its start; otherwise the pass stops with no lines. Stops (answering false) as
// soon as the count would pass INI_MAX_LINES, so a huge file is not read to its end.
bool ReadKeptLines(MyFile* file, const char* fileName, zetini::StoreBuilder* builder,
                   std::int32_t* count, const LogIniFileParms* parms) {
  int retries = 0;
  *count = 0;
  RecordReader reader(file, parms);
  while (file->fp != nullptr) {
    const char* line = nullptr;
    const long len = reader.Next(&line);
    if (len > 0) {
      if (line[0] == '#' || line[0] == ';') continue;  // IniIsCommentLine
      if (*count == INI_MAX_LINES) return false;
      ++*count;
      if (!builder->failed()) builder->Append(line, static_cast<std::size_t>(len));
    } else if (len == -1) {
      break;
    } else if (len == -2) {
      *count = 0;
      builder->Restart();
      if (retries < kMaxRetries && IniRetryFile(file, fileName, parms) == 1) {
        ++retries;
        reader.Restart();
        continue;
      }
      break;
    }
  }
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

// Reads an opened file into ini. Answers 0 or 8; the file is closed on return, so
// the stream never outlives the buffer it was given here.
int LoadOpenFile(MyFile* file, const char* fileName, IniFile* ini,
                 const LogIniFileParms* parms) {
  // Unbuffered: the blocks are read straight into the reader's buffer, and the
  // stream allocates no buffer of its own.
  std::setvbuf(file->fp, nullptr, _IONBF, 0);  // before any read
  struct stat st;
  const bool haveStatus = FileStatusFd(fileno(file->fp), &st) == 0;
  zetini::StoreBuilder builder(haveStatus && st.st_size > 0 ? static_cast<std::size_t>(st.st_size)
                                                            : 0);
  int rc = INI_OK;
  const bool counted = ReadKeptLines(file, fileName, &builder, &ini->LineCount, parms);
  ini->pIF = nullptr;
  if (!counted) {
    LOG_IF(parms, LOG_ERROR, LABEL_ERROR, "IniFile has too many lines (more than %d): %s\n",
           INI_MAX_LINES, fileName);
    ini->LineCount = 0;
    rc = INI_FAILED;
  } else if (ini->LineCount <= 0) {
    LOG_IF(parms, LOG_ERROR, LABEL_ERROR, "No valid lines in the IniFile=%s\n", fileName);
    rc = INI_FAILED;
  } else {
    LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "pINI->LineCount=%d\n", ini->LineCount);
    if (!builder.Finish(ini)) {
      LOG_IF(parms, LOG_ERROR, LABEL_ERROR, "Allocate failed : pINI->pIF is NULL\n");
      rc = INI_FAILED;
    } else {
      LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "Allocated INI Memory: pINI->BufferLength=%d p=%p\n",
             ini->BufferLength, static_cast<void*>(ini->pIF));
    }
  }

  if (ini->TrackModTime == 'Y' && file->fp != nullptr) {
    ini->IniFileModTime = FileStatusFd(fileno(file->fp), &st) == 0 ? st.st_mtime : 0;
  }
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "IniInitFile() : pINI->IniFileModTime=%ld\n",
         static_cast<long>(ini->IniFileModTime));
  CloseFile(file);
  if (ini->TrackModTime == 'Y') GetFileModTime(fileName, parms);

  if (ini->pIF != nullptr) {
    TraceBuffer(ini, parms);
  } else {
    LOG_IF(parms, LOG_ERROR, LABEL_ERROR, "pINI->pIF is NULL\n");
  }
  return rc;
}

}  // namespace

int IniOpenFile(MyFile* file, const char* fileName) {
  const char* name = fileName != nullptr ? fileName : "";
  file->fp = nullptr;
  file->iRecLen = 0;
  file->data[0] = '\0';  // each Myfread terminates its own record
  std::size_t len = strnlen(name, sizeof file->filename);
  if (len >= sizeof file->filename) {
    file->filename[0] = '\0';
    return INI_FAILED;
  }
  std::memcpy(file->filename, name, len + 1);
  if (Myfopen(file, "r") != MYFILE_OK) {
    file->fp = nullptr;
    return INI_FAILED;
  }
  file->iRecLen = MYFILE_MAX_RECLEN;
  return INI_OK;
}

int IniInitFile(const LogIniFileParms* parms, const char* fileName, IniFile* ini) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "IniInitFile()\n");
  if (ini == nullptr) {
    LOG_IF(parms, LOG_ERROR, LABEL_ERROR, "pINI is NULL\n");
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
    ini->pIF = nullptr;
  } else if (IniOpenFile(&file, name) != INI_OK) {
    LOG_IF(parms, LOG_ERROR, LABEL_ERROR, "IniFile cannot be found: %s\n", name);
    ini->pIF = nullptr;
  } else {
    rc = LoadOpenFile(&file, name, ini, parms);
  }
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "IniInitFile leaving: rcode=%d\n", rc);
  return rc;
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
    if (Myfopen(file, "r") != MYFILE_OK) {
      file->fp = nullptr;
      return 0;
    }
    if (restarted != nullptr) *restarted = true;
  }
}

// Loading a configuration file into a handle, its release, and the two line readers
// with their retry rules: IniRetryFile for the load, ReadLine for direct lookups.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/zetcmn/sysinfo.hpp"
#include "common/zetini.hpp"
#include "common/zetini_internal.hpp"
#include "common/zetio.hpp"

namespace {

constexpr char kUnit[] = "common/zetini";

constexpr int kMaxRetries = 5;        // reopenings per pass (load) or per call (ReadLine)
constexpr int kRetryAttempts = 5;     // open attempts of one IniRetryFile
constexpr unsigned kRetryWaitMs = 50;  // wait before each attempt
constexpr int kDumpBufferBytes = 640;  // at most the smallest buffer (2048 bytes)
constexpr int kDumpSlotBytes = 96;
static_assert(kDumpBufferBytes <= IniBufferLengthFor(1));

// The load's stream buffer, on the stack: a buffer the stream library allocates
// itself costs an allocation and a status call on the first read.
constexpr std::size_t kStreamBufferBytes = 4096;
// The kept lines of the counting pass, back to back, each terminated. complete
// stays true while every line counted so far is held. Per-channel files and
// talvek.ini are a few hundred bytes.
struct LineStage {
  char text[zetini::kLoadStageBytes];
  std::size_t used;
  bool complete;
};

void ResetStage(LineStage* stage) {
  stage->used = 0;
  stage->complete = true;
}

void StageLine(LineStage* stage, const char* line, std::size_t len) {
  if (!stage->complete) return;
  if (len + 1 > sizeof stage->text - stage->used) {
    stage->complete = false;
    return;
  }
  std::memcpy(stage->text + stage->used, line, len + 1);
  stage->used += len + 1;
}

void CloseFile(MyFile* file) {
  if (file->fp != nullptr) {
    std::fclose(file->fp);
    file->fp = nullptr;
  }
}

// Counting pass: the number of kept lines up to the end of the file, 0 when reading
// failed for good. Sets *tooMany (and answers 0) as soon as the count would pass
// INI_MAX_LINES, so a huge file is not read to its end. The lines counted are staged
// while they fit; a reopening starts the count and the stage over.
std::int32_t CountLines(MyFile* file, const char* fileName, const LogIniFileParms* parms,
                        bool* tooMany, LineStage* stage) {
  std::int32_t count = 0;
  int retries = 0;
  ResetStage(stage);
  while (file->fp != nullptr && !std::feof(file->fp)) {
    int len = Myfread(file, parms);
    if (len > 0) {
      if (IniIsCommentLine(file->data)) continue;
      if (count == INI_MAX_LINES) {
        *tooMany = true;
        return 0;
      }
      ++count;
      StageLine(stage, file->data, static_cast<std::size_t>(len));
    } else if (len < 0) {
      count = 0;
      ResetStage(stage);
      if (retries < kMaxRetries && IniRetryFile(file, fileName, parms) == 1) {
        ++retries;
        continue;
      }
      break;
    }
  }
  return count;
}

// Copy pass of a file whose kept lines are all staged: they are the lines that
// reading the rewound file again would store. Slots stay zero-padded.
void StoreStagedLines(const LineStage* stage, IniFile* ini) {
  const char* line = stage->text;
  for (std::int32_t i = 0; i < ini->LineCount; ++i) {
    std::size_t n = std::strlen(line);
    std::memcpy(ini->pIF + static_cast<std::size_t>(i) * INI_SLOT_SIZE, line, n);
    line += n + 1;
  }
}

// Copy pass: stores at most ini->LineCount kept lines into consecutive slots of the
// zeroed buffer. Only the line's characters are copied, so each slot stays
// zero-padded: past its terminator the record buffer holds no part of the line (text
// cut off after a carriage return, or left by a longer record). A read error after a
// successful reopen zeroes the buffer and starts over at slot 0.
void StoreLines(MyFile* file, const char* fileName, IniFile* ini,
                const LogIniFileParms* parms) {
  std::int32_t stored = 0;
  int retries = 0;
  while (file->fp != nullptr && !std::feof(file->fp) && stored < ini->LineCount) {
    int len = Myfread(file, parms);
    if (len > 0) {
      if (IniIsCommentLine(file->data)) continue;
      std::memcpy(ini->pIF + static_cast<std::size_t>(stored) * INI_SLOT_SIZE, file->data,
                  static_cast<std::size_t>(len));
      ++stored;
    } else if (len < 0) {
      if (retries < kMaxRetries && IniRetryFile(file, fileName, parms) == 1) {
        ++retries;
        std::memset(ini->pIF, 0, static_cast<std::size_t>(ini->BufferLength));
        stored = 0;
        continue;
      }
      break;
    }
  }
}

// Rewinds, allocates the zeroed buffer and stores the lines: from the stage when it
// holds them all and the file could be rewound, else by reading the file again (a
// file that cannot be rewound is then read on from its end, so its slots stay
// empty). Answers 0, or 8 when the allocation fails (pIF null, LineCount kept).
int AllocateAndStore(MyFile* file, const char* fileName, IniFile* ini,
                     const LineStage* stage, const LogIniFileParms* parms) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "pINI->LineCount=%d\n", ini->LineCount);
  const bool rewound = std::fseek(file->fp, 0, SEEK_SET) == 0;
  if (rewound) {
    LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "fseek was successful.\n");
  } else {
    int err = errno;
    char text[256];
    LOG_IF(parms, LOG_ERROR, LABEL_ERROR, "fseek failed [%d : %s]\n", err, ErrorText(err, text));
  }

  ini->BufferLength = static_cast<std::int32_t>(IniBufferLengthFor(ini->LineCount));
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "Allocating INI Memory: pINI->BufferLength=%d\n",
         ini->BufferLength);
  ini->pIF = static_cast<char*>(std::calloc(1, static_cast<std::size_t>(ini->BufferLength)));
  if (ini->pIF == nullptr) {
    LOG_IF(parms, LOG_ERROR, LABEL_ERROR, "Allocate failed : pINI->pIF is NULL\n");
    return INI_FAILED;
  }
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "Allocated INI Memory: p=%p\n",
         static_cast<void*>(ini->pIF));
  if (rewound && stage->complete) {
    StoreStagedLines(stage, ini);
  } else {
    StoreLines(file, fileName, ini, parms);
  }
  return INI_OK;
}

// The debug picture of a loaded buffer: its start, then each line with its slot.
void TraceBuffer(const IniFile* ini, const LogIniFileParms* parms) {
  if (parms->LogMode <= LOG_DEBUG) return;
  ZetLogDump(kUnit, __LINE__, LABEL_INFO, parms, "IniInitFile: pINI->pIF ->\n",
             reinterpret_cast<const unsigned char*>(ini->pIF), kDumpBufferBytes);
  for (std::int32_t i = 0; i < ini->LineCount; ++i) {
    const char* slot = ini->pIF + static_cast<std::size_t>(i) * INI_SLOT_SIZE;
    LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "[%d] %-100.100s\n", i, slot);
    ZetLogDump(kUnit, __LINE__, LABEL_INFO, parms, "IniInitFile: pIF->data ->\n",
               reinterpret_cast<const unsigned char*>(slot), kDumpSlotBytes);
  }
}

// Reads an opened file into ini. Answers 0 or 8; the file is closed on return, so
// the stream never outlives the buffer it was given here.
int LoadOpenFile(MyFile* file, const char* fileName, IniFile* ini,
                 const LogIniFileParms* parms) {
  char streamBuffer[kStreamBufferBytes];
  std::setvbuf(file->fp, streamBuffer, _IOFBF, sizeof streamBuffer);  // before any read
  LineStage stage;
  int rc = INI_OK;
  bool tooMany = false;
  ini->LineCount = CountLines(file, fileName, parms, &tooMany, &stage);
  if (tooMany) {
    LOG_IF(parms, LOG_ERROR, LABEL_ERROR, "IniFile has too many lines (more than %d): %s\n",
           INI_MAX_LINES, fileName);
    ini->pIF = nullptr;
    rc = INI_FAILED;
  } else if (ini->LineCount <= 0) {
    LOG_IF(parms, LOG_ERROR, LABEL_ERROR, "No valid lines in the IniFile=%s\n", fileName);
    ini->pIF = nullptr;
    rc = INI_FAILED;
  } else {
    rc = AllocateAndStore(file, fileName, ini, &stage, parms);
  }

  if (ini->TrackModTime == 'Y' && file->fp != nullptr) {
    struct stat st;
    ini->IniFileModTime = fstat(fileno(file->fp), &st) == 0 ? st.st_mtime : 0;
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

void IniTermFile(const LogIniFileParms* parms, IniFile* ini) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "IniTermFile()\n");
  if (ini == nullptr) {
    LOG_IF(parms, LOG_ERROR, LABEL_ERROR, "pINI is NULL\n");
    return;
  }
  if (ini->pIF != nullptr) {
    LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "Freeing INI Memory: p=%p\n",
           static_cast<void*>(ini->pIF));
    std::free(ini->pIF);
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

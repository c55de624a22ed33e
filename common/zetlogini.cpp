#include "common/zetlogini.hpp"

#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "common/deliverable.hpp"
#include "common/fixed.hpp"
#include "common/zetcmn/strings.hpp"
#include "common/zetcmn/sysinfo.hpp"
#include "common/zetcmn/text.hpp"
#include "common/zetini.hpp"
#include "common/zetio.hpp"

namespace {

constexpr char kUnit[] = "common/zetlogini";
constexpr char kUidToken[] = "%UID%";

// LogFile holds at most this many characters; token replacement works within it.
constexpr std::size_t kLogFileMax = sizeof(LogIniFileParms::LogFile) - 1;


// The low 32 bits of a thread identifier as a signed number, whether the platform's
// pthread_t is an integer or a pointer.
std::int32_t ThreadNumber(pthread_t tid) {
  std::uintptr_t bits;
  if constexpr (std::is_pointer_v<pthread_t>) {
    bits = reinterpret_cast<std::uintptr_t>(tid);
  } else {
    bits = static_cast<std::uintptr_t>(tid);
  }
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

// A name for the "%CHL%" or "%QM%" token is put into the file name only when it is
// not empty and names no other place: no '/', not "." or "..", no control byte.
bool UsableNameToken(std::string_view value) {
  return !value.empty() && value != "." && value != ".." &&
         value.find('/') == std::string_view::npos && !HasControlByte(value);
}

// Expands the tokens of parms->LogFile in place, all in one pass over the template,
// so that a name holding a token is never expanded again by a later one. A name that
// is not usable leaves its token in place.
void ExpandLogFileTokens(LogIniFileParms* parms, const LogFileTokens* tokens) {
  char pid[16];
  std::snprintf(pid, sizeof pid, "%.5d", static_cast<int>(parms->ProcessId));
  char tid[16];
  std::snprintf(tid, sizeof tid, "%.5d", static_cast<int>(ThreadNumber(parms->ThreadId)));

  // The caller's names, bounded to their fields.
  char channel[sizeof(LogFileTokens::ChannelName)] = {};
  char qmgr[sizeof(LogFileTokens::QMgrName)] = {};
  if (tokens != nullptr) {
    CopyText(channel, tokens->ChannelName);
    CopyText(qmgr, tokens->QMgrName);
  }

  // The user lookup traces nothing, whatever the level.
  int savedMode = parms->LogMode;
  parms->LogMode = LOG_LEVEL_NORMAL;
  char user[USER_ID_SIZE] = {};
  GetSystemUserID(user, parms);
  parms->LogMode = savedMode;

  const TokenValue table[] = {
      {"%PID%", pid},
      {"%TID%", tid},
      {"%CHL%", UsableNameToken(channel) ? channel : nullptr},
      {"%QM%", UsableNameToken(qmgr) ? qmgr : nullptr},
      {kUidToken, user},
  };
  // The trace has a TokenReplacement line for each token that is replaced (the
  // user's step is silent, as its lookup is); it goes to the name as it stands,
  // tokens still in place, since every token is replaced in the one pass below.
  for (const TokenValue& row : table) {
    if (row.value != nullptr && row.token != kUidToken) {
      LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "TokenReplacement()\n");
    }
  }
  ReplaceTokens(parms->LogFile, kLogFileMax, table, sizeof table / sizeof table[0], nullptr);
  parms->LogFile[kLogFileMax] = '\0';
}

// Puts directory in front of a bare log file name. A name that would not fit with
// its directory is refused: the deliverable's default log file is used instead.
void PlaceInDirectory(LogIniFileParms* parms, const char* directory) {
  if (directory == nullptr) return;
  std::size_t dirLen = std::strlen(directory);
  std::size_t nameLen = std::strlen(parms->LogFile);
  if (dirLen + nameLen <= kLogFileMax) {
    PrefixPathToFileName(parms->LogFile, directory);
    return;
  }
  char refused[sizeof(LogIniFileParms::LogFile)];
  CopyText(refused, parms->LogFile);
  CopyText(parms->LogFile, kDeliverable.DefaultLogFile);
  LOG_IF(parms, LOG_ERROR, LABEL_ERROR,
         "Error: LogFile '%s' with directory '%s' is longer than %d characters; using '%s'\n",
         refused, directory, static_cast<int>(kLogFileMax), parms->LogFile);
}

}  // namespace

char LogLevelLetter(int level) {
  switch (level) {
    case LOG_LEVEL_QUIET: return 'Q';
    case LOG_LEVEL_NORMAL: return 'N';
    case LOG_LEVEL_VERBOSE: return 'V';
    case LOG_LEVEL_DEBUG: return 'D';
    default: return 'N';
  }
}

char LogFormatOf(std::string_view value) {
  return EqualsNoCase(value, LOG_FORMAT_JSON_VALUE) ? LOG_FORMAT_JSON : LOG_FORMAT_TEXT;
}

bool IsLogFormatValue(std::string_view value) {
  return EqualsNoCase(value, LOG_FORMAT_JSON_VALUE) || EqualsNoCase(value, LOG_FORMAT_TEXT_VALUE);
}

void GetLogIniFileParms(int defaultLevel, LogIniFileParms* parms, const LogFileTokens* tokens,
                        IniFile* ini, const char* fileName, const char* directory) {
  char format[16] = {};
  IniGetString(ini, LOG_KEY_LOG_FORMAT.key, LOG_FORMAT_TEXT_VALUE, format,
               static_cast<int>(sizeof format), fileName, parms);
  parms->LogFormat = LogFormatOf(format);

  switch (IniGetChar(ini, LOG_KEY_LOG_MODE.key, LogLevelLetter(defaultLevel), fileName, parms)) {
    case 'Q': parms->LogMode = LOG_LEVEL_QUIET; break;
    case 'N': parms->LogMode = LOG_LEVEL_NORMAL; break;
    case 'V': parms->LogMode = LOG_LEVEL_VERBOSE; break;
    case 'D': parms->LogMode = LOG_LEVEL_DEBUG; break;
    default: parms->LogMode = defaultLevel; break;
  }

  IniGetString(ini, LOG_KEY_LOG_FILE.key, kDeliverable.DefaultLogFile, parms->LogFile,
               static_cast<int>(sizeof parms->LogFile), fileName, parms);
  if (std::strchr(parms->LogFile, '%') != nullptr) ExpandLogFileTokens(parms, tokens);
  if (std::strchr(parms->LogFile, '/') == nullptr) PlaceInDirectory(parms, directory);

  char rotate = IniGetChar(ini, LOG_KEY_ROTATE.key, LOG_KEY_ROTATE.fallback, fileName, parms);
  parms->RotateLogDaily =
      (rotate == 'Y' || rotate == 'N') ? rotate : LOG_KEY_ROTATE.fallback;

  if (parms->RotateLogDaily == 'Y') {
    int count = IniGetInt(ini, LOG_KEY_BACKUPS.key, LOG_BACKUPS_DEFAULT, fileName, parms);
    parms->BackupLogFileCount =
        (count < LOG_BACKUPS_MIN || count > LOG_BACKUPS_MAX) ? LOG_BACKUPS_DEFAULT : count;
  }
}

void PrintLogIniFileParms(const LogIniFileParms* parms) {
  LOG_IF(parms, LOG_VERBOSE, LABEL_INFO, "%s = %c\n", LOG_KEY_LOG_MODE.key, LogLevelLetter(parms->LogMode));
  LOG_IF(parms, LOG_VERBOSE, LABEL_INFO, "%s = %s\n", LOG_KEY_LOG_FILE.key, parms->LogFile);
  LOG_IF(parms, LOG_VERBOSE, LABEL_INFO, "%s = %c\n", LOG_KEY_ROTATE.key, parms->RotateLogDaily);
  if (parms->RotateLogDaily == 'Y') {
    LOG_IF(parms, LOG_VERBOSE, LABEL_INFO, "%s = %d\n", LOG_KEY_BACKUPS.key,
           static_cast<int>(parms->BackupLogFileCount));
  }
  if (parms->LogFormat == LOG_FORMAT_JSON) {
    LOG_IF(parms, LOG_VERBOSE, LABEL_INFO, "%s = %s\n", LOG_KEY_LOG_FORMAT.key,
           LOG_FORMAT_JSON_VALUE);
  }
}

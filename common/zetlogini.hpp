// common/zetlogini: the log settings read from a configuration file, and their
// report.
#pragma once

#include <string_view>

struct IniFile;
struct LogIniFileParms;

// Names for the "%CHL%" and "%QM%" tokens of the log file name: terminated, no
// trailing blanks. Their longest are a channel's and a queue manager's name (the
// exit ties them to its MQ lengths).
inline constexpr int LOG_TOKEN_MAX_CHANNEL_NAME = 20;
inline constexpr int LOG_TOKEN_MAX_QMGR_NAME = 48;
struct LogFileTokens {
  char ChannelName[LOG_TOKEN_MAX_CHANNEL_NAME + 1];
  char QMgrName[LOG_TOKEN_MAX_QMGR_NAME + 1];
};

// A key of the log settings in the configuration file. choices: for a switch, the
// letters it accepts (after upper-casing), and fallback the letter used for any
// other value with the default level; null for a key that is not a switch.
struct LogIniKey {
  const char* key;
  const char* choices;
  char fallback;
};

// The log keys, in the order GetLogIniFileParms reads them.
inline constexpr LogIniKey LOG_INI_KEYS[] = {
    {"LogMode", "QNVD", 'N'},
    {"LogFile", nullptr, 0},
    {"RotateLogDaily", "YN", 'Y'},
    {"BackupLogFileCount", nullptr, 0},  // read only when RotateLogDaily is Y
    {"LogFormat", nullptr, 0},  // "JSON" (any case) or "TEXT"; read first, see below
};
inline constexpr int LOG_INI_KEYS_SIZE = sizeof(LOG_INI_KEYS) / sizeof(LOG_INI_KEYS[0]);
// BackupLogFileCount: a number outside LOG_BACKUPS_MIN..LOG_BACKUPS_MAX gives
// LOG_BACKUPS_DEFAULT.
inline constexpr int LOG_BACKUPS_DEFAULT = 9;
inline constexpr int LOG_BACKUPS_MIN = 1;
inline constexpr int LOG_BACKUPS_MAX = 99;
inline constexpr const LogIniKey& LOG_KEY_LOG_MODE = LOG_INI_KEYS[0];
inline constexpr const LogIniKey& LOG_KEY_LOG_FILE = LOG_INI_KEYS[1];
inline constexpr const LogIniKey& LOG_KEY_ROTATE = LOG_INI_KEYS[2];
inline constexpr const LogIniKey& LOG_KEY_BACKUPS = LOG_INI_KEYS[3];
inline constexpr const LogIniKey& LOG_KEY_LOG_FORMAT = LOG_INI_KEYS[4];
// The values of LogFormat; any other value, or none, gives the text format.
inline constexpr char LOG_FORMAT_JSON_VALUE[] = "JSON";
inline constexpr char LOG_FORMAT_TEXT_VALUE[] = "TEXT";
// The format a LogFormat value selects: LOG_FORMAT_JSON for "JSON" in any case,
// else LOG_FORMAT_TEXT.
char LogFormatOf(std::string_view value);
// True for the values LogFormat accepts: "JSON" and "TEXT", in any case.
bool IsLogFormatValue(std::string_view value);

// Fills LogFormat, LogMode, LogFile (tokens expanded, a bare name placed in
// directory), RotateLogDaily and BackupLogFileCount of parms, which already holds its
// defaults. LogFormat is read first, while the level is still the default one, so
// that every line the later lookups trace is in the format chosen. directory ends
// in '/'.
void GetLogIniFileParms(int defaultLevel, LogIniFileParms* parms, const LogFileTokens* tokens,
                        IniFile* ini, const char* fileName, const char* directory);
// Writes the four settings at level V and up, and "LogFormat = JSON" when that is
// the format.
void PrintLogIniFileParms(const LogIniFileParms* parms);
// The letter of a level: 'Q', 'N', 'V', 'D'; 'N' for any other value.
char LogLevelLetter(int level);

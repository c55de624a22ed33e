// common/zetlogini: the log settings read from a configuration file, and their
// report.
#pragma once

struct IniFile;
struct LogIniFileParms;

// Names for the "%CHL%" and "%QM%" tokens of the log file name: terminated, no
// trailing blanks.
struct LogFileTokens {
  char ChannelName[21];
  char QMgrName[49];
};

// Fills LogMode, LogFile (tokens expanded, a bare name placed in directory),
// RotateLogDaily and BackupLogFileCount of parms, which already holds its defaults.
// directory ends in '/'.
void GetLogIniFileParms(int defaultLevel, LogIniFileParms* parms, const LogFileTokens* tokens,
                        IniFile* ini, const char* fileName, const char* directory);
// Writes the four settings at level V and up.
void PrintLogIniFileParms(const LogIniFileParms* parms);
// The letter of a level: 'Q', 'N', 'V', 'D'; 'N' for any other value.
char LogLevelLetter(int level);

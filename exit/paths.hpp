// The exit's path rules: where its directory is, which files it reads there and
// what the per-channel files are called. Pure functions over what the caller passes
// in (no block, no logging, no file access), shared by the module, the
// configuration check, talvek-check and the simulator, so that all of them name the
// same files for the same environment and configuration. Chad (channel
// auto-definition) names the per-channel directory, Chl one channel's file.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/zetini.hpp"
#include "exit/schema.hpp"
#include "mq/mqi.hpp"

// Sizes of the path fields, terminators included (the exit directory's, the
// longest suffix, the fallback base name and the per-channel directory's limit are
// the schema's).
inline constexpr std::size_t kIniFileNameSize = INI_MAX_FILE_NAME + 1;
inline constexpr std::size_t kChadPathSize = kChadIniFilePathSize;  // per-channel directory
inline constexpr std::size_t kQMgrNameSize = MQ_Q_MGR_NAME_LENGTH + 1;

inline constexpr char kIniFileBaseName[] = "talvek.ini";
inline constexpr char kLogFileBaseName[] = "talvek.log";
// Room for a per-channel file name: the directory, a base name of at most a queue
// manager name and the longest suffix.
inline constexpr std::size_t kChlIniFileSize =
    (kChadPathSize - 1) + (kQMgrNameSize - 1) + kLongestChlSuffix + 1;

static_assert(kMaxChadIniFilePath < kChadPathSize);

// The environment variable that names the exit directory in place of the built-in
// one.
#define TALVEK_HOME_VARIABLE "TALVEK_HOME"
inline constexpr char kHomeVariable[] = TALVEK_HOME_VARIABLE;
// The start of what the exit logs and talvek-check says for a TALVEK_HOME too long
// for the exit directory; %d: the longest the directory may be.
#define TALVEK_HOME_TOO_LONG TALVEK_HOME_VARIABLE " is longer than %d characters with its final '/'"
// What the exit logs and the configuration check reports for a per-channel
// directory that does not fit (ChadDirectoryFits), up to what is used instead: %s
// the key, %d the longest the directory may be, %d the longest file name.
#define TALVEK_CHAD_TOO_LONG                                                          \
  "%s is longer than %d characters with its final '/', which leaves no room for the " \
  "per-channel file names (at most %d characters); "

// What TALVEK_HOME makes of the exit directory.
enum class HomeDirectory {
  kUnset,    // not set: the built-in directory stays
  kSet,      // the directory is the value without its trailing blanks, with a final '/'
  kTooLong,  // too long for the directory field with its final '/': no configuration
};

// The exit directory that the value home of TALVEK_HOME names (null: unset). For
// kSet, dir gets the value without trailing blanks and with a final '/' ("" for an
// empty or blank value); otherwise dir is left as it is.
HomeDirectory ExitDirectoryFromHome(const char* home, char (&dir)[kExitPathSize]);

// The configuration file of the exit directory dir: dir followed by "talvek.ini".
void ConfigFilePath(const char* dir, char (&file)[kIniFileNameSize]);

// True when the per-channel directory value (ChadIniFilePath as read) fits with its
// final '/' and leaves room for the longest per-channel file name after it. One that
// does not is refused, not cut: cut, it would name other files.
constexpr bool ChadDirectoryFits(std::string_view value) {
  const bool needsSlash = !value.empty() && value.back() != '/';
  return value.size() + (needsSlash ? 1 : 0) <= kMaxChadIniFilePath;
}

// Where the per-channel files lie, from the values as read: ChadIniFilePath (value)
// with its final '/' when UseChadIniFilePath is Y (use), else the exit directory
// exitDir. A value that does not fit (ChadDirectoryFits) is refused and exitDir
// used; false only then, so that the caller can say why.
bool ChannelFileDirectory(bool use, std::string_view value, const char* exitDir,
                          char (&dir)[kChadPathSize]);

// Why a queue manager name cannot be the base name of a per-channel file.
enum class BaseNameProblem {
  kNone,
  kSlash,    // holds '/': would name a file outside the per-channel directory
  kControl,  // holds a control byte: would carry it into every line naming the file
  kBackslash,  // holds a backslash: would stand raw in the lines naming the file, where
               // one starts an escape
};

// The base name of the per-channel files named after the queue manager qmgr: its
// first 48 characters in C-locale lower case, into lower; and whether such a name
// may be used at all.
BaseNameProblem ChannelFileBaseName(const char* qmgr, char (&lower)[kQMgrNameSize]);

// The per-channel file dir + baseName + suffix. REQUIRES: dir fits the per-channel
// directory rule, baseName at most 48 characters, suffix at most kLongestChlSuffix.
void ChannelFilePath(const char* dir, const char* baseName, const char* suffix,
                     char (&file)[kChlIniFileSize]);

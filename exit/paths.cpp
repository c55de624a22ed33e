// The exit's path rules (see paths.hpp).
#include "exit/paths.hpp"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "common/fixed.hpp"
#include "common/zetcmn.hpp"

// Builds the exit's directory and file names in fixed buffers the caller owns, reporting a
// directory that does not fit or a base name that cannot serve.
HomeDirectory ExitDirectoryFromHome(const char* home, char (&dir)[kExitPathSize]) {
  if (home == nullptr) return HomeDirectory::kUnset;
  std::string_view value(home);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  // With 129 bytes in dir, 127 characters without a final '/' still fit, 128 only when the last is
  // '/'.
  const bool needsSlash = !value.empty() && value.back() != '/';
  // Cut, the value would name another directory.
  if (value.size() + (needsSlash ? 1 : 0) >= sizeof(dir)) return HomeDirectory::kTooLong;
  CopyText(dir, value);
  AddTrailingSlashToPath(dir);
  return HomeDirectory::kSet;
}

void ConfigFilePath(const char* dir, char (&file)[kIniFileNameSize]) {
  // Nothing is put between the parts, so dir must bring its own final '/'.
  std::snprintf(file, sizeof(file), "%s%s", dir, kIniFileBaseName);
}

bool ChannelFileDirectory(bool use, std::string_view value, const char* exitDir,
                          char (&dir)[kChadPathSize]) {
  static_assert(kExitPathSize <= kChadPathSize);
  if (use && ChadDirectoryFits(value)) {
    CopyText(dir, value);
    AddTrailingSlashToPath(dir);
    return true;
  }
  CopyText(dir, exitDir);
  return !use;
}

BaseNameProblem ChannelFileBaseName(const char* qmgr, char (&lower)[kQMgrNameSize]) {
  std::size_t n = 0;
  // The bound is tested before the byte is read, so a full 48-character name needs no terminator.
  for (; n < sizeof(lower) - 1 && qmgr[n] != '\0'; ++n) {
    const char c = qmgr[n];
    lower[n] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  lower[n] = '\0';
  // The first problem found is returned, with lower already filled.
  if (std::strchr(lower, '/') != nullptr) return BaseNameProblem::kSlash;
  if (HasControlByte(lower)) return BaseNameProblem::kControl;
  if (std::strchr(lower, '\\') != nullptr) return BaseNameProblem::kBackslash;
  return BaseNameProblem::kNone;
}

void ChannelFilePath(const char* dir, const char* baseName, const char* suffix,
                     char (&file)[kChlIniFileSize]) {
  // Built at every automatic definition: three copies rather than a formatted
  // print, cut as one would cut it.
  std::size_t n = 0;
  for (const char* part : {dir, baseName, suffix}) {
    const std::size_t length = std::strlen(part);
    const std::size_t put = length < sizeof(file) - 1 - n ? length : sizeof(file) - 1 - n;
    std::memcpy(file + n, part, put);
    n += put;
  }
  file[n] = '\0';
}

// The log settings read from a configuration, with the token replacement in the log
// file name: the input gives the default level, the names for the %CHL% and %QM%
// tokens (arbitrary bytes), the exit's directory and the configuration text, which
// becomes a memory-mode handle without any file. The settings must come out in
// their ranges, the log file name terminated, and no name from outside may move the
// log into another directory: the result has no more '/' than the configured name
// and the directory together, or it is the default log file.
//
// Input: byte 0 default level (and whether LogMode is pinned to Q or N), then 20
// bytes of channel name, 48 of queue manager name, the directory up to a NUL, then
// the configuration text. LogMode is pinned below V, where the expansion would trace
// into the half-expanded file name, that is, anywhere on this machine.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/deliverable.hpp"
#include "common/zetini.hpp"
#include "common/zetio.hpp"
#include "common/zetlogini.hpp"
#include "fuzz/memory_ini.hpp"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

constexpr int kLevels[] = {LOG_LEVEL_QUIET, LOG_LEVEL_NORMAL, LOG_LEVEL_VERBOSE, LOG_LEVEL_DEBUG};

std::size_t Slashes(std::string_view s) {
  return static_cast<std::size_t>(std::count(s.begin(), s.end(), '/'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 + 20 + 48) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  const int defaultLevel = kLevels[data[0] % 4];
  LogFileTokens tokens = {};
  std::memcpy(tokens.ChannelName, bytes + 1, 20);
  std::memcpy(tokens.QMgrName, bytes + 21, 48);
  std::string_view rest(bytes + 69, size - 69);
  std::size_t nul = rest.find('\0');
  std::string directory(rest.substr(0, std::min<std::size_t>(nul, 512)));
  rest.remove_prefix(nul == std::string_view::npos ? rest.size() : nul + 1);

  std::string text = (data[0] & 4) ? "LogMode = Q\n" : "LogMode = N\n";
  text.append(rest);
  MemoryIni built(text);

  LogIniFileParms parms{};
  SetDefaultLogIniFileParms(&parms, defaultLevel, 16);
  // What the configuration names, before any token is replaced.
  char configured[sizeof parms.LogFile];
  IniGetString(built.handle(), "LogFile", kDeliverable.DefaultLogFile, configured,
               sizeof configured, "", &parms);

  GetLogIniFileParms(defaultLevel, &parms, &tokens, built.handle(), "", directory.c_str());

  Check(parms.LogMode == LOG_LEVEL_QUIET || parms.LogMode == LOG_LEVEL_NORMAL);
  Check(parms.RotateLogDaily == 'Y' || parms.RotateLogDaily == 'N');
  if (parms.RotateLogDaily == 'Y') {
    Check(parms.BackupLogFileCount >= 1 && parms.BackupLogFileCount <= 99);
  }
  const std::size_t len = strnlen(parms.LogFile, sizeof parms.LogFile);
  Check(len < sizeof parms.LogFile);
  const std::string_view result(parms.LogFile, len);
  Check(result == kDeliverable.DefaultLogFile ||
        Slashes(result) <= Slashes(configured) + Slashes(directory));
  return 0;
}

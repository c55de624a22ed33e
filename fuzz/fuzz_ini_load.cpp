// Loading a configuration file: the input is written to a file on a RAM-backed
// directory and loaded with IniInitFile; the handle must hold exactly what the
// in-memory builder makes of the same text (kept lines, slot for slot, zero-padded),
// with its length rule, and be empty again after IniTermFile.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/zetini.hpp"
#include "common/zetio.hpp"
#include "fuzz/memory_ini.hpp"
#include "fuzz/scratch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFile scratch("fuzz_ini_load");
  scratch.Write(data, size);

  LogIniFileParms parms{};
  SetDefaultLogIniFileParms(&parms, LOG_LEVEL_QUIET, 16);  // the error lines go nowhere

  IniFile loaded{};
  loaded.TrackModTime = 'N';
  const int rc = IniInitFile(&parms, scratch.path(), &loaded);
  MemoryIni built(std::string_view(reinterpret_cast<const char*>(data), size));
  const IniFile* b = built.handle();
  if ((rc == INI_OK) != (loaded.pIF != nullptr)) std::abort();
  if ((rc == INI_OK) != (b->pIF != nullptr)) std::abort();
  if (rc == INI_OK) {
    if (loaded.LineCount != b->LineCount || loaded.BufferLength != b->BufferLength) std::abort();
    if (std::memcmp(loaded.pIF, b->pIF, static_cast<std::size_t>(b->BufferLength)) != 0) {
      std::abort();
    }
  }
  IniTermFile(&parms, &loaded);
  if (loaded.pIF != nullptr) std::abort();
  return 0;
}

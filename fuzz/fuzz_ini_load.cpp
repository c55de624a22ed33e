// Loading a configuration file: the input is written to a file on a RAM-backed
// directory and loaded with IniInitFile; the handle must hold exactly what the
// in-memory builder makes of the same text (the same kept lines, byte for byte, and
// the same section index), and be empty again after IniTermFile.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/zetini.hpp"
#include "common/zetini_internal.hpp"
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
    const std::size_t text = zetini::kTextStart;
    if (std::memcmp(loaded.pIF + text, b->pIF + text,
                    static_cast<std::size_t>(b->BufferLength) - text) != 0) {
      std::abort();
    }
    const zetini::Store* l = zetini::StoreOf(&loaded);
    const zetini::Store* m = zetini::StoreOf(b);
    if (l == nullptr || m == nullptr || l->textEnd != m->textEnd ||
        l->headerCount != m->headerCount ||
        (l->headerCount != 0 &&
         std::memcmp(l->headers, m->headers, l->headerCount * sizeof *l->headers) != 0)) {
      std::abort();
    }
  }
  IniTermFile(&parms, &loaded);
  if (loaded.pIF != nullptr) std::abort();
  return 0;
}

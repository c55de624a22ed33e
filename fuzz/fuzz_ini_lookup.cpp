// The configuration lookups in memory mode, fed directly: the input becomes a
// loaded handle without any file (MemoryIni), and every getter is asked, in the
// whole file and within each section, for keys taken from the input's own lines.
// No file is read, so this target runs at the speed of the lookups themselves.
// Each answer must keep its contract: a string cut to its capacity, terminated and
// zero-filled to it, a short capacity giving a prefix of the long answer, the
// handle changed only by values normalised in place.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/zetini.hpp"
#include "common/zetio.hpp"
#include "fuzz/memory_ini.hpp"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Keys and sections as the input's lines suggest them: the text before the first
// blank or '=', and the name inside a header.
void Candidates(std::string_view input, std::vector<std::string>* keys,
                std::vector<std::string>* sections) {
  auto add = [](std::vector<std::string>* v, std::string_view s, std::size_t limit) {
    s = s.substr(0, s.find('\0'));
    if (v->size() >= limit) return;
    for (const auto& e : *v) {
      if (e == s) return;
    }
    v->emplace_back(s);
  };
  for (int line = 0; line < 32 && !input.empty(); ++line) {
    std::size_t end = input.find_first_of("\r\n");
    std::string_view l = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    if (l.empty()) continue;
    add(keys, l.substr(0, l.find_first_of(" =")), 10);
    if (l[0] == '[' && l.size() >= 2) add(sections, l.substr(1, l.size() - 2), 5);
  }
}

void CheckString(const char* text, std::size_t length, std::size_t size) {
  static const char zeros[INI_SLOT_SIZE] = {};
  Check(length < size && std::memcmp(text + length, zeros, size - length) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  MemoryIni built(input);
  IniFile* ini = built.handle();
  if (ini->pIF == nullptr) return 0;
  const std::vector<std::string> before = StoredLinesOf(*ini);

  LogIniFileParms parms{};  // level 0: the getters log nothing anyway
  const char* noFile = "";  // never read: the handle holds a buffer

  std::vector<std::string> keys = {""};
  std::vector<std::string> sections;
  Candidates(input, &keys, &sections);
  static char text[INI_SLOT_SIZE];
  char shortText[5];
  for (const auto& key : keys) {
    const char* k = key.c_str();
    IniGetInt(ini, k, -77, noFile, &parms);
    IniGetChar(ini, k, '?', noFile, &parms);
    IniGetCharSpecial(ini, k, 0xAA, noFile, &parms);
    std::size_t n = IniGetString(ini, k, "(default)", text, sizeof text, noFile, &parms);
    CheckString(text, n, sizeof text);
    std::size_t m = IniGetString(ini, k, "(default)", shortText, sizeof shortText, noFile, &parms);
    CheckString(shortText, m, sizeof shortText);
    Check(std::strncmp(text, shortText, sizeof shortText - 1) == 0);
    for (const auto& section : sections) {
      const char* s = section.c_str();
      IniGetIntFromSection(ini, s, k, -77, noFile, &parms);
      IniGetCharFromSection(ini, s, k, '?', noFile, &parms);
      IniGetCharSpecialFromSection(ini, s, k, 0xAA, noFile, &parms);
      n = IniGetStringFromSection(ini, s, k, "(default)", text, sizeof text, noFile, &parms);
      CheckString(text, n, sizeof text);
      m = IniGetStringFromSection(ini, s, k, "(default)", shortText, sizeof shortText, noFile,
                                  &parms);
      CheckString(shortText, m, sizeof shortText);
      Check(std::strncmp(text, shortText, sizeof shortText - 1) == 0);
    }
  }
  Check(OnlyNormalised(before, StoredLinesOf(*ini)));
  return 0;
}

// Section queries and extraction: the input is written to a file and loaded; then,
// for names and types taken from the input's own headers, every query is asked of
// the loaded handle and of the file directly (the answers must agree), and every
// extraction is made from the loaded handle, from the file and in place (the
// results must agree with each other and with the wildcard query, and the body
// must hold no header and fit its destination).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/zetini.hpp"
#include "common/zetinisq.hpp"
#include "common/zetio.hpp"
#include "fuzz/scratch.hpp"

namespace {

void Check(bool ok, const char* what, const std::string& name, char type) {
  if (ok) return;
  std::fprintf(stderr, "%s: name '%s', type 0x%02x\n", what, name.c_str(),
               static_cast<unsigned char>(type));
  std::abort();
}

using Query = std::pair<std::string, char>;  // name, section type

void AddUnique(std::vector<Query>* v, std::string name, char type) {
  name.resize(std::strlen(name.c_str()));  // a name ends at its first NUL
  if (v->size() >= 12) return;
  for (const auto& q : *v)
    if (q.first == name && q.second == type) return;
  v->emplace_back(std::move(name), type);
}

// Names as the input's headers suggest them: the text inside the brackets, read as
// a regular and, for "[c:", as a special section; plus each header's text as a name
// to match against the patterns.
void Candidates(const std::string& input, std::vector<Query>* queries) {
  std::size_t pos = 0;
  for (int line = 0; line < 32 && pos < input.size(); ++line) {
    std::size_t end = input.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = input.size();
    std::string l = input.substr(pos, end - pos);
    pos = end + 1;
    if (l.empty() || l[0] != '[') continue;
    AddUnique(queries, l.size() >= 2 ? l.substr(1, l.size() - 2) : "", ' ');
    if (l.size() >= 3 && l[2] == ':') {
      AddUnique(queries, l.size() >= 4 ? l.substr(3, l.size() - 4) : "", l[1]);
      AddUnique(queries, l.substr(3), l[1]);
    }
    AddUnique(queries, l.substr(1), ' ');
  }
}

std::vector<std::string> Lines(const IniFile& ini) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < ini.LineCount; ++i)
    out.emplace_back(ini.pIF + static_cast<std::size_t>(i) * INI_SLOT_SIZE);
  return out;
}

// Gives copy the loaded handle's lines again (the same BufferLength).
void Restore(IniFile* copy, const IniFile& loaded) {
  std::memcpy(copy->pIF, loaded.pIF, static_cast<std::size_t>(loaded.BufferLength));
  copy->LineCount = loaded.LineCount;
}

IniFile Load(const char* file, const LogIniFileParms* parms) {
  IniFile ini{};
  ini.TrackModTime = 'N';
  IniInitFile(parms, file, &ini);
  return ini;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFile scratch("fuzz_sections");
  scratch.Write(data, size);
  const char* file = scratch.path();
  LogIniFileParms parms{};
  SetDefaultLogIniFileParms(&parms, LOG_LEVEL_QUIET, 16);
  std::snprintf(parms.LogFile, sizeof parms.LogFile, "/dev/null");

  IniFile loaded = Load(file, &parms);
  IniFile dest = Load(file, &parms);
  IniFile inPlace = Load(file, &parms);
  const bool isLoaded = loaded.pIF != nullptr && dest.pIF != nullptr && inPlace.pIF != nullptr;

  std::vector<Query> queries = {{"", ' '}, {"A", ' '}, {"A", 'C'}};
  Candidates(std::string(reinterpret_cast<const char*>(data), size), &queries);
  for (const auto& [n, type] : queries) {
    const char* name = n.c_str();
    const int exact = IniSectionExists(&loaded, name, type, file, &parms);
    Check(exact == IniSectionExists(nullptr, name, type, file, &parms), "exact query", n, type);
    const int wild = IniSectionExistsWildcard(&loaded, name, type, "fuzz", file, &parms);
    Check(wild == IniSectionExistsWildcard(nullptr, name, type, "fuzz", file, &parms),
          "wildcard query", n, type);
    if (!isLoaded) continue;

    Restore(&dest, loaded);
    const int fromHandle = IniExtractSection(&dest, &loaded, name, type, "fuzz", file, &parms);
    Check(fromHandle == wild, "extraction and wildcard query", n, type);
    const std::vector<std::string> body = Lines(dest);  // or the untouched lines
    if (fromHandle == 1) {
      for (const auto& line : body) Check(line[0] != '[', "header in a body", n, type);
    } else {
      Check(body == Lines(loaded), "refused extraction changed the destination", n, type);
    }

    Restore(&dest, loaded);
    Check(IniExtractSection(&dest, nullptr, name, type, "fuzz", file, &parms) == fromHandle &&
              Lines(dest) == body,
          "extraction from the file", n, type);
    Restore(&inPlace, loaded);
    Check(IniExtractSection(&inPlace, &inPlace, name, type, "fuzz", file, &parms) ==
                  fromHandle &&
              Lines(inPlace) == body,
          "extraction in place", n, type);
  }
  IniTermFile(&parms, &loaded);
  IniTermFile(&parms, &dest);
  IniTermFile(&parms, &inPlace);
  return 0;
}

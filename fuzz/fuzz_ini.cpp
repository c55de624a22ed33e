// Configuration files and lookups: the input is written to a file (on /dev/shm when
// there is one) and loaded; the loaded handle must hold what the in-memory builder
// of the other targets makes of the same text. Then every getter is asked, for keys
// and sections taken from the input's own lines, through the loaded handle and
// through the file directly. The answers must agree.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/zetini.hpp"
#include "common/zetio.hpp"
#include "fuzz/memory_ini.hpp"
#include "fuzz/scratch.hpp"

namespace {

void Check(bool ok, const char* what, const std::string& key, const std::string* section) {
  if (ok) return;
  std::fprintf(stderr, "memory and file mode disagree: %s, key '%s', %s '%s'\n", what,
               key.c_str(), section ? "section" : "whole file", section ? section->c_str() : "");
  std::abort();
}

// The scratch file every input is written to.
const ScratchFile& TheScratch() {
  static const ScratchFile s("fuzz_ini");
  return s;
}

void AddUnique(std::vector<std::string>* v, std::string s, std::size_t limit) {
  s.resize(std::strlen(s.c_str()));  // a key or section ends at its first NUL
  if (v->size() >= limit) return;
  for (const auto& e : *v)
    if (e == s) return;
  v->push_back(s);
}

// Keys and sections as the input's lines suggest them: the text before the first
// blank or '=', the text before the last '=', the name inside a header.
void Candidates(const std::string& input, std::vector<std::string>* keys,
                std::vector<std::string>* sections) {
  std::size_t pos = 0;
  for (int line = 0; line < 24 && pos < input.size(); ++line) {
    std::size_t end = input.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = input.size();
    std::string l = input.substr(pos, end - pos);
    pos = end + 1;
    if (l.empty()) continue;
    AddUnique(keys, l.substr(0, l.find_first_of(" =")), 8);
    if (std::size_t eq = l.rfind('='); eq != std::string::npos) AddUnique(keys, l.substr(0, eq), 8);
    if (l[0] == '[' && l.size() >= 2) AddUnique(sections, l.substr(1, l.size() - 2), 4);
    else if (l.size() >= 2) AddUnique(sections, l.substr(1), 4);
  }
}

struct Answers {
  int i;
  char c;
  unsigned char s;
  std::size_t length;
  std::size_t shortLength;
  char text[INI_SLOT_SIZE];
  char shortText[5];
};

void Ask(IniFile* h, const std::string* section, const std::string& key, const char* file,
         const LogIniFileParms* parms, Answers* a) {
  const char* k = key.c_str();
  if (section == nullptr) {
    a->i = IniGetInt(h, k, -77, file, parms);
    a->c = IniGetChar(h, k, '?', file, parms);
    a->s = IniGetCharSpecial(h, k, 0xAA, file, parms);
    a->length = IniGetString(h, k, "(default)", a->text, sizeof a->text, file, parms);
    a->shortLength = IniGetString(h, k, "(default)", a->shortText, sizeof a->shortText, file, parms);
  } else {
    const char* s = section->c_str();
    a->i = IniGetIntFromSection(h, s, k, -77, file, parms);
    a->c = IniGetCharFromSection(h, s, k, '?', file, parms);
    a->s = IniGetCharSpecialFromSection(h, s, k, 0xAA, file, parms);
    a->length = IniGetStringFromSection(h, s, k, "(default)", a->text, sizeof a->text, file, parms);
    a->shortLength = IniGetStringFromSection(h, s, k, "(default)", a->shortText,
                                             sizeof a->shortText, file, parms);
  }
}

void Compare(IniFile* loaded, const std::string* section, const std::string& key,
             const char* file, const LogIniFileParms* parms) {
  static Answers memory, direct;  // large; kept off the stack
  Ask(loaded, section, key, file, parms, &memory);
  Ask(nullptr, section, key, file, parms, &direct);
  Check(memory.i == direct.i, "int", key, section);
  Check(memory.c == direct.c, "char", key, section);
  Check(memory.s == direct.s, "special char", key, section);
  Check(memory.length == direct.length && std::memcmp(memory.text, direct.text, sizeof memory.text) == 0,
        "string", key, section);
  Check(memory.shortLength == direct.shortLength &&
            std::memcmp(memory.shortText, direct.shortText, sizeof memory.shortText) == 0,
        "short string", key, section);
  Check(memory.length == std::strlen(memory.text) && memory.length < sizeof memory.text,
        "string length", key, section);
  Check(memory.shortLength == std::strlen(memory.shortText) && memory.shortLength <= 4,
        "short string length", key, section);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TheScratch().Write(data, size);
  const char* file = TheScratch().path();

  LogIniFileParms parms{};
  SetDefaultLogIniFileParms(&parms, LOG_LEVEL_QUIET, 16);
  std::snprintf(parms.LogFile, sizeof parms.LogFile, "/dev/null");

  IniFile loaded{};
  loaded.TrackModTime = 'N';
  const int rc = IniInitFile(&parms, file, &loaded);
  if ((rc == INI_OK) != (loaded.pIF != nullptr)) std::abort();
  if (rc == INI_OK && loaded.BufferLength != IniBufferLengthFor(loaded.LineCount)) std::abort();
  {
    MemoryIni built(std::string_view(reinterpret_cast<const char*>(data), size));
    const IniFile* b = built.handle();
    if (b->LineCount != (rc == INI_OK ? loaded.LineCount : 0)) std::abort();
    if (rc == INI_OK && std::memcmp(b->pIF, loaded.pIF, static_cast<std::size_t>(loaded.BufferLength)) != 0) {
      std::abort();
    }
  }

  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> keys = {""};
  std::vector<std::string> sections = {""};
  Candidates(input, &keys, &sections);
  for (const auto& key : keys) {
    Compare(&loaded, nullptr, key, file, &parms);
    for (const auto& section : sections) Compare(&loaded, &section, key, file, &parms);
  }
  IniTermFile(&parms, &loaded);
  return 0;
}

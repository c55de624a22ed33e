// Configuration files and lookups: the input is written to a file (on /dev/shm when
// there is one) and loaded; the loaded handle must hold what the in-memory builder
// of the other targets makes of the same text. Then every getter is asked, for keys
// and sections taken from the input's own lines, through the loaded handle, and each
// answer must keep its contract; the lookups may only normalise values in place. A
// sample of these lookups (SlowModeSample) is asked again of the file directly and
// of a handle built afresh from the same text, one getter each, and the answers must
// agree: reading the file costs an open and a whole pass per getter, so asking all
// of them of the file would cost ten times the rest of the input's run. (A lookup
// normalises in place, so a key holding '=' can find another line after one: the
// fresh handle gives each sampled getter the lines as the file has them.)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/zetini.hpp"
#include "common/zetio.hpp"
#include "fuzz/memory_ini.hpp"
#include "fuzz/sample.hpp"
#include "fuzz/scratch.hpp"

namespace {

void Check(bool ok, const char* what, const std::string& key, const std::string* section) {
  if (ok) return;
  std::fprintf(stderr, "%s: key '%s', %s '%s'\n", what,
               key.c_str(), section ? "section" : "whole file", section ? section->c_str() : "");
  std::abort();
}

// The scratch file every input is written to.
const ScratchFile& TheScratch() {
  static const ScratchFile s("fuzz_ini");
  return s;
}

void AddUnique(std::vector<std::string>* v, std::string_view s, std::size_t limit) {
  s = s.substr(0, s.find('\0'));  // a key or section ends at its first NUL
  if (v->size() >= limit) return;
  for (const auto& e : *v)
    if (e == s) return;
  v->emplace_back(s);
}

// Keys and sections as the input's lines suggest them: the text before the first
// blank or '=', the text before the last '=', the name inside a header.
void Candidates(std::string_view input, std::vector<std::string>* keys,
                std::vector<std::string>* sections) {
  for (int line = 0; line < 24 && !input.empty(); ++line) {
    const std::size_t end = input.find_first_of("\r\n");
    const std::string_view l = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    if (l.empty()) continue;
    AddUnique(keys, l.substr(0, l.find_first_of(" =")), 8);
    if (std::size_t eq = l.rfind('='); eq != std::string_view::npos) AddUnique(keys, l.substr(0, eq), 8);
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

// The getters, one at a time: the file's sample asks each lookup of it one getter.
enum Getter { kInt, kChar, kSpecial, kString, kShortString, kGetters };
constexpr const char* kGetterNames[kGetters] = {
    "memory and file mode disagree: int", "memory and file mode disagree: char",
    "memory and file mode disagree: special char", "memory and file mode disagree: string",
    "memory and file mode disagree: short string"};

void AskOne(IniFile* h, const std::string* section, const std::string& key, Getter g,
            const char* file, const LogIniFileParms* parms, Answers* a) {
  const char* k = key.c_str();
  const char* s = section != nullptr ? section->c_str() : nullptr;
  switch (g) {
    case kInt:
      a->i = s ? IniGetIntFromSection(h, s, k, -77, file, parms) : IniGetInt(h, k, -77, file, parms);
      break;
    case kChar:
      a->c = s ? IniGetCharFromSection(h, s, k, '?', file, parms) : IniGetChar(h, k, '?', file, parms);
      break;
    case kSpecial:
      a->s = s ? IniGetCharSpecialFromSection(h, s, k, 0xAA, file, parms)
               : IniGetCharSpecial(h, k, 0xAA, file, parms);
      break;
    case kString:
      a->length = s ? IniGetStringFromSection(h, s, k, "(default)", a->text, sizeof a->text, file, parms)
                    : IniGetString(h, k, "(default)", a->text, sizeof a->text, file, parms);
      break;
    case kShortString:
      a->shortLength =
          s ? IniGetStringFromSection(h, s, k, "(default)", a->shortText, sizeof a->shortText, file, parms)
            : IniGetString(h, k, "(default)", a->shortText, sizeof a->shortText, file, parms);
      break;
    case kGetters:
      break;
  }
}

bool SameAnswer(const Answers& a, const Answers& b, Getter g) {
  switch (g) {
    case kInt: return a.i == b.i;
    case kChar: return a.c == b.c;
    case kSpecial: return a.s == b.s;
    case kString: return a.length == b.length && std::memcmp(a.text, b.text, sizeof a.text) == 0;
    case kShortString:
      return a.shortLength == b.shortLength && std::memcmp(a.shortText, b.shortText, sizeof a.shortText) == 0;
    case kGetters: break;
  }
  return false;
}

// Every getter's answer keeps its contract: each string terminated within its
// capacity, the short one at most 4 characters and a prefix of the long one. (Not
// for a key holding '=': the long lookup's normalisation in place can make its line
// no longer a line of that key, so the short lookup finds another.)
void CheckContract(const Answers& a, const std::string& key, const std::string* section) {
  Check(a.length == std::strlen(a.text) && a.length < sizeof a.text, "string length", key,
        section);
  Check(a.shortLength == std::strlen(a.shortText) && a.shortLength <= 4, "short string length",
        key, section);
  Check(key.find('=') != std::string::npos ||
            std::strncmp(a.text, a.shortText, sizeof a.shortText - 1) == 0,
        "short string prefix", key, section);
}

// One lookup: a key in the whole file (section null) or within a section.
struct Lookup {
  const std::string* key;
  const std::string* section;
};

// Lookups of the file's sample per input. Each asks one getter, the getters taken in
// turn from a place the input gives, so that every getter is asked of the file on
// every input (there are always at least two lookups: the empty key in the whole
// file and in the section "").
constexpr std::size_t kFileLookups = kGetters;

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
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> before;
  {
    MemoryIni built(input);
    const IniFile* b = built.handle();
    if (b->LineCount != (rc == INI_OK ? loaded.LineCount : 0)) std::abort();
    before = StoredLinesOf(*b);
    if (rc == INI_OK && StoredLinesOf(loaded) != before) std::abort();
  }

  std::vector<std::string> keys = {""};
  std::vector<std::string> sections = {""};
  Candidates(input, &keys, &sections);
  std::vector<Lookup> lookups;
  for (const auto& key : keys) {
    lookups.push_back({&key, nullptr});
    for (const auto& section : sections) lookups.push_back({&key, &section});
  }

  // Every lookup in memory; the answers are kept for the file's sample. A file that
  // did not load keeps no line: its lookups are made in a handle that holds a buffer
  // but no line, so that they too stay in memory (and the file must agree with it).
  IniFile* inMemory = rc == INI_OK ? &loaded : NoLinesHandle();
  static std::vector<Answers> memory;  // large; kept off the stack
  memory.resize(lookups.size());
  std::vector<bool> found(lookups.size());
  for (std::size_t i = 0; i < lookups.size(); ++i) {
    for (int g = 0; g < kGetters; ++g) {
      AskOne(inMemory, lookups[i].section, *lookups[i].key, static_cast<Getter>(g), file, &parms,
             &memory[i]);
    }
    CheckContract(memory[i], *lookups[i].key, lookups[i].section);
    found[i] = std::strcmp(memory[i].text, "(default)") != 0;
  }
  if (rc == INI_OK && !OnlyNormalised(before, StoredLinesOf(loaded))) {
    std::abort();  // a lookup changed the loaded handle beyond normalising a value
  }

  // The sample, asked of the file directly: the answers must agree.
  const std::uint64_t seed = InputSeed(data, size);
  const std::vector<std::size_t> sample = SlowModeSample(found, seed, kFileLookups);
  for (std::size_t j = 0; j < kGetters; ++j) {
    const std::size_t i = sample[j % sample.size()];
    const Getter g = static_cast<Getter>((seed + j) % kGetters);
    static Answers direct, fresh;  // large; kept off the stack
    AskOne(nullptr, lookups[i].section, *lookups[i].key, g, file, &parms, &direct);
    MemoryIni built(input);
    IniFile* h = built.handle()->pIF != nullptr ? built.handle() : NoLinesHandle();
    AskOne(h, lookups[i].section, *lookups[i].key, g, file, &parms, &fresh);
    Check(SameAnswer(fresh, direct, g), kGetterNames[g], *lookups[i].key, lookups[i].section);
  }
  IniTermFile(&parms, &loaded);
  return 0;
}

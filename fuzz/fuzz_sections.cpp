// Section queries and extraction: the input is written to a file and loaded; then,
// for names and types taken from the input's own headers, every query is asked of
// the loaded handle, and every extraction is made from the loaded handle and in
// place (the results must agree with each other and with the wildcard query, the
// body must hold no header, and a refused extraction must leave its destination as
// it was). A sample of the names (SlowModeSample) is asked again of the file
// directly, both queries and the extraction, and the answers must agree: each of
// those reads or loads the whole file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/zetini.hpp"
#include "common/zetinisq.hpp"
#include "common/zetio.hpp"
#include "fuzz/sample.hpp"
#include "fuzz/scratch.hpp"

namespace {

void Check(bool ok, const char* what, const std::string& name, char type) {
  if (ok) return;
  std::fprintf(stderr, "%s: name '%s', type 0x%02x\n", what, name.c_str(),
               static_cast<unsigned char>(type));
  std::abort();
}

using Query = std::pair<std::string, char>;  // name, section type

void AddUnique(std::vector<Query>* v, std::string_view name, char type) {
  name = name.substr(0, name.find('\0'));  // a name ends at its first NUL
  if (v->size() >= 12) return;
  for (const auto& q : *v)
    if (q.first == name && q.second == type) return;
  v->emplace_back(std::string(name), type);
}

// Names as the input's headers suggest them: the text inside the brackets, read as
// a regular and, for "[c:", as a special section; plus each header's text as a name
// to match against the patterns.
void Candidates(std::string_view input, std::vector<Query>* queries) {
  for (int line = 0; line < 32 && !input.empty(); ++line) {
    const std::size_t end = input.find_first_of("\r\n");
    const std::string_view l = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    if (l.empty() || l[0] != '[') continue;
    AddUnique(queries, l.size() >= 2 ? l.substr(1, l.size() - 2) : "", ' ');
    if (l.size() >= 3 && l[2] == ':') {
      AddUnique(queries, l.size() >= 4 ? l.substr(3, l.size() - 4) : "", l[1]);
      AddUnique(queries, l.substr(3), l[1]);
    }
    AddUnique(queries, l.substr(1), ' ');
  }
}

// The same lines in the same order: the first LineCount slots, compared whole.
bool SameLines(const IniFile& a, const IniFile& b) {
  return a.LineCount == b.LineCount &&
         std::memcmp(a.pIF, b.pIF, static_cast<std::size_t>(a.LineCount) * INI_SLOT_SIZE) == 0;
}

// What is asked again of the file per input: each of the three operations once,
// for names of the sample taken in turn from a place the input gives.
enum FileCheck : unsigned { kExactFromFile = 1, kWildcardFromFile = 2, kExtractFromFile = 4 };
constexpr std::size_t kFileChecks = 3;

// Longest name the pattern operations (wildcard query, extractions) are given; a
// longer candidate is cut to it there, and only the exact query takes it whole. The
// matcher's work grows with the pattern length times the name length: a 2000-byte
// header with a star against a 2000-byte name costs some 50 ms per pass in this
// build, which would leave the target a few runs per second on such inputs. The
// patterns themselves (the headers) keep their full length, up to the 2046 bytes of
// a kept line.
constexpr std::size_t kMatchedNameLength = 64;

// Gives copy the loaded handle's lines again (the same BufferLength).
void Restore(IniFile* copy, const IniFile& loaded) {
  std::memcpy(copy->pIF, loaded.pIF, static_cast<std::size_t>(loaded.BufferLength));
  copy->LineCount = loaded.LineCount;
}

// A handle still holding the loaded lines, every byte of its buffer.
bool Unchanged(const IniFile& copy, const IniFile& loaded) {
  return copy.LineCount == loaded.LineCount &&
         std::memcmp(copy.pIF, loaded.pIF, static_cast<std::size_t>(loaded.BufferLength)) == 0;
}

// A destination of extractions, a second buffer of the loaded handle's size. Each
// extraction starts on the loaded lines: after one that extracted, they are put back.
// A refused extraction must leave them as they were. Comparing the whole buffer after
// every refusal would cost more than the extractions themselves, so the comparison is
// made once for every run of refusals: before the handle is next overwritten (an
// extraction expected to extract) and at the end. A change is still found on the
// input that makes it; the report names the last refusal of the run.
class Destination {
 public:
  explicit Destination(const IniFile& loaded) : loaded_(loaded) {
    ini_.TrackModTime = 'N';
    if (loaded.pIF == nullptr) return;
    ini_.pIF = static_cast<char*>(std::malloc(static_cast<std::size_t>(loaded.BufferLength)));
    if (ini_.pIF == nullptr) std::abort();
    ini_.BufferLength = loaded.BufferLength;
    Restore(&ini_, loaded);
  }
  ~Destination() { std::free(ini_.pIF); }
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;

  // The handle, holding the loaded lines, for an extraction that should extract or
  // not.
  IniFile* Ready(bool shouldExtract) {
    if (extracted_) {
      Restore(&ini_, loaded_);
      extracted_ = false;
    } else if (shouldExtract) {
      CheckRefusals();
    }
    return &ini_;
  }
  // Notes an extraction's result.
  void Done(int result, const std::string& name, char type) {
    if (result == 1) {
      extracted_ = true;
      return;
    }
    refused_ = true;
    lastName_ = name;
    lastType_ = type;
  }
  // The refusals since the lines were last put back or compared left them unchanged.
  void CheckRefusals() {
    if (!refused_) return;
    Check(Unchanged(ini_, loaded_), "refused extraction changed the destination", lastName_,
          lastType_);
    refused_ = false;
  }
  const IniFile& handle() const { return ini_; }

 private:
  const IniFile& loaded_;
  IniFile ini_{};
  bool extracted_ = false;
  bool refused_ = false;
  std::string lastName_;
  char lastType_ = ' ';
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFile scratch("fuzz_sections");
  scratch.Write(data, size);
  const char* file = scratch.path();
  LogIniFileParms parms{};
  SetDefaultLogIniFileParms(&parms, LOG_LEVEL_QUIET, 16);
  std::snprintf(parms.LogFile, sizeof parms.LogFile, "/dev/null");

  IniFile loaded{};
  loaded.TrackModTime = 'N';
  IniInitFile(&parms, file, &loaded);
  const bool isLoaded = loaded.pIF != nullptr;
  // A file that did not load keeps no line: its queries are asked of a handle that
  // holds a buffer but no line, so that they too stay in memory.
  static char noLineBuffer[IniBufferLengthFor(1)];
  const IniFile noLines{noLineBuffer, sizeof noLineBuffer, 0, 0, 'N'};
  const IniFile* inMemory = isLoaded ? &loaded : &noLines;

  std::vector<Query> queries = {{"", ' '}, {"A", ' '}, {"A", 'C'}};
  Candidates(std::string_view(reinterpret_cast<const char*>(data), size), &queries);
  std::vector<int> exact(queries.size()), wild(queries.size());
  std::vector<bool> hit(queries.size());
  std::vector<std::string> matched(queries.size());
  for (std::size_t i = 0; i < queries.size(); ++i) {
    const char type = queries[i].second;
    matched[i] = queries[i].first.substr(0, kMatchedNameLength);
    exact[i] = IniSectionExists(inMemory, queries[i].first.c_str(), type, file, &parms);
    wild[i] = IniSectionExistsWildcard(inMemory, matched[i].c_str(), type, "fuzz", file, &parms);
    hit[i] = exact[i] == 1 || wild[i] == 1;
  }
  const std::uint64_t seed = InputSeed(data, size);
  const std::vector<std::size_t> sample = SlowModeSample(hit, seed, kFileChecks);
  std::vector<unsigned> fromFile(queries.size());
  for (std::size_t j = 0; j < kFileChecks; ++j) {
    fromFile[sample[j % sample.size()]] |= 1u << ((seed + j) % kFileChecks);
  }

  Destination dest(loaded), inPlace(loaded);
  for (std::size_t i = 0; i < queries.size(); ++i) {
    const auto& [n, type] = queries[i];
    const char* name = matched[i].c_str();
    if (fromFile[i] & kExactFromFile) {
      Check(exact[i] == IniSectionExists(nullptr, n.c_str(), type, file, &parms), "exact query",
            n, type);
    }
    if (fromFile[i] & kWildcardFromFile) {
      Check(wild[i] == IniSectionExistsWildcard(nullptr, name, type, "fuzz", file, &parms),
            "wildcard query", matched[i], type);
    }
    if (!isLoaded) continue;

    IniFile* d = dest.Ready(wild[i] == 1);
    const int fromHandle = IniExtractSection(d, &loaded, name, type, "fuzz", file, &parms);
    dest.Done(fromHandle, matched[i], type);
    Check(fromHandle == wild[i], "extraction and wildcard query", matched[i], type);
    if (fromHandle == 1) {
      for (std::int32_t l = 0; l < d->LineCount; ++l) {
        Check(d->pIF[static_cast<std::size_t>(l) * INI_SLOT_SIZE] != '[', "header in a body",
              matched[i], type);
      }
    }

    IniFile* p = inPlace.Ready(fromHandle == 1);
    const int inPlaceResult = IniExtractSection(p, p, name, type, "fuzz", file, &parms);
    inPlace.Done(inPlaceResult, matched[i], type);
    Check(inPlaceResult == fromHandle && (fromHandle != 1 || SameLines(*p, *d)),
          "extraction in place", matched[i], type);
    if (fromFile[i] & kExtractFromFile) {
      p = inPlace.Ready(fromHandle == 1);
      const int fromTheFile = IniExtractSection(p, nullptr, name, type, "fuzz", file, &parms);
      inPlace.Done(fromTheFile, matched[i], type);
      Check(fromTheFile == fromHandle && (fromHandle != 1 || SameLines(*p, *d)),
            "extraction from the file", matched[i], type);
    }
  }
  dest.CheckRefusals();
  inPlace.CheckRefusals();
  IniTermFile(&parms, &loaded);
  return 0;
}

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
#include "fuzz/destination.hpp"
#include "fuzz/memory_ini.hpp"
#include "fuzz/sample.hpp"
#include "fuzz/scratch.hpp"
#include "fuzz/section_queries.hpp"

namespace {

// The same lines in the same order, and counts that say so.
bool SameLines(const IniFile& a, const IniFile& b) {
  return a.LineCount == b.LineCount && StoredLinesOf(a) == StoredLinesOf(b);
}

// What is asked again of the file per input: each of the three operations once,
// for names of the sample taken in turn from a place the input gives.
enum FileCheck : unsigned { kExactFromFile = 1, kWildcardFromFile = 2, kExtractFromFile = 4 };
constexpr std::size_t kFileChecks = 3;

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
  const IniFile* inMemory = isLoaded ? &loaded : NoLinesHandle();

  std::vector<Query> queries = {{"", ' '}, {"A", ' '}, {"A", 'C'}};
  Candidates(std::string_view(reinterpret_cast<const char*>(data), size), &queries, 12);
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

  const std::string text(reinterpret_cast<const char*>(data), size);
  Destination dest(text);
  Destination inPlace(text);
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
      for (const std::string& l : StoredLinesOf(*d)) {
        Check(l[0] != '[', "header in a body", matched[i], type);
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
  dest.Finish();
  inPlace.Finish();
  IniTermFile(&parms, &loaded);
  return 0;
}

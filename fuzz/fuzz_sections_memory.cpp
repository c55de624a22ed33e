// Section queries and extraction in memory mode, fed directly: the input becomes a
// loaded handle without any file (MemoryIni), and for names and types taken from
// the input's own headers the three operations are asked of it. Every answer is
// compared with a reference computed here over the same kept lines: the exact query
// against the header built by hand, the wildcard query and the extraction against
// the first header of the kind whose pattern the matcher accepts. An extraction
// must give exactly the lines of that section's body (so no header), both into a
// second handle and in place, and must be refused, leaving its destination as it
// was, where no header matches or the destination holds no buffer; a body larger
// than the destination's block grows the block (a small destination, whose size the
// input gives, makes that growth common). The source handle is never changed. No
// file is read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/zetcmn/pattern.hpp"
#include "common/zetini.hpp"
#include "common/zetinisq.hpp"
#include "common/zetio.hpp"
#include "fuzz/destination.hpp"
#include "fuzz/memory_ini.hpp"
#include "fuzz/section_queries.hpp"

namespace {


// The exact query, by hand: a whole kept line equal to "[name]" or "[type:name]",
// for a name that fits the header buffer and a special type other than NUL.
bool ExactReference(const std::vector<std::string>& lines, const std::string& name,
                    char type) {
  const bool special = type != INI_REGULAR_SECTION;
  const std::size_t max = special ? INI_MAX_SPECIAL_SECTION_NAME : INI_MAX_SECTION_NAME;
  if ((special && type == '\0') || name.size() > max) return false;
  const std::string header =
      special ? "[" + std::string(1, type) + ":" + name + "]" : "[" + name + "]";
  return std::find(lines.begin(), lines.end(), header) != lines.end();
}

// Index of the first header of the query's kind whose pattern (the line without its
// opening part and its last character) matches name; lines.size() when none does.
std::size_t MatchingHeader(const std::vector<std::string>& lines, const std::string& name,
                           char type) {
  const bool special = type != INI_REGULAR_SECTION;
  std::string pattern;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view l = lines[i];
    std::size_t open = 0;
    if (!l.empty() && l[0] == '[') {
      if (!special) {
        open = 1;
      } else if (type != '\0' && l.size() >= 3 && l[1] == type && l[2] == ':') {
        open = 3;
      }
    }
    if (open == 0) continue;
    pattern.assign(l.substr(open, l.size() > open + 1 ? l.size() - open - 1 : 0));
    if (Matche(pattern.c_str(), name.c_str()) == MATCH_VALID) return i;
  }
  return lines.size();
}

// The body lines after the header at index header: up to the next line that begins
// with '[' or the end.
std::vector<std::string> Body(const std::vector<std::string>& lines, std::size_t header) {
  std::vector<std::string> body;
  for (std::size_t i = header + 1; i < lines.size() && lines[i][0] != '['; ++i) {
    body.push_back(lines[i]);
  }
  return body;
}

// The extraction's result against the reference: refused unless a header matched
// and the destination holds a buffer (it grows to a larger body), else exactly the
// body's lines, as the source holds them.
void CheckExtraction(int result, const IniFile& dest, bool matched,
                     const std::vector<std::string>& body, bool hasBuffer, const char* what,
                     const std::string& name, char type) {
  const bool expected = matched && hasBuffer;
  Check(result == (expected ? INI_SECTION_FOUND : INI_SECTION_NOT_FOUND), what, name, type);
  if (!expected) return;
  Check(dest.LineCount == static_cast<std::int32_t>(body.size()), what, name, type);
  Check(StoredLinesOf(dest) == body, what, name, type);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static LogIniFileParms parms = [] {
    LogIniFileParms p{};
    SetDefaultLogIniFileParms(&p, LOG_LEVEL_QUIET, 16);
    std::snprintf(p.LogFile, sizeof p.LogFile, "/dev/null");
    return p;
  }();
  const char* noFile = "";  // never read: every handle holds a buffer

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  MemoryIni built(input);
  // Text that keeps no line: the operations are asked of a handle that holds a
  // buffer but no line.
  const IniFile& source = built.handle()->pIF != nullptr ? *built.handle() : *NoLinesHandle();
  const std::size_t length = static_cast<std::size_t>(source.BufferLength);
  const std::vector<char> before(source.pIF, source.pIF + length);
  const std::vector<std::string> lines = StoredLinesOf(source);

  // The small destination: 0 to 7 lines "d=N", four bytes of text each, and for an
  // odd first byte one of a single character more, two bytes.
  const unsigned shape = size > 0 ? data[0] : 0;
  std::string smallText;
  for (unsigned i = 0; i < (shape >> 1) % 8; ++i) smallText += "d=" + std::to_string(i) + "\n";
  if ((shape & 1) != 0) smallText += "e\n";

  Destination dest{std::string(input)};
  Destination inPlace{std::string(input)};
  Destination small(smallText);

  std::vector<Query> queries = {{"", ' '}, {"A", ' '}, {"A", 'C'}, {"A", '\0'}};
  Candidates(input, &queries, 16);
  bool first = true;
  for (const auto& [n, type] : queries) {
    const std::string name = n.substr(0, kMatchedNameLength);
    Check(IniSectionExists(&source, n.c_str(), type, noFile, &parms) ==
              (ExactReference(lines, n, type) ? INI_SECTION_FOUND : INI_SECTION_NOT_FOUND),
          "exact query", n, type);

    const std::size_t header = MatchingHeader(lines, name, type);
    const bool matched = header < lines.size();
    Check(IniSectionExistsWildcard(&source, name.c_str(), type, "fuzz", noFile, &parms) ==
              (matched ? INI_SECTION_FOUND : INI_SECTION_NOT_FOUND),
          "wildcard query", name, type);
    const std::vector<std::string> body = matched ? Body(lines, header) : std::vector<std::string>{};

    if (first) {  // a destination without a buffer refuses every extraction
      IniFile none{};
      Check(IniExtractSection(&none, &source, name.c_str(), type, "fuzz", noFile, &parms) ==
                    INI_SECTION_NOT_FOUND &&
                none.LineCount == 0,
            "extraction into no buffer", name, type);
      first = false;
    }

    const bool loaded = built.handle()->pIF != nullptr;
    IniFile* d = dest.Ready(matched);
    int rc = IniExtractSection(d, &source, name.c_str(), type, "fuzz", noFile, &parms);
    dest.Done(rc, name, type);
    CheckExtraction(rc, *d, matched, body, loaded, "extraction", name, type);

    const bool hasBuffer = small.capacity() > 0;
    d = small.Ready(matched && hasBuffer);
    rc = IniExtractSection(d, &source, name.c_str(), type, "fuzz", noFile, &parms);
    small.Done(rc, name, type);
    CheckExtraction(rc, *d, matched, body, hasBuffer, "extraction into a small buffer", name,
                    type);

    d = inPlace.Ready(matched);
    rc = IniExtractSection(d, d, name.c_str(), type, "fuzz", noFile, &parms);
    inPlace.Done(rc, name, type);
    // Compared with the source: the in-place handle held the same lines before.
    CheckExtraction(rc, *d, matched, body, loaded, "extraction in place", name, type);
  }
  dest.Finish();
  small.Finish();
  inPlace.Finish();
  Check(std::memcmp(before.data(), source.pIF, length) == 0, "source changed", "", ' ');
  return 0;
}

// Section queries and extraction. All three walk the kept lines with the engine's
// own reader (zetini::OpenLines / NextLine), so they see exactly the lines the
// getters see. In file mode a read error makes the reader start again at the first
// line; the queries judge each line on its own, so a restart only repeats lines
// and cannot change the answer. The extraction never reads the file line by line:
// without a source handle it loads the file whole (IniInitFile starts its copy over
// after a read error) and works on that copy.
#include "common/zetinisq.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/zetcmn/pattern.hpp"
#include "common/zetini_internal.hpp"
#include "common/zetio.hpp"

namespace {

constexpr char kUnit[] = "common/zetinisq";

using zetini::IniLines;

// Length of the opening part when line is a header of the kind asked for: 1 for
// "[" (regular: every line that begins with '['), 3 for "[type:" (special); 0 when
// the line is not such a header. No kept line holds a NUL, so neither does a header
// of type NUL.
std::size_t HeaderOpening(const char* line, bool special, char type) {
  if (line[0] != '[') return 0;
  if (!special) return 1;
  if (type == '\0' || line[1] != type || line[2] != ':') return 0;
  return 3;
}

// True when line is a header of the kind asked for whose pattern (the header
// without its opening part and its last character) matches name.
bool HeaderMatches(const char* line, const char* name, bool special, char type,
                   const char* label, const LogIniFileParms* parms) {
  const std::size_t open = HeaderOpening(line, special, type);
  if (open == 0) return false;
  char pattern[INI_SLOT_SIZE];
  const std::size_t len = strnlen(line, INI_SLOT_SIZE - 1);
  const std::size_t n = len > open + 1 ? len - open - 1 : 0;
  std::memcpy(pattern, line + open, n);
  pattern[n] = '\0';
  return MatcheWrapper(name, pattern, label, parms) == 0;
}

// The offset of the first header of a loaded copy whose pattern matches name, and
// the offset where its body ends (the next header, or the end of the text); 0 when
// none matches. The section index holds every line that begins with '[', in order.
struct MatchedSection {
  std::size_t header;
  std::size_t bodyEnd;
};
MatchedSection FindMatchingSection(const IniFile* ini, const char* name, bool special, char type,
                                   const char* label, const LogIniFileParms* parms) {
  const zetini::Store* store = zetini::StoreOf(ini);
  if (store == nullptr) return {0, 0};
  for (std::uint32_t i = 0; i < store->headerCount; ++i) {
    const std::uint32_t at = store->headers[i].offset;
    if (at < zetini::kTextStart || at >= store->textEnd) continue;
    if (!HeaderMatches(ini->pIF + at, name, special, type, label, parms)) continue;
    const std::size_t end =
        i + 1 < store->headerCount ? store->headers[i + 1].offset : store->textEnd;
    return {at, end < store->textEnd ? end : store->textEnd};
  }
  return {0, 0};
}

int ExactQuery(const IniFile* ini, const char* section, bool special, char type,
               const char* fileName, const LogIniFileParms* parms) {
  char header[INI_HEADER_SIZE];
  const std::size_t headerLen = zetini::BuildHeader(header, special, type, section);
  if (headerLen == 0) return INI_SECTION_NOT_FOUND;
  if (ini != nullptr && ini->pIF != nullptr) {
    return zetini::FindHeader(ini, {header, headerLen}) != 0 ? INI_SECTION_FOUND
                                                              : INI_SECTION_NOT_FOUND;
  }
  MyFile file;
  IniLines lines;
  if (!zetini::OpenLines(&lines, ini, fileName, &file, parms)) return INI_SECTION_NOT_FOUND;
  int rc = INI_SECTION_NOT_FOUND;
  for (const char* line = zetini::NextLine(&lines); line != nullptr;
       line = zetini::NextLine(&lines)) {
    if (line[0] == '[' && std::strcmp(line, header) == 0) {
      rc = INI_SECTION_FOUND;
      break;
    }
  }
  zetini::CloseLines(&lines);
  return rc;
}

int WildcardQuery(const IniFile* ini, const char* name, bool special, char type,
                  const char* label, const char* fileName, const LogIniFileParms* parms) {
  if (name == nullptr) return INI_SECTION_NOT_FOUND;
  const char* shown = label != nullptr ? label : "";
  if (ini != nullptr && ini->pIF != nullptr) {
    return FindMatchingSection(ini, name, special, type, shown, parms).header != 0
               ? INI_SECTION_FOUND
               : INI_SECTION_NOT_FOUND;
  }
  MyFile file;
  IniLines lines;
  if (!zetini::OpenLines(&lines, ini, fileName, &file, parms)) return INI_SECTION_NOT_FOUND;
  bool found = false;
  for (const char* line = zetini::NextLine(&lines); line != nullptr && !found;
       line = zetini::NextLine(&lines)) {
    found = HeaderMatches(line, name, special, type, shown, parms);
  }
  zetini::CloseLines(&lines);
  return found ? INI_SECTION_FOUND : INI_SECTION_NOT_FOUND;
}

// Copies the body of the first matching section of source (which holds a buffer)
// into dest (which holds one too), line by line from the start of dest's text. The
// body is measured before anything is written: dest's block grows to a body whose
// text is more than it holds, and one it cannot grow to leaves dest untouched. Lines move in increasing order: when source is dest, every
// body line lies after the header, past the place it moves to, so no line is
// overwritten before it is read.
int CopyBody(IniFile* dest, const IniFile* source, const char* name, bool special, char type,
             const char* label, const LogIniFileParms* parms) {
  const MatchedSection found = FindMatchingSection(source, name, special, type, label, parms);
  if (found.header == 0) return INI_SECTION_NOT_FOUND;

  IniLines lines;
  zetini::OpenLines(&lines, source, nullptr, nullptr, parms);
  zetini::LinesAfter(&lines, found.header);
  lines.end = found.bodyEnd;
  std::size_t bodyLines = 0;
  std::size_t bodyBytes = 0;
  for (IniLines count = lines; const char* line = zetini::NextLine(&count);) {
    ++bodyLines;
    bodyBytes += std::strlen(line) + 1;
  }
  // The index dest held describes lines that are about to go: no header can be in
  // a body. So do the facts of its lines.
  zetini::HeaderEntry* oldHeaders = nullptr;
  std::uint32_t* oldFacts = nullptr;
  if (const zetini::Store* old = zetini::StoreOf(dest)) {
    oldHeaders = old->headers;
    oldFacts = old->facts;
  }
  const std::size_t room =
      static_cast<std::size_t>(dest->BufferLength > 0 ? dest->BufferLength : 0);
  if (room < zetini::kTextStart || bodyBytes > room - zetini::kTextStart) {
    // A body larger than dest's text (dest is then not source, whose body lies
    // within it): dest's block grows to what it receives.
    const std::size_t needed = zetini::kTextStart + bodyBytes;
    char* grown = needed <= zetini::kMaxBlockBytes
                      ? static_cast<char*>(std::realloc(dest->pIF, needed))
                      : nullptr;
    if (grown == nullptr) {
      LOG_IF(parms, LOG_ERROR, LABEL_ERROR,
             "Section body of %zu lines (%zu bytes) does not fit the destination's %zu bytes, "
             "and the destination cannot grow\n",
             bodyLines, bodyBytes, room > zetini::kTextStart ? room - zetini::kTextStart : 0);
      return INI_SECTION_NOT_FOUND;
    }
    dest->pIF = grown;
    dest->BufferLength = static_cast<std::int32_t>(needed);
  }
  std::size_t at = zetini::kTextStart;
  for (const char* line = zetini::NextLine(&lines); line != nullptr;
       line = zetini::NextLine(&lines)) {
    const std::size_t n = std::strlen(line) + 1;
    std::memmove(dest->pIF + at, line, n);
    at += n;
  }
  if (oldHeaders != nullptr && dest != source) std::free(oldHeaders);
  std::free(oldFacts);
  zetini::Store store{static_cast<std::uint32_t>(at), 0, nullptr, nullptr};
  if (dest == source) store.headers = oldHeaders;  // freed with the handle
  std::memcpy(dest->pIF, &store, sizeof store);
  dest->LineCount = static_cast<std::int32_t>(bodyLines);
  return INI_SECTION_FOUND;
}

int Extract(IniFile* dest, const IniFile* source, const char* name, bool special, char type,
            const char* label, const char* fileName, const LogIniFileParms* parms) {
  if (dest == nullptr || name == nullptr) return INI_SECTION_NOT_FOUND;
  IniFile temporary{};
  temporary.TrackModTime = 'N';
  if (source == nullptr) {
    if (IniInitFile(parms, fileName, &temporary) != INI_OK) return INI_SECTION_NOT_FOUND;
    source = &temporary;
  }
  int rc = INI_SECTION_NOT_FOUND;
  if (dest->pIF != nullptr && source->pIF != nullptr) {
    rc = CopyBody(dest, source, name, special, type, label != nullptr ? label : "", parms);
  }
  if (source == &temporary) IniTermFile(parms, &temporary);
  return rc;
}

}  // namespace

int IniSectionExists(const IniFile* ini, const char* section, char type, const char* fileName,
                     const LogIniFileParms* parms) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "IniSectionExists()\n");
  return type == INI_REGULAR_SECTION ? IniSectionExistsRegular(ini, section, type, fileName, parms)
                                     : IniSectionExistsSpecial(ini, section, type, fileName, parms);
}

int IniSectionExistsRegular(const IniFile* ini, const char* section, char type,
                            const char* fileName, const LogIniFileParms* parms) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "IniSectionExistsRegular()\n");
  return ExactQuery(ini, section, false, type, fileName, parms);
}

int IniSectionExistsSpecial(const IniFile* ini, const char* section, char type,
                            const char* fileName, const LogIniFileParms* parms) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "IniSectionExistsSpecial()\n");
  return ExactQuery(ini, section, true, type, fileName, parms);
}

int IniSectionExistsWildcard(const IniFile* ini, const char* name, char type, const char* label,
                             const char* fileName, const LogIniFileParms* parms) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "IniSectionExistsWildcard()\n");
  return type == INI_REGULAR_SECTION
             ? IniSectionExistsWildcardRegular(ini, name, type, label, fileName, parms)
             : IniSectionExistsWildcardSpecial(ini, name, type, label, fileName, parms);
}

int IniSectionExistsWildcardRegular(const IniFile* ini, const char* name, char type,
                                    const char* label, const char* fileName,
                                    const LogIniFileParms* parms) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "IniSectionExistsWildcardRegular()\n");
  return WildcardQuery(ini, name, false, type, label, fileName, parms);
}

int IniSectionExistsWildcardSpecial(const IniFile* ini, const char* name, char type,
                                    const char* label, const char* fileName,
                                    const LogIniFileParms* parms) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "IniSectionExistsWildcardSpecial()\n");
  return WildcardQuery(ini, name, true, type, label, fileName, parms);
}

int IniExtractSection(IniFile* dest, const IniFile* source, const char* name, char type,
                      const char* label, const char* fileName, const LogIniFileParms* parms) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "IniExtractSection()\n");
  return type == INI_REGULAR_SECTION
             ? IniExtractSectionRegular(dest, source, name, type, label, fileName, parms)
             : IniExtractSectionSpecial(dest, source, name, type, label, fileName, parms);
}

int IniExtractSectionRegular(IniFile* dest, const IniFile* source, const char* name, char type,
                             const char* label, const char* fileName,
                             const LogIniFileParms* parms) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "IniExtractSectionRegular()\n");
  return Extract(dest, source, name, false, type, label, fileName, parms);
}

int IniExtractSectionSpecial(IniFile* dest, const IniFile* source, const char* name, char type,
                             const char* label, const char* fileName,
                             const LogIniFileParms* parms) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "IniExtractSectionSpecial()\n");
  return Extract(dest, source, name, true, type, label, fileName, parms);
}

// A configuration handle built in memory from text, as IniInitFile would load the
// same text read from a file: records of at most 2046 characters (a longer line
// gives several), each cut at its first carriage return, else at its line feed, and
// ending at its first NUL; empty records and comment lines ('#' or ';' first) are
// not kept. The records are cut here, independently of the load, and stored with
// the engine's own builder. Lets the fuzz targets drive the memory-mode lookups
// without touching a file.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/zetcmn/text.hpp"
#include "common/zetini.hpp"
#include "common/zetini_internal.hpp"

// The kept lines of text, as a load keeps them.
inline std::vector<std::string_view> KeptRecords(std::string_view text) {
  std::vector<std::string_view> kept;
  constexpr std::size_t kRecord = INI_SLOT_SIZE - 1;
  while (!text.empty()) {
    std::size_t n = text.find('\n');
    n = n == std::string_view::npos ? text.size() : n + 1;
    if (n > kRecord) n = kRecord;
    std::string_view record = text.substr(0, n);
    text.remove_prefix(n);
    record = record.substr(0, record.find('\0'));
    std::size_t cut = record.find('\r');
    if (cut == std::string_view::npos) cut = record.find('\n');
    record = record.substr(0, cut);
    if (record.empty() || record[0] == '#' || record[0] == ';') continue;
    kept.push_back(record);
  }
  return kept;
}

// The lines a handle holds, as the lookups see them.
inline std::vector<std::string> StoredLinesOf(const IniFile& ini) {
  std::vector<std::string> lines;
  if (ini.pIF == nullptr) return lines;
  zetini::IniLines walk;
  zetini::OpenLines(&walk, &ini, nullptr, nullptr, nullptr);
  for (const char* l = zetini::NextLine(&walk); l != nullptr; l = zetini::NextLine(&walk)) {
    lines.emplace_back(l);
  }
  return lines;
}

class MemoryIni {
 public:
  explicit MemoryIni(std::string_view text) {
    ini_.TrackModTime = 'N';
    const std::vector<std::string_view> kept = KeptRecords(text);
    if (kept.empty() || kept.size() > static_cast<std::size_t>(INI_MAX_LINES)) return;
    zetini::StoreBuilder builder(text.size());
    for (std::string_view l : kept) {
      if (!builder.Append(l.data(), l.size())) std::abort();
    }
    if (!builder.Finish(&ini_)) std::abort();
  }
  ~MemoryIni() { zetini::ReleaseStore(&ini_); }
  MemoryIni(const MemoryIni&) = delete;
  MemoryIni& operator=(const MemoryIni&) = delete;

  // The handle; empty (no buffer) when the text keeps no line, as after a failed
  // load.
  IniFile* handle() { return &ini_; }

 private:
  IniFile ini_{};
};

// A handle that holds a buffer but no line: the lookups on it stay in memory and
// find nothing.
inline IniFile* NoLinesHandle() {
  alignas(16) static char block[zetini::kTextStart];
  static IniFile ini = [] {
    const zetini::Store store{static_cast<std::uint32_t>(zetini::kTextStart), 0, nullptr};
    std::memcpy(block, &store, sizeof store);
    return IniFile{block, static_cast<std::int32_t>(sizeof block), 0, 0, 'N'};
  }();
  ini.LineCount = 0;
  return &ini;
}

// True when each line of now is the line of was at its place, or that line with the
// text after its first '=' normalised (what a memory-mode lookup may do to it).
inline bool OnlyNormalised(const std::vector<std::string>& was,
                           const std::vector<std::string>& now) {
  if (was.size() != now.size()) return false;
  for (std::size_t i = 0; i < was.size(); ++i) {
    if (was[i] == now[i]) continue;
    const std::size_t eq = was[i].find('=');
    if (eq == std::string::npos || now[i].compare(0, eq + 1, was[i], 0, eq + 1) != 0) return false;
    std::string value = was[i].substr(eq + 1);
    std::vector<char> buf(value.begin(), value.end());
    buf.push_back('\0');
    Trim(buf.data());
    if (now[i].substr(eq + 1) != buf.data()) return false;
  }
  return true;
}

// A configuration handle built in memory from text, slot for slot as IniInitFile
// would store the same text read from a file: records of at most 2046 characters
// (a longer line gives several), each cut at its first carriage return, else at its
// line feed, and ending at its first NUL; empty records and comment lines ('#' or
// ';' first) are not kept. Lets the fuzz targets drive the memory-mode lookups
// without touching a file.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/zetini.hpp"

class MemoryIni {
 public:
  explicit MemoryIni(std::string_view text) {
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
    ini_.TrackModTime = 'N';
    if (kept.empty() || kept.size() > static_cast<std::size_t>(INI_MAX_LINES)) return;
    ini_.LineCount = static_cast<std::int32_t>(kept.size());
    ini_.BufferLength = static_cast<std::int32_t>(IniBufferLengthFor(ini_.LineCount));
    ini_.pIF = static_cast<char*>(std::calloc(1, static_cast<std::size_t>(ini_.BufferLength)));
    if (ini_.pIF == nullptr) std::abort();
    for (std::size_t i = 0; i < kept.size(); ++i) {
      std::memcpy(ini_.pIF + i * INI_SLOT_SIZE, kept[i].data(), kept[i].size());
    }
  }
  ~MemoryIni() { std::free(ini_.pIF); }
  MemoryIni(const MemoryIni&) = delete;
  MemoryIni& operator=(const MemoryIni&) = delete;

  // The handle; empty (no buffer) when the text keeps no line, as after a failed
  // load.
  IniFile* handle() { return &ini_; }

 private:
  IniFile ini_{};
};

// The loaded copy of a configuration: its block of kept lines with their section
// index, how it is built, and the walk over its lines that every memory-mode
// operation makes.
#include "common/zetini.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/zetcmn/text.hpp"
#include "common/zetini_internal.hpp"
#include "common/zetio.hpp"

namespace zetini {

Store* StoreOf(const IniFile* ini) {
  if (ini == nullptr || ini->pIF == nullptr || ini->BufferLength < 0 ||
      static_cast<std::size_t>(ini->BufferLength) < kTextStart) {
    return nullptr;
  }
  Store* store = reinterpret_cast<Store*>(ini->pIF);
  const std::size_t end = store->textEnd;
  if (end < kTextStart || end > static_cast<std::size_t>(ini->BufferLength)) return nullptr;
  if (end > kTextStart && ini->pIF[end - 1] != '\0') return nullptr;
  if (store->headerCount != 0 && store->headers == nullptr) return nullptr;
  return store;
}

void ReleaseStore(IniFile* ini) {
  if (ini->pIF == nullptr) return;
  if (Store* store = StoreOf(ini)) {
    std::free(store->headers);
    std::free(store->facts);
  }
  std::free(ini->pIF);
  ini->pIF = nullptr;
}

StoreBuilder::StoreBuilder(std::size_t capacityHint) {
  // Room for the text of a file of that size: every line end becomes a terminator,
  // and a line longer than a record one more for each further piece of it.
  const std::size_t pieces = capacityHint / (INI_SLOT_SIZE - 1) + 2;
  capacity_ = capacityHint > kMaxBlockBytes ? kMaxBlockBytes : kTextStart + capacityHint + pieces;
  if (capacity_ > kMaxBlockBytes) capacity_ = kMaxBlockBytes;
}

StoreBuilder::~StoreBuilder() {
  std::free(block_);
  std::free(headers_);
  std::free(facts_);
}

bool StoreBuilder::AddFact(std::uint32_t fact) {
  if (factCount_ == factCapacity_) {
    const std::size_t capacity = factCapacity_ == 0 ? 256 : factCapacity_ * 2;
    auto* grown =
        static_cast<std::uint32_t*>(std::realloc(facts_, capacity * sizeof(std::uint32_t)));
    if (grown == nullptr) {
      failed_ = true;
      return false;
    }
    facts_ = grown;
    factCapacity_ = capacity;
  }
  facts_[factCount_++] = fact;
  return true;
}

bool StoreBuilder::AddHeader(std::size_t offset, std::string_view text) {
  if (headerCount_ == headerCapacity_) {
    const std::size_t capacity = headerCapacity_ == 0 ? 64 : headerCapacity_ * 2;
    auto* grown =
        static_cast<HeaderEntry*>(std::realloc(headers_, capacity * sizeof(HeaderEntry)));
    if (grown == nullptr) {
      failed_ = true;
      return false;
    }
    headers_ = grown;
    headerCapacity_ = capacity;
  }
  headers_[headerCount_++] = {static_cast<std::uint32_t>(offset), HeaderHash(text)};
  return true;
}

bool StoreBuilder::Reserve(std::size_t bytes) {
  if (failed_) return false;
  if (block_ != nullptr && bytes <= capacity_) return true;
  std::size_t capacity = capacity_;
  if (block_ != nullptr) capacity = capacity_ > kMaxBlockBytes / 2 ? kMaxBlockBytes : capacity_ * 2;
  if (capacity < bytes) capacity = bytes;
  if (bytes > kMaxBlockBytes) {
    failed_ = true;
    return false;
  }
  // Untouched capacity costs address space, not memory: only the pages written to
  // become resident.
  char* grown = static_cast<char*>(std::realloc(block_, capacity));
  if (grown == nullptr) {
    failed_ = true;
    return false;
  }
  block_ = grown;
  capacity_ = capacity;
  return true;
}

void StoreBuilder::Restart() {
  used_ = kTextStart;
  lines_ = 0;
  headerCount_ = 0;
  factCount_ = 0;
  failed_ = false;
}

bool StoreBuilder::Finish(IniFile* ini) {
  ini->pIF = nullptr;
  if (failed_ || lines_ == 0 || block_ == nullptr) return false;
  if (char* fitted = static_cast<char*>(std::realloc(block_, used_))) block_ = fitted;
  HeaderEntry* headers = nullptr;
  if (headerCount_ > 0) {
    headers = headers_;
    if (auto* fitted = static_cast<HeaderEntry*>(
            std::realloc(headers_, headerCount_ * sizeof(HeaderEntry)))) {
      headers = fitted;
    }
    headers_ = nullptr;
    headerCapacity_ = 0;
  }
  std::uint32_t* facts = facts_;
  if (auto* fitted =
          static_cast<std::uint32_t*>(std::realloc(facts_, factCount_ * sizeof(std::uint32_t)))) {
    facts = fitted;
  }
  facts_ = nullptr;
  factCapacity_ = 0;
  Store store{static_cast<std::uint32_t>(used_), static_cast<std::uint32_t>(headerCount_),
              headers, facts};
  std::memcpy(block_, &store, sizeof store);
  std::memset(block_ + sizeof store, 0, kTextStart - sizeof store);
  ini->pIF = block_;
  ini->BufferLength = static_cast<std::int32_t>(used_);
  ini->LineCount = static_cast<std::int32_t>(lines_);
  block_ = nullptr;
  return true;
}

bool OpenLines(IniLines* lines, const IniFile* ini, const char* fileName, MyFile* file,
               const LogIniFileParms* parms) {
  lines->parms = parms;
  lines->file = nullptr;
  lines->block = nullptr;
  lines->cursor = 0;
  lines->end = 0;
  if (ini != nullptr && ini->pIF != nullptr) {
    lines->block = ini->pIF;
    // A block that holds no well-formed store shows no lines.
    if (const Store* store = StoreOf(ini)) {
      lines->cursor = kTextStart;
      lines->end = store->textEnd;
    }
    return true;
  }
  if (IniOpenFile(file, fileName) != INI_OK) return false;
  lines->file = file;
  return true;
}

void LinesAfter(IniLines* lines, std::size_t offset) {
  lines->cursor = offset + std::strlen(lines->block + offset) + 1;
}

char* NextLine(IniLines* lines, bool* restarted) {
  if (lines->file == nullptr) {
    if (restarted != nullptr) *restarted = false;
    if (lines->block == nullptr) return nullptr;
    while (lines->cursor < lines->end && lines->block[lines->cursor] == '\0') ++lines->cursor;
    if (lines->cursor >= lines->end) return nullptr;
    char* line = lines->block + lines->cursor;
    lines->cursor += std::strlen(line) + 1;
    return line;
  }
  if (ReadLineNotingRestart(lines->file, restarted, lines->parms) != 1) return nullptr;
  return lines->file->data;
}

std::size_t FindHeader(const IniFile* ini, std::string_view header) {
  const Store* store = StoreOf(ini);
  if (store == nullptr || header.empty()) return 0;
  const std::uint32_t hash = HeaderHash(header);
  for (std::uint32_t i = 0; i < store->headerCount; ++i) {
    const HeaderEntry& e = store->headers[i];
    if (e.hash != hash || e.offset < kTextStart || e.offset >= store->textEnd) continue;
    const char* line = ini->pIF + e.offset;
    if (std::strncmp(line, header.data(), header.size()) == 0 && line[header.size()] == '\0') {
      return e.offset;
    }
  }
  return 0;
}

std::string_view NormaliseValueInPlace(IniFile* ini, char* line) {
  char* eq = std::strchr(line, '=');
  if (eq == nullptr) return {};
  char* raw = eq + 1;
  const std::size_t before = std::strlen(raw);
  Trim(raw);
  const std::size_t after = std::strlen(raw);
  std::memset(raw + after, 0, before - after);
  // A header line can be a key line too ("[a=b" for the key "[a"): its text, and so
  // which section it opens, is what the index must compare.
  Store* store = StoreOf(ini);
  if (line[0] == '[' && store != nullptr) {
    const std::uint32_t at = static_cast<std::uint32_t>(line - ini->pIF);
    HeaderEntry* first = store->headers;
    HeaderEntry* last = store->headers + store->headerCount;
    while (first < last) {  // entries are in file order: ascending offsets
      HeaderEntry* mid = first + (last - first) / 2;
      if (mid->offset < at) {
        first = mid + 1;
      } else {
        last = mid;
      }
    }
    if (first != store->headers + store->headerCount && first->offset == at) {
      first->hash = HeaderHash({line, std::strlen(line)});
    }
  }
  return {raw, after};
}

}  // namespace zetini

bool IniNextLine(const IniFile* ini, IniCursor* cursor, IniLine* line) {
  const zetini::Store* store = zetini::StoreOf(ini);
  if (store == nullptr) return false;
  std::size_t at = cursor->offset < zetini::kTextStart ? zetini::kTextStart : cursor->offset;
  while (at < store->textEnd && ini->pIF[at] == '\0') ++at;
  if (at >= store->textEnd) return false;
  line->text = ini->pIF + at;
  const std::uint32_t fact =
      store->facts != nullptr && cursor->index < static_cast<std::uint32_t>(ini->LineCount)
          ? store->facts[cursor->index]
          : 0;
  line->number = static_cast<std::int32_t>(fact & zetini::kFactNumber);
  line->cut = (fact & zetini::kFactCut) != 0;
  line->rest = (fact & zetini::kFactRest) != 0;
  cursor->offset = at + std::strlen(line->text) + 1;
  ++cursor->index;
  return true;
}

bool IniFindKeyLine(const IniFile* ini, const char* key, IniLine* line) {
  IniCursor cursor{};
  while (IniNextLine(ini, &cursor, line)) {
    if (IniIsKeyLine(line->text, key)) return true;
  }
  return false;
}

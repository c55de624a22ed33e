// A destination of section extractions for the fuzz targets, and what it must hold
// between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/zetini.hpp"
#include "common/zetini_internal.hpp"
#include "common/zetinisq.hpp"
#include "fuzz/memory_ini.hpp"
#include "fuzz/section_queries.hpp"

// A destination of extractions: a handle built from text, as a load would make it.
// After an extraction it is built again before the next one. A refused extraction
// must leave every byte of its block, its count and its length as they were;
// comparing the whole block after every refusal would cost more than the
// extractions, so the comparison is made once for every run of refusals, before
// the handle is next written to (an extraction expected to extract) and at the end.
// A change is still found on the input that makes it; the report names the last
// refusal of the run.
class Destination {
 public:
  explicit Destination(std::string text) : text_(std::move(text)) { Build(); }
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;

  // The text bytes the block holds (0 without a buffer).
  std::size_t capacity() const {
    const IniFile* h = ini_->handle();
    return h->pIF == nullptr ? 0 : static_cast<std::size_t>(h->BufferLength) - zetini::kTextStart;
  }

  // The handle, holding its initial contents, for an extraction that should extract
  // or not.
  IniFile* Ready(bool shouldExtract) {
    if (shouldExtract) CheckRefusals();
    if (extracted_) {
      Build();
      extracted_ = false;
    }
    return ini_->handle();
  }
  // Notes an extraction's result.
  void Done(int result, const std::string& name, char type) {
    if (result == INI_SECTION_FOUND) {
      extracted_ = true;
      return;
    }
    refused_ = true;
    lastName_ = name;
    lastType_ = type;
  }
  // The refusals since the handle was last built or compared left it unchanged.
  void CheckRefusals() {
    if (!refused_) return;
    Check(Unchanged(), "refused extraction changed the destination", lastName_, lastType_);
    refused_ = false;
  }
  void Finish() { CheckRefusals(); }

 private:
  void Build() {
    ini_.reset();
    ini_ = std::make_unique<MemoryIni>(text_);
    const IniFile* h = ini_->handle();
    length_ = h->BufferLength;
    lineCount_ = h->LineCount;
    bytes_.assign(h->pIF, h->pIF == nullptr ? h->pIF : h->pIF + h->BufferLength);
  }
  bool Unchanged() const {
    const IniFile* h = ini_->handle();
    return h->BufferLength == length_ && h->LineCount == lineCount_ &&
           std::vector<char>(h->pIF, h->pIF == nullptr ? h->pIF : h->pIF + h->BufferLength) ==
               bytes_;
  }

  std::string text_;
  std::unique_ptr<MemoryIni> ini_;
  std::int32_t length_ = 0;
  std::int32_t lineCount_ = 0;
  std::vector<char> bytes_;
  bool extracted_ = false;
  bool refused_ = false;
  std::string lastName_;
  char lastType_ = ' ';
};

// A destination of section extractions for the fuzz targets, and what it must hold
// between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/zetini.hpp"
#include "common/zetinisq.hpp"
#include "fuzz/section_queries.hpp"

// A destination of extractions and what it must hold between them: initial, its
// bytes (which must outlive it, and never be null) and its line count. After an extraction only the slots the body was written
// to are put back. A refused extraction must leave every byte as it was; comparing
// the whole buffer after every refusal would cost more than the extractions, so the
// comparison is made once for every run of refusals, before the buffer is next
// written to (an extraction expected to extract) and at the end. A change is still
// found on the input that makes it; the report names the last refusal of the run.
class Destination {
 public:
  Destination(const char* initial, std::size_t length, std::int32_t lineCount)
      : initial_(initial), length_(length), lineCount_(lineCount) {
    ini_.TrackModTime = 'N';
    // One byte more than the handle is told of, so that an empty one still has a
    // buffer of its own.
    ini_.pIF = static_cast<char*>(std::malloc(length + 1));
    if (ini_.pIF == nullptr) std::abort();
    std::memcpy(ini_.pIF, initial, length);
    ini_.pIF[length] = '\x5a';
    ini_.BufferLength = static_cast<std::int32_t>(length);
    ini_.LineCount = lineCount;
  }
  ~Destination() { std::free(ini_.pIF); }
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;

  std::size_t slots() const { return length_ / INI_SLOT_SIZE; }

  // The handle, holding its initial contents, for an extraction that should extract
  // or not.
  IniFile* Ready(bool shouldExtract) {
    // Refusals come only after the buffer was put back, so it must still be whole.
    if (shouldExtract) CheckRefusals();
    if (extracted_) {
      std::memcpy(ini_.pIF, initial_, written_ * INI_SLOT_SIZE);
      ini_.LineCount = lineCount_;
      extracted_ = false;
    }
    return &ini_;
  }
  // Notes an extraction's result; for an extraction, the number of slots written.
  void Done(int result, std::size_t bodyLines, const std::string& name, char type) {
    if (result == INI_SECTION_FOUND) {
      extracted_ = true;
      written_ = bodyLines;
      return;
    }
    refused_ = true;
    lastName_ = name;
    lastType_ = type;
  }
  // The refusals since the buffer was last put back or compared left it unchanged.
  void CheckRefusals() {
    if (!refused_) return;
    Check(ini_.LineCount == lineCount_ && std::memcmp(ini_.pIF, initial_, length_) == 0 &&
              ini_.pIF[length_] == '\x5a',
          "refused extraction changed the destination", lastName_, lastType_);
    refused_ = false;
  }
  // Puts the buffer back and checks every byte of it, with the byte past it: an
  // extraction wrote nothing but its body's slots and a refusal nothing at all.
  void Finish() {
    Ready(false);
    Check(ini_.LineCount == lineCount_ && std::memcmp(ini_.pIF, initial_, length_) == 0 &&
              ini_.pIF[length_] == '\x5a',
          "destination changed outside the extracted bodies", lastName_, lastType_);
    refused_ = false;
  }

 private:
  const char* initial_;
  std::size_t length_;
  std::int32_t lineCount_;
  IniFile ini_{};
  bool extracted_ = false;
  std::size_t written_ = 0;
  bool refused_ = false;
  std::string lastName_;
  char lastType_ = ' ';
};


// A destination buffer of an exact size with guard bytes on both sides, for tests
// of the bounded zetcmn operations: any write outside the size shows up as a
// changed guard (and, beyond the guards, as a heap overflow under ASan).
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace zetcmn_test {

class Guarded {
 public:
  static constexpr std::size_t kGuard = 16;
  static constexpr char kGuardByte = '\xA5';

  // size bytes, each set to fill.
  explicit Guarded(std::size_t size, char fill = 'X')
      : size_(size), bytes_(size + 2 * kGuard, kGuardByte) {
    std::memset(data(), fill, size);
  }
  // size bytes holding text (terminated) and fill after it.
  Guarded(std::size_t size, const std::string& text, char fill = 'X') : Guarded(size, fill) {
    std::memcpy(data(), text.c_str(), text.size() + 1);
  }

  char* data() { return bytes_.data() + kGuard; }
  unsigned char* bytes() { return reinterpret_cast<unsigned char*>(data()); }
  std::size_t size() const { return size_; }
  int isize() const { return static_cast<int>(size_); }

  // The guard bytes before and after the destination are as they were.
  bool GuardsIntact() const {
    for (std::size_t i = 0; i < kGuard; ++i) {
      if (bytes_[i] != kGuardByte || bytes_[kGuard + size_ + i] != kGuardByte) return false;
    }
    return true;
  }
  // A terminator lies within the size.
  bool Terminated() const {
    return size_ > 0 && std::memchr(bytes_.data() + kGuard, '\0', size_) != nullptr;
  }
  // The text at the start, read no further than the size.
  std::string Text() const {
    const char* p = bytes_.data() + kGuard;
    return std::string(p, ::strnlen(p, size_));
  }
  // The destination's bytes, whole.
  std::string Raw() const { return std::string(bytes_.data() + kGuard, size_); }

 private:
  std::size_t size_;
  std::vector<char> bytes_;
};

}  // namespace zetcmn_test

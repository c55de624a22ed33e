#include "common/zetcmn/version.hpp"

#include <cstddef>
#include <cstring>

#include "common/deliverable.hpp"

extern "C" char* ZetGetVersion(char** buffer, int length) {
  if (buffer == nullptr || *buffer == nullptr) return nullptr;
  char* out = *buffer;
  if (length <= 0) return out;
  const char* version = kDeliverable.Version;
  const std::size_t limit = static_cast<std::size_t>(length);
  const std::size_t n = ::strnlen(version, limit);
  std::memcpy(out, version, n);
  std::memset(out + n, '\0', limit - n);
  return out;
}

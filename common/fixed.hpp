// Bounded copies between fixed-width fields, sized by the compiler from the arrays.
// Text fields of our records hold NUL-terminated text (the width includes the
// terminator); MQ fields are blank-padded and not terminated. A value that does not
// fit is cut, never overruns.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// Copies at most N-1 characters of src into dst and terminates; a null src gives "".
// Returns the length of the text now in dst.
template <std::size_t N>
inline std::size_t CopyText(char (&dst)[N], const char* src) {
  static_assert(N > 0);
  std::size_t n = 0;
  if (src != nullptr) {
    while (n < N - 1 && src[n] != '\0') ++n;
    std::memmove(dst, src, n);
  }
  dst[n] = '\0';
  return n;
}

template <std::size_t N>
inline std::size_t CopyText(char (&dst)[N], std::string_view src) {
  static_assert(N > 0);
  std::size_t n = src.size() < N - 1 ? src.size() : N - 1;
  std::memmove(dst, src.data(), n);
  dst[n] = '\0';
  return n;
}


// Writes value into a blank-padded MQ field of M characters: the value's characters
// first (cut to M), then blanks; no terminator.
inline void SetFieldBytes(char* field, std::size_t width, std::string_view value) {
  std::size_t n = value.size() < width ? value.size() : width;
  std::memcpy(field, value.data(), n);
  std::memset(field + n, ' ', width - n);
}

template <std::size_t M>
inline void SetField(char (&field)[M], std::string_view value) {
  SetFieldBytes(field, M, value);
}

// The field's text without its trailing blanks (and without anything after an
// embedded NUL).
template <std::size_t M>
inline std::string_view FieldText(const char (&field)[M]) {
  const void* nul = std::memchr(field, '\0', M);
  std::size_t n = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : M;
  // Padding is mostly long runs of blanks: skip them eight at a time.
  static constexpr char kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  while (n >= 8 && std::memcmp(field + n - 8, kBlanks, 8) == 0) n -= 8;
  while (n > 0 && field[n - 1] == ' ') --n;
  return std::string_view(field, n);
}

// Copies a blank-padded MQ field of M characters into a text of N >= M+1
// characters, without its trailing blanks, terminated.
template <std::size_t N, std::size_t M>
inline void CopyFieldText(char (&dst)[N], const char (&field)[M]) {
  static_assert(N >= M + 1, "the text must hold the whole field");
  CopyText(dst, FieldText(field));
}

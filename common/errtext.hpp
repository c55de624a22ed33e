// The text of an error number in a caller's buffer, for log lines. Thread-safe.
#pragma once

#include <cstddef>
#include <cstring>

namespace zet_detail {

// strerror_r comes in two flavours (GNU returns the text, XSI fills the buffer);
// one of these overloads takes whichever the C library declares.
[[maybe_unused]] inline const char* PickErrorText(int rc, const char* buf) {
  return rc == 0 ? buf : "Unknown error";
}
[[maybe_unused]] inline const char* PickErrorText(const char* text, const char*) { return text; }

}  // namespace zet_detail

// The system's text for err; the result lives in buf or in the C library.
template <std::size_t N>
inline const char* ErrorText(int err, char (&buf)[N]) {
  buf[0] = '\0';
  return zet_detail::PickErrorText(strerror_r(err, buf, N), buf);
}

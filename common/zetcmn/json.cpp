/*
 * Turns the start of a string into one piece of JSON text per call. JsonEscapePiece handles the
 * short escapes and ASCII controls first, then has Utf8SequenceLength check the bytes before
 * CodePoint decodes them. The caller advances by the returned byte count and calls again while
 * text remains.
 */
#include "common/zetcmn/json.hpp"

#include <cstdint>
#include <cstring>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Writes four hex digits, so cp must not exceed 0xFFFF; the largest value passed here is 0x2029.
std::size_t Unicode(std::uint32_t cp, char (&out)[JSON_PIECE_MAX]) {
  out[0] = '\\';
  out[1] = 'u';
  out[2] = kHexDigits[(cp >> 12) & 0xF];
  out[3] = kHexDigits[(cp >> 8) & 0xF];
  out[4] = kHexDigits[(cp >> 4) & 0xF];
  out[5] = kHexDigits[cp & 0xF];
  return 6;
}

// The code point of a valid sequence of len bytes.
std::uint32_t CodePoint(const unsigned char* p, std::size_t len) {
  if (len == 1) return p[0];
  // The mask drops the length marker bits: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. C2 85 gives
  // (0x02 << 6) | 0x05 = 0x85.
  std::uint32_t cp = p[0] & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (p[i] & 0x3F);
  return cp;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char c = p[0];
  std::size_t len;
  if (c < 0x80) return 1;
  // C0 and C1 could only start overlong forms, so two-byte sequences need no minimum check below.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
  } else {
    return 0;
  }
  // Must precede the loop, which reads up to p[len - 1].
  if (text.size() < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
  }
  const std::uint32_t cp = CodePoint(p, len);
  // Overlong forms, surrogates and values beyond the last code point.
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return len;
}

std::size_t JsonEscapePiece(std::string_view text, char (&out)[JSON_PIECE_MAX],
                            std::size_t* outLen) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char c = p[0];
  auto two = [&](char second) {
    out[0] = '\\';
    out[1] = second;
    *outLen = 2;
    return std::size_t{1};
  };
  switch (c) {
    case '"': return two('"');
    case '\\': return two('\\');
    case '\n': return two('n');
    case '\r': return two('r');
    case '\t': return two('t');
    default: break;
  }
  if (c < 0x20 || c == 0x7F) {
    *outLen = Unicode(c, out);
    return 1;
  }
  const std::size_t len = Utf8SequenceLength(text);
  if (len == 0) {  // a byte of no valid sequence: its value as a code point
    *outLen = Unicode(c, out);
    return 1;
  }
  const std::uint32_t cp = CodePoint(p, len);
  if ((cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029) {
    *outLen = Unicode(cp, out);
    return len;
  }
  std::memcpy(out, p, len);
  *outLen = len;
  return len;
}

// Text and hex helpers: blank removal and whitespace normalisation in place, a plain
// copy, binary searches over sorted tables, hex renderings, and the escaped form in
// which log lines show text from outside. Stateless, reentrant, C-locale; none logs
// or allocates. Buffers are the caller's, NUL-terminated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A row of an integer-keyed name table; tables are sorted by ascending value.
struct IntStringPair {
  std::int32_t value;
  const char* name;
};

// Removes leading spaces (0x20 only); the rest moves to the front and the vacated
// tail up to the old terminator is zeroed.
void RemovePrefixBlanks(char* s);
// Overwrites trailing spaces (0x20 only) with NUL.
void RemoveTrailingBlanks(char* s);
// Removes leading and trailing C-locale whitespace and turns every inner run into
// one space. Returns s (null for null).
char* Trim(char* s);
// Copies src (null: empty) into dst; returns a pointer to the terminator written.
// REQUIRES: dst holds strlen(src)+1 bytes.
char* StringCopy(char* dst, const char* src);

// Binary search of key in a table sorted by strcmp; index or -1.
int BinarySearchStr(const char* key, const char* const* table, int count);
// Binary search of key in a table sorted by signed value; index or -1.
int ISA_BinarySearch(int key, const IntStringPair* table, int count);

// Two upper-case hex digits per byte into out[0 .. 2*len); no terminator.
void PrintHex(char* out, const unsigned char* data, int len);
// One hex dump line of len bytes (1..width) at offset, width a multiple of 4 and at
// least 16: exactly 9 + (width/4)*9 + width characters and a terminator, so out must
// hold 10 + (width/4)*9 + width bytes. The offset column shows "%06x: " cut to its
// 8 characters. Rejected calls (null buffers, len outside 1..width, negative
// offset, bad width) leave out empty (when not null) and print a message on
// standard output.
void FormatHex(char* out, const unsigned char* data, int len, int offset, int width);
// Size of a FormatHex line buffer for width w.
constexpr int FormatHexLineSize(int w) { return 10 + (w / 4) * 9 + w; }
// Hex text of at most 8 characters to int, non-hex characters skipped; longer: 0.
int ConvertHexToInt(const char* s);

// ---- ASCII case -------------------------------------------------------------------------
// C-locale case changes of ASCII letters; every other byte stays as it is.
constexpr char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
// True when text is word (given in upper case), text's ASCII letters in any case.
constexpr bool EqualsNoCase(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (AsciiUpper(text[i]) != word[i]) return false;
  }
  return true;
}

// ---- Text from outside in log lines --------------------------------------------------
// A byte that must not reach a log line as it is: below 0x20, or 0x7F.
constexpr bool IsControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }
// A byte that a log line shows as "\xNN": a control byte, the value quote, or a
// byte from 0x80 up.
constexpr bool IsEscapedByte(unsigned char c) {
  return IsControlByte(c) || c == '\'' || c >= 0x80;
}
// True when text holds a control byte.
bool HasControlByte(std::string_view text);

// Room for the escaped form of chars characters that is never cut: each byte takes
// at most four ("\xNN"), plus the terminator.
constexpr std::size_t EscapedSize(std::size_t chars) { return 4 * chars + 1; }

// Writes src into dst[0 .. capacity) as a log line shows text from outside: a
// control byte, the quote that delimits a value ('), and every byte from 0x80 up as
// "\xNN" (two upper-case hex digits), a backslash as "\\", every other byte as it
// is; terminated. So the escaped text is printable ASCII without a quote, and a
// line split at its quotes gives back each value whole. Returns true when the whole
// text was written; when it does not fit, it is cut before an escape that would not
// fit, "..." is written in place of the rest (when capacity holds four bytes or
// more), and the result is false. Writes nothing beyond capacity; a capacity of 0
// writes nothing and returns false.
bool EscapeTextBytes(char* dst, std::size_t capacity, std::string_view src);

template <std::size_t N>
inline bool EscapeText(char (&dst)[N], std::string_view src) {
  static_assert(N > 0);
  return EscapeTextBytes(dst, N, src);
}

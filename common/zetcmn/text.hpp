// Text and hex helpers: blank removal and whitespace normalisation in place, a plain
// copy, binary searches over sorted tables, hex renderings. Stateless, reentrant,
// C-locale; none logs or allocates. Buffers are the caller's, NUL-terminated.
#pragma once

#include <cstdint>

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

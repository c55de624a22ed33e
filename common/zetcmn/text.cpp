#include "common/zetcmn/text.hpp"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Whitespace of the C locale; bytes 0x80-0xFF never are.
constexpr bool IsCSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool IsCPrint(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

// Digit value of a hex character, or -1.
constexpr int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Clears the vacated tail as well as shifting: "  ab" becomes "ab" followed by NULs up to the old
// terminator.
void RemovePrefixBlanks(char* s) {
  std::size_t blanks = 0;
  while (s[blanks] == ' ') ++blanks;
  if (blanks == 0) return;
  std::size_t len = blanks + std::strlen(s + blanks);
  std::memmove(s, s + blanks, len - blanks);
  std::memset(s + len - blanks, '\0', blanks);
}

// Strips spaces only; a trailing tab or line feed stays and protects the blanks before it.
void RemoveTrailingBlanks(char* s) {
  std::size_t len = std::strlen(s);
  while (len > 0 && s[len - 1] == ' ') s[--len] = '\0';
}

// Also shrinks each inner whitespace run to one space: " a \t b " becomes "a b". The write
// position never passes the read position, so working in place is sound.
char* Trim(char* s) {
  if (s == nullptr) return nullptr;
  const char* r = s;
  char* w = s;
  while (IsCSpace(static_cast<unsigned char>(*r))) ++r;
  bool pendingSpace = false;
  for (; *r != '\0'; ++r) {
    if (IsCSpace(static_cast<unsigned char>(*r))) {
      pendingSpace = true;
      continue;
    }
    // Written only once another character follows, which is how trailing whitespace disappears.
    if (pendingSpace) *w++ = ' ';
    pendingSpace = false;
    *w++ = *r;
  }
  *w = '\0';
  return s;
}

// Returns the address of the terminator, so a further copy can continue there. A null src gives an
// empty string.
char* StringCopy(char* dst, const char* src) {
  std::size_t n = src == nullptr ? 0 : std::strlen(src);
  std::memmove(dst, src == nullptr ? "" : src, n);
  dst[n] = '\0';
  return dst + n;
}

// REQUIRES: table ascending in strcmp order. With duplicate keys, the index may be that of any of
// them.
int BinarySearchStr(const char* key, const char* const* table, int count) {
  if (count <= 0) return -1;
  int low = 0;
  int high = count - 1;
  while (low <= high) {
    int mid = low + (high - low) / 2;  // (low + high) / 2 without overflow
    int cmp = std::strcmp(table[mid], key);
    if (cmp < 0) {
      low = mid + 1;
    } else if (cmp > 0) {
      high = mid - 1;
    } else {
      return mid;
    }
  }
  return -1;
}

// REQUIRES: table ascending by value. Comparing instead of subtracting avoids overflow for distant
// keys.
int ISA_BinarySearch(int key, const IntStringPair* table, int count) {
  if (count <= 0) return -1;
  int low = 0;
  int high = count - 1;
  while (low <= high) {
    int mid = low + (high - low) / 2;
    if (table[mid].value < key) {
      low = mid + 1;
    } else if (table[mid].value > key) {
      high = mid - 1;
    } else {
      return mid;
    }
  }
  return -1;
}

// Writes exactly 2 * len characters and no terminator.
void PrintHex(char* out, const unsigned char* data, int len) {
  for (int i = 0; i < len; ++i) {
    out[2 * i] = kHexDigits[data[i] >> 4];
    out[2 * i + 1] = kHexDigits[data[i] & 0x0F];
  }
}

// Width 16 gives h = 36 and a 61-character line, so out needs 62 bytes: offset in columns 0-7, hex
// from 8, characters from 45.
void FormatHex(char* out, const unsigned char* data, int len, int offset, int width) {
  // Computed wide so that an absurd width is rejected instead of overflowing.
  const long long hexArea = static_cast<long long>(width / 4) * 9;
  const bool accepted = out != nullptr && data != nullptr && len >= 1 && len <= width &&
                        offset >= 0 && width % 4 == 0 && hexArea >= 36 &&
                        10 + hexArea + width <= INT_MAX;
  if (!accepted) {
    if (out != nullptr) out[0] = '\0';
    std::fputs("FormatHex(): Cannot handle width size.\n", stdout);
    return;
  }
  const int h = static_cast<int>(hexArea);
  const int lineLength = 9 + h + width;
  std::memset(out, ' ', static_cast<std::size_t>(lineLength));

  // Columns 0-7. An offset above 0xFFFFFF has more than six digits; the column is
  // cut to its eight characters so that the layout of the line never moves.
  char column[24];
  std::snprintf(column, sizeof column, "%06x: ", static_cast<unsigned>(offset));
  std::memcpy(out, column, 8);

  char* const hex = out + 8;
  char* const chars = out + 9 + h;
  for (int i = 0; i < len; ++i) {
    // One extra blank after every four bytes: byte 5 lands at hex + 11.
    char* digits = hex + 2 * i + i / 4;
    digits[0] = kHexDigits[data[i] >> 4];
    digits[1] = kHexDigits[data[i] & 0x0F];
    chars[i] = IsCPrint(data[i]) ? static_cast<char>(data[i]) : '.';
  }
  out[lineLength] = '\0';
}

int ConvertHexToInt(const char* s) {
  std::size_t len = 0;
  while (len <= 8 && s[len] != '\0') ++len;
  if (len > 8) return 0;
  std::uint32_t value = 0;
  std::uint32_t place = 1;
  for (std::size_t i = len; i > 0; --i) {
    int digit = HexValue(static_cast<unsigned char>(s[i - 1]));
    // A non-hex character takes up no place, so "1G2" reads as 0x12, which is 18.
    if (digit < 0) continue;
    value += static_cast<std::uint32_t>(digit) * place;
    place *= 16;  // wraps to 0 only after the eighth digit, which is the last
  }
  // Eight digits can set the sign bit: "FFFFFFFF" gives -1.
  return static_cast<std::int32_t>(value);
}

bool HasControlByte(std::string_view text) {
  for (char c : text) {
    if (IsControlByte(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

bool EscapeTextBytes(char* dst, std::size_t capacity, std::string_view src) {
  if (capacity == 0) return false;
  // The common case, a text without a byte to escape that fits: one copy.
  std::size_t plain = 0;
  while (plain < src.size() && !IsEscapedByte(static_cast<unsigned char>(src[plain])) &&
         src[plain] != '\\') {
    ++plain;
  }
  if (plain == src.size() && plain < capacity) {
    std::memcpy(dst, src.data(), plain);
    dst[plain] = '\0';
    return true;
  }
  constexpr char kCut[] = "...";
  constexpr std::size_t kCutLength = sizeof kCut - 1;
  const std::size_t limit = capacity - 1;  // characters, the terminator aside
  std::size_t n = 0;
  // Where the cut marker goes if the text does not fit: the last position after a
  // whole escape that still leaves room for the marker.
  std::size_t cutAt = 0;
  for (char ch : src) {
    const unsigned char c = static_cast<unsigned char>(ch);
    char piece[4];
    std::size_t len = 1;
    if (IsEscapedByte(c)) {
      piece[0] = '\\';
      piece[1] = 'x';
      piece[2] = kHexDigits[c >> 4];
      piece[3] = kHexDigits[c & 0x0F];
      len = 4;
    } else if (c == '\\') {
      piece[0] = '\\';
      piece[1] = '\\';
      len = 2;
    } else {
      piece[0] = ch;
    }
    if (n + len > limit) {
      if (limit >= kCutLength) {
        std::memcpy(dst + cutAt, kCut, kCutLength);
        n = cutAt + kCutLength;
      }
      dst[n] = '\0';
      return false;
    }
    std::memcpy(dst + n, piece, len);
    n += len;
    if (n + kCutLength <= limit) cutAt = n;
  }
  dst[n] = '\0';
  return true;
}

#include "common/zetcmn/encoding.hpp"

#include <sys/time.h>

#include <atomic>
#include <bit>
#include <cstring>


namespace {

// ---- ASCII / EBCDIC ----------------------------------------------------------------

// ASCII 0x00-0x7F as IBM code page 037 encodes them, one row of 16 per line.
constexpr std::array<unsigned char, 128> kCp037 = {
    0x00, 0x01, 0x02, 0x03, 0x37, 0x2D, 0x2E, 0x2F,  // NUL SOH STX ETX EOT ENQ ACK BEL
    0x16, 0x05, 0x25, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,  // BS HT LF VT FF CR SO SI
    0x10, 0x11, 0x12, 0x13, 0x3C, 0x3D, 0x32, 0x26,  // DLE DC1 DC2 DC3 DC4 NAK SYN ETB
    0x18, 0x19, 0x3F, 0x27, 0x1C, 0x1D, 0x1E, 0x1F,  // CAN EM SUB ESC FS GS RS US
    0x40, 0x5A, 0x7F, 0x7B, 0x5B, 0x6C, 0x50, 0x7D,  // space ! " # $ % & '
    0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60, 0x4B, 0x61,  // ( ) * + , - . /
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7,  // 0 - 7
    0xF8, 0xF9, 0x7A, 0x5E, 0x4C, 0x7E, 0x6E, 0x6F,  // 8 9 : ; < = > ?
    0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7,  // @ A - G
    0xC8, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,  // H - O
    0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6,  // P - W
    0xE7, 0xE8, 0xE9, 0xBA, 0xE0, 0xBB, 0xB0, 0x6D,  // X Y Z [ \ ] ^ _
    0x79, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,  // ` a - g
    0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,  // h - o
    0x97, 0x98, 0x99, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6,  // p - w
    0xA7, 0xA8, 0xA9, 0xC0, 0x4F, 0xD0, 0xA1, 0x07,  // x y z { | } ~ DEL
};

// Code page 037 with the library's exceptions; bytes above 0x7F have no mapping.
constexpr std::array<unsigned char, 256> MakeAtoe() {
  std::array<unsigned char, 256> table{};
  for (std::size_t a = 0; a < kCp037.size(); ++a) table[a] = kCp037[a];
  table[0x5B] = 0xAD;  // '[' and ']' where code page 1047 has them
  table[0x5D] = 0xBD;
  table[0x5E] = 0x00;  // '^' has no mapping
  table[0x1C] = 0x22;
  table[0x1D] = 0x00;
  table[0x1E] = 0x00;
  table[0x1F] = 0x00;
  return table;
}

// The inverse of atoe over its non-zero entries, without EBCDIC 0x3C and 0x22.
constexpr std::array<unsigned char, 256> MakeEtoa(const std::array<unsigned char, 256>& a2e) {
  std::array<unsigned char, 256> table{};
  for (std::size_t a = 0x01; a <= 0x7F; ++a) {
    if (a2e[a] != 0) table[a2e[a]] = static_cast<unsigned char>(a);
  }
  table[0x3C] = 0x00;
  table[0x22] = 0x00;
  return table;
}

// atoe must be one-to-one over its non-zero entries for etoa to be its inverse.
constexpr bool NonZeroEntriesDistinct(const std::array<unsigned char, 256>& a2e) {
  std::array<bool, 256> seen{};
  for (unsigned char e : a2e) {
    if (e == 0) continue;
    if (seen[e]) return false;
    seen[e] = true;
  }
  return true;
}

// ---- Base64 ------------------------------------------------------------------------

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
static_assert(sizeof kBase64Alphabet == 65);

// ---- Byte order --------------------------------------------------------------------

template <typename T>
T ReverseBytes(T value) {
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  for (std::size_t i = 0; i < sizeof(T) / 2; ++i) {
    unsigned char t = bytes[i];
    bytes[i] = bytes[sizeof(T) - 1 - i];
    bytes[sizeof(T) - 1 - i] = t;
  }
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

// ---- Generator state ---------------------------------------------------------------

// The process-wide Park-Miller state; changed only by LongRand and SeedLongRand.
// Deliberately not locked: a relaxed atomic makes concurrent calls defined
// behaviour while keeping the plain load-advance-store of the sequence (two threads
// may still draw the same value). Lock-free for long, so it needs no library.
std::atomic<long> randomnum{1};
static_assert(std::atomic<long>::is_always_lock_free);

}  // namespace

constexpr std::array<unsigned char, 256> atoe = MakeAtoe();
constexpr std::array<unsigned char, 256> etoa = MakeEtoa(atoe);

static_assert(NonZeroEntriesDistinct(atoe));
static_assert(atoe['A'] == 0xC1 && atoe['a'] == 0x81 && atoe['0'] == 0xF0 && atoe[' '] == 0x40);
static_assert(atoe['['] == 0xAD && atoe[']'] == 0xBD && atoe['\n'] == 0x25);
static_assert(atoe['^'] == 0x00 && atoe[0x1C] == 0x22 && atoe[0x1D] == 0x00 &&
              atoe[0x1E] == 0x00 && atoe[0x1F] == 0x00);
static_assert(atoe[0x80] == 0x00 && atoe[0xFF] == 0x00);
static_assert(etoa[0xC1] == 'A' && etoa[0xAD] == '[' && etoa[0xBD] == ']' && etoa[0x25] == '\n');
static_assert(etoa[0x00] == 0x00 && etoa[0x22] == 0x00 && etoa[0x3C] == 0x00 && etoa[0xBA] == 0x00);

int Base64Encode(char* out, const unsigned char* in, int length) {
  for (int i = 0; i < length; i += 3) {
    std::uint32_t group = static_cast<std::uint32_t>(in[i]) << 16;
    if (i + 1 < length) group |= static_cast<std::uint32_t>(in[i + 1]) << 8;
    if (i + 2 < length) group |= in[i + 2];
    for (int k = 0; k < 4; ++k) *out++ = kBase64Alphabet[(group >> (18 - 6 * k)) & 0x3F];
  }
  return 0;
}

int Base64Decode(unsigned char* out, const char* in, int length) {
  for (int i = 0; i < length; i += 4) {
    std::uint32_t group = 0;
    for (int k = 0; k < 4; ++k) {
      const int value = i + k < length ? MyXfer(in[i + k]) : 0;
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    *out++ = static_cast<unsigned char>(group >> 16);
    *out++ = static_cast<unsigned char>(group >> 8);
    *out++ = static_cast<unsigned char>(group);
  }
  return 0;
}

int MyXfer(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return u - 'A';
  if (u >= 'a' && u <= 'z') return u - 'a' + 26;
  if (u >= '0' && u <= '9') return u - '0' + 52;
  if (u == '+') return 62;
  if (u == '/') return 63;
  return 0;  // '=' and everything else
}

int AsciiToEbcdic(unsigned char c) { return atoe[c]; }
int EbcdicToAscii(unsigned char c) { return etoa[c]; }

int IsBigEndian(std::int32_t value) {
  unsigned char bytes[4];
  std::memcpy(bytes, &value, 4);
  return bytes[0] == 0 ? 1 : 0;
}

int SameEndianness(std::int32_t value) {
  const std::int32_t one = 1;
  unsigned char theirs[4];
  unsigned char ours[4];
  std::memcpy(theirs, &value, 4);
  std::memcpy(ours, &one, 4);
  const bool bothBig = theirs[0] == 0 && theirs[3] != 0 && ours[0] == 0 && ours[3] != 0;
  const bool bothLittle = theirs[0] != 0 && theirs[3] == 0 && ours[0] != 0 && ours[3] == 0;
  return bothBig || bothLittle ? 1 : 0;
}

std::int32_t NetworkFormattedMQLong(std::int32_t value) {
  if constexpr (std::endian::native == std::endian::little) return ReverseBytes(value);
  return value;
}

std::int32_t MyConvertMQLong(std::int32_t value) { return ReverseBytes(value); }
std::int64_t MyConvertMQInt64(std::int64_t value) { return ReverseBytes(value); }
std::uint16_t ConvertShort(std::int16_t value) {
  return ReverseBytes(static_cast<std::uint16_t>(value));
}

std::int32_t ConvertShortToMQLong(std::int16_t value) {
  unsigned char in[2];
  std::memcpy(in, &value, 2);
  const unsigned char bytes[4] = {in[1], in[0], 0, 0};
  std::int32_t result;
  std::memcpy(&result, bytes, 4);
  return result;
}

long NextLongRand(long seed) {
  // Signed arithmetic as the method states it; the products and sums go through
  // unsigned so that a seed outside 0..2^31-1 wraps instead of overflowing.
  using U = std::uint64_t;
  const std::int64_t s = seed;
  std::int64_t lo = static_cast<std::int64_t>(16807u * static_cast<U>(s & 0xFFFF));
  const std::int64_t hi = static_cast<std::int64_t>(16807u * static_cast<U>(s >> 16));
  lo = static_cast<std::int64_t>(static_cast<U>(lo) + (static_cast<U>(hi & 0x7FFF) << 16));
  if (lo > 0x7FFFFFFF) lo = (lo & 0x7FFFFFFF) + 1;
  lo = static_cast<std::int64_t>(static_cast<U>(lo) + static_cast<U>(hi >> 15));
  if (lo > 0x7FFFFFFF) lo = (lo & 0x7FFFFFFF) + 1;
  return static_cast<long>(lo);
}

long LongRand() {
  const long next = NextLongRand(randomnum.load(std::memory_order_relaxed));
  randomnum.store(next, std::memory_order_relaxed);
  return next;
}

void SeedLongRand() {
  timeval now{};
  ::gettimeofday(&now, nullptr);
  randomnum.store(static_cast<long>((static_cast<std::int64_t>(now.tv_sec) * 100 +
                                     now.tv_usec / 100) &
                                    0x7FFFFFFF),
                  std::memory_order_relaxed);
}

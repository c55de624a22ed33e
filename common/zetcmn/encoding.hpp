// Encodings and conversions: Base64, ASCII/EBCDIC, byte order and the Park-Miller
// generator. The generator keeps the library's only process-wide mutable state,
// without a lock. The version query lives in common/zetcmn/version.hpp.
#pragma once

#include <array>
#include <cstdint>

// Base64 with the standard alphabet, without '=' padding (a padded position is
// written as 'A') and without terminator or line breaks. length <= 0 writes nothing.
// Both always return 0.
int Base64Encode(char* out, const unsigned char* in, int length);  // 4*ceil(n/3) chars
// Missing characters of a last, partial group and '=' count as 0; no terminator.
int Base64Decode(unsigned char* out, const char* in, int length);  // 3*ceil(n/4) bytes
// The 6-bit value of a Base64 character; any other character (and '=') gives 0.
int MyXfer(char c);

// ASCII to EBCDIC: code page 037 for 0x00-0x7F, except '[' 0xAD, ']' 0xBD (their
// code page 1047 positions), '^' 0x00, 0x1C 0x22, 0x1D-0x1F 0x00; 0x80-0xFF give 0.
extern const std::array<unsigned char, 256> atoe;
// EBCDIC to ASCII: the inverse of atoe over its non-zero entries, except that 0x3C
// and 0x22 give 0; every other byte gives 0.
extern const std::array<unsigned char, 256> etoa;
int AsciiToEbcdic(unsigned char c);
int EbcdicToAscii(unsigned char c);

// 1 when the lowest-addressed stored byte of value is zero (for 1: a big-endian host).
int IsBigEndian(std::int32_t value);
// 1 when value, a 1 written in a partner's byte order, is stored as the host's 1.
int SameEndianness(std::int32_t value);
// value in big-endian order (swapped on a little-endian host).
std::int32_t NetworkFormattedMQLong(std::int32_t value);
// Unconditional byte reversals (MyConvert*: the design's names for them).
std::int32_t MyConvertMQLong(std::int32_t value);
std::int64_t MyConvertMQInt64(std::int64_t value);
std::uint16_t ConvertShort(std::int16_t value);
// First two bytes in memory: value's two bytes reversed; last two bytes: zero.
std::int32_t ConvertShortToMQLong(std::int16_t value);

// Park-Miller minimal standard (16807 mod 2^31-1) without division; meant for
// seeds 1..2^31-2, 0 stays 0.
long NextLongRand(long seed);
// Advances the process-wide state (starting at 1) and returns it. Not locked:
// concurrent callers may receive the same value.
long LongRand();
// Sets the state from the time of day.
void SeedLongRand();

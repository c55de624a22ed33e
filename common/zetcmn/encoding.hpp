// Encodings and conversions: Base64, ASCII/EBCDIC, byte order, the Park-Miller
// generator, and the version query with the module's identifying texts.
#pragma once

#include <cstdint>

extern "C" {
// Copies the deliverable's version text into *buffer as strncpy does with length.
// Returns *buffer. Exported by the exit module.
__attribute__((visibility("default"))) char* ZetGetVersion(char** buffer, int length);
}

int Base64Encode(char* out, const unsigned char* in, int length);  // 4*ceil(n/3) chars
int Base64Decode(unsigned char* out, const char* in, int length);  // 3*ceil(n/4) bytes
int MyXfer(char c);

int AsciiToEbcdic(unsigned char c);
int EbcdicToAscii(unsigned char c);
extern const unsigned char atoe[256];
extern const unsigned char etoa[256];

int IsBigEndian(std::int32_t value);
int SameEndianness(std::int32_t value);
std::int32_t NetworkFormattedMQLong(std::int32_t value);
std::int32_t MyConvertMQLong(std::int32_t value);
std::int64_t MyConvertMQInt64(std::int64_t value);
std::uint16_t ConvertShort(std::int16_t value);
std::int32_t ConvertShortToMQLong(std::int16_t value);

long NextLongRand(long seed);
long LongRand();
void SeedLongRand();

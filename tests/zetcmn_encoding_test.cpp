// Encodings and conversions of common/zetcmn.
#include "common/zetcmn/encoding.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/time.h>

#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/zetcmn_guarded.hpp"

namespace {

using zetcmn_test::Guarded;

// ---- Base64 ----------------------------------------------------------------------

TEST(Base64Encode, GroupsOfThreeWithoutPadding) {
  // Both fields are std::string because the length must come from size(): some rows hold zero
  // bytes, which would end a C string early.
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"Man", "TWFu"},   {"Ma", "TWEA"},   {"M", "TQAA"}, {"", ""},
      {"Many", "TWFueQAA"}, {std::string("\xFF\xFF\xFF", 3), "////"},
      {std::string("\0\0\0", 3), "AAAA"}, {"\xFB\xEF", "++8A"},
  };
  for (const auto& c : cases) {
    // The four spare X bytes show that neither a terminator nor a further group is written. "Ma"
    // is 4D 61, completed with 00, and its 6-bit groups 19, 22, 4, 0 give "TWEA", with 'A' where
    // the usual encoding puts '='.
    Guarded out(c.out.size() + 4, 'X');
    EXPECT_EQ(Base64Encode(out.data(), reinterpret_cast<const unsigned char*>(c.in.data()),
                           static_cast<int>(c.in.size())),
              0);
    EXPECT_EQ(out.Raw(), c.out + "XXXX") << "input '" << c.in << "'";
    EXPECT_TRUE(out.GuardsIntact());
  }
  // A negative length counts as nothing to encode, so even the first group stays untouched.
  Guarded out(4, 'X');
  Base64Encode(out.data(), reinterpret_cast<const unsigned char*>("abc"), -1);
  EXPECT_EQ(out.Raw(), "XXXX");
}

TEST(Base64Decode, GroupsOfFourPaddingGivesZeroBytes) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"TWFu", "Man"},
      {"TWE=", std::string("Ma\0", 3)},
      {"TQ==", std::string("M\0\0", 3)},
      {"TQ", std::string("M\0\0", 3)},  // missing characters count as 0
      {"TWFueQ", std::string("Many\0\0", 6)},
      {"", ""},
      {"-_-_", std::string("\0\0\0", 3)},  // not in the alphabet: 0
  };
  for (const auto& c : cases) {
    // Three spare bytes are one whole decoded group, so an extra round of the decoder would show
    // up here. "TWFueQ" has 6 characters and is decoded as two groups, giving 6 bytes.
    Guarded out(c.out.size() + 3, 'X');
    EXPECT_EQ(Base64Decode(out.bytes(), c.in.data(), static_cast<int>(c.in.size())), 0);
    EXPECT_EQ(out.Raw(), c.out + "XXX") << "input '" << c.in << "'";
    EXPECT_TRUE(out.GuardsIntact());
  }
}

TEST(Base64, DecodeUndoesEncode) {
  std::mt19937 rng(7);
  for (int len = 0; len <= 40; ++len) {
    std::vector<unsigned char> data(static_cast<std::size_t>(len));
    for (auto& b : data) b = static_cast<unsigned char>(rng());
    // Rounds up to whole groups: 4 bytes make 2 groups, so the text has 8 characters and decoding
    // gives 6 bytes, the last two of them zero.
    const std::size_t groups = (static_cast<std::size_t>(len) + 2) / 3;
    std::vector<char> text(4 * groups);
    Base64Encode(text.data(), data.data(), len);
    std::vector<unsigned char> back(3 * groups);
    Base64Decode(back.data(), text.data(), static_cast<int>(text.size()));
    // The completing zero bytes of the last group come back as zeros.
    std::vector<unsigned char> expected = data;
    expected.resize(back.size(), 0);
    EXPECT_EQ(back, expected) << "length " << len;
  }
}

// A result of 0 is ambiguous: it is the value of 'A' and also the answer for any character outside
// the alphabet. This is why the decoder treats '=' and '-' as zero bits instead of failing.
TEST(MyXfer, MapsTheAlphabetAndNothingElse) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int c = 0; c < 256; ++c) {
    const std::size_t at = alphabet.find(static_cast<char>(c));
    const int expected = (c != 0 && at != std::string::npos) ? static_cast<int>(at) : 0;
    EXPECT_EQ(MyXfer(static_cast<char>(c)), expected) << "char " << c;
  }
}

// ---- ASCII / EBCDIC --------------------------------------------------------------

// Code page 037 for ASCII 0x00-0x7F, as published, row by row of 16: the reference
// the whole translation tables are checked against.
std::array<int, 128> CodePage037() {
  std::array<int, 128> t{};
  // The index is the ASCII code and the value the EBCDIC one: entry 0x0A, the line feed, is 0x25.
  const int controls[32] = {0x00, 0x01, 0x02, 0x03, 0x37, 0x2D, 0x2E, 0x2F, 0x16, 0x05, 0x25,
                            0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x3C, 0x3D,
                            0x32, 0x26, 0x18, 0x19, 0x3F, 0x27, 0x1C, 0x1D, 0x1E, 0x1F};
  for (int i = 0; i < 32; ++i) t[i] = controls[i];
  const char* punct = " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
  // Runs parallel to punct, 33 entries each. The loop below stops at the terminator of punct, so a
  // character added there needs its code at the same position here.
  const int punctCodes[] = {0x40, 0x5A, 0x7F, 0x7B, 0x5B, 0x6C, 0x50, 0x7D, 0x4D, 0x5D, 0x5C,
                            0x4E, 0x6B, 0x60, 0x4B, 0x61, 0x7A, 0x5E, 0x4C, 0x7E, 0x6E, 0x6F,
                            0x7C, 0xBA, 0xE0, 0xBB, 0xB0, 0x6D, 0x79, 0xC0, 0x4F, 0xD0, 0xA1};
  for (int i = 0; punct[i] != '\0'; ++i) t[static_cast<unsigned char>(punct[i])] = punctCodes[i];
  for (int d = 0; d < 10; ++d) t['0' + d] = 0xF0 + d;
  // Letters in three runs each: A-I, J-R, S-Z.
  for (int i = 0; i < 9; ++i) t['A' + i] = 0xC1 + i, t['a' + i] = 0x81 + i;
  // The runs have to be filled separately because EBCDIC leaves gaps between them: 'I' is 0xC9 but
  // 'J' is 0xD1, and 'S' starts at 0xE2, which also makes the last run only 8 letters long.
  for (int i = 0; i < 9; ++i) t['J' + i] = 0xD1 + i, t['j' + i] = 0x91 + i;
  for (int i = 0; i < 8; ++i) t['S' + i] = 0xE2 + i, t['s' + i] = 0xA2 + i;
  t[0x7F] = 0x07;
  return t;
}

// atoe as the design gives it: code page 037 with the listed exceptions, nothing
// above 0x7F.
std::array<int, 256> ExpectedAtoe() {
  std::array<int, 256> t{};
  const std::array<int, 128> cp = CodePage037();
  for (int a = 0; a < 128; ++a) t[a] = cp[a];
  // These assignments must follow the copy above, since they replace code page values: '[' was
  // 0xBA there and ']' was 0xBB.
  t['['] = 0xAD;
  t[']'] = 0xBD;
  t['^'] = 0x00;
  t[0x1C] = 0x22;
  t[0x1D] = t[0x1E] = t[0x1F] = 0x00;
  return t;
}

TEST(AsciiToEbcdic, WholeTableIsCodePage037WithTheListedExceptions) {
  const std::array<int, 256> expected = ExpectedAtoe();
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(AsciiToEbcdic(static_cast<unsigned char>(b)), expected[b]) << "ascii 0x" << std::hex
                                                                          << b;
  }
}

TEST(EbcdicToAscii, WholeTableIsTheInverseWithTheListedExceptions) {
  std::array<int, 256> expected{};
  const std::array<int, 256> atoe = ExpectedAtoe();
  for (int a = 0x01; a <= 0x7F; ++a) {
    // A zero entry means no mapping. Without this check '^' and 0x1D to 0x1F would each overwrite
    // expected[0], which has to stay 0.
    if (atoe[a] != 0) expected[atoe[a]] = a;
  }
  // These two codes are reached from ASCII 0x14 and 0x1C, but do not lead back. They are cleared
  // after the loop because the loop has just filled them in.
  expected[0x3C] = 0x00;
  expected[0x22] = 0x00;
  for (int e = 0; e < 256; ++e) {
    EXPECT_EQ(EbcdicToAscii(static_cast<unsigned char>(e)), expected[e]) << "ebcdic 0x"
                                                                         << std::hex << e;
  }
}

// Literal values, independent of the helper that builds the expected table, so a mistake in that
// helper cannot hide one in the translation.
TEST(AsciiToEbcdic, CodePage037WithExceptions) {
  struct Case {
    unsigned char ascii;
    int ebcdic;
  };
  const Case cases[] = {
      {'A', 0xC1}, {'I', 0xC9}, {'J', 0xD1}, {'R', 0xD9}, {'S', 0xE2}, {'Z', 0xE9},
      {'a', 0x81}, {'j', 0x91}, {'s', 0xA2}, {'z', 0xA9}, {'0', 0xF0}, {'9', 0xF9},
      {' ', 0x40}, {'\n', 0x25}, {'\t', 0x05}, {'|', 0x4F}, {'!', 0x5A}, {'\\', 0xE0},
      {'[', 0xAD}, {']', 0xBD}, {'^', 0x00}, {0x1C, 0x22}, {0x1D, 0x00}, {0x1E, 0x00},
      {0x1F, 0x00}, {0x14, 0x3C}, {0x7F, 0x07}, {0x00, 0x00},
  };
  for (const auto& c : cases) EXPECT_EQ(AsciiToEbcdic(c.ascii), c.ebcdic) << "ascii " << +c.ascii;
  for (int b = 0x80; b <= 0xFF; ++b) EXPECT_EQ(AsciiToEbcdic(static_cast<unsigned char>(b)), 0) << b;
}

TEST(EbcdicToAscii, InverseOfNonZeroEntries) {
  EXPECT_EQ(EbcdicToAscii(0xC1), 'A');
  EXPECT_EQ(EbcdicToAscii(0xAD), '[');
  EXPECT_EQ(EbcdicToAscii(0x22), 0);
  EXPECT_EQ(EbcdicToAscii(0x3C), 0);
  EXPECT_EQ(EbcdicToAscii(0xBA), 0);  // code page 037's '[' is not used
  EXPECT_EQ(EbcdicToAscii(0x00), 0);

  int mapped = 0;
  for (int a = 0x01; a <= 0x7F; ++a) {
    const int e = AsciiToEbcdic(static_cast<unsigned char>(a));
    // Skips '^', 0x1D, 0x1E and 0x1F, the four characters that have no EBCDIC code and so nothing
    // to translate back.
    if (e == 0) continue;
    const int expected = (a == 0x14 || a == 0x1C) ? 0 : a;
    EXPECT_EQ(EbcdicToAscii(static_cast<unsigned char>(e)), expected) << "ascii " << a;
  }
  // The opposite direction: every EBCDIC byte with a nonzero answer must be the one its ASCII
  // character translates to. Two bytes therefore cannot share a character, and the count of mapped
  // bytes is also a count of characters.
  for (int e = 0; e < 256; ++e) {
    const int a = EbcdicToAscii(static_cast<unsigned char>(e));
    if (a == 0) continue;
    ++mapped;
    EXPECT_EQ(AsciiToEbcdic(static_cast<unsigned char>(a)), e) << "ebcdic " << e;
  }
  // 127 ASCII bytes, less the 4 without a mapping, less the 2 that do not return.
  EXPECT_EQ(mapped, 127 - 4 - 2);
}

// ---- Byte order ------------------------------------------------------------------

constexpr bool kLittle = std::endian::native == std::endian::little;

TEST(ByteOrder, Reversals) {
  EXPECT_EQ(MyConvertMQLong(0x01020304), 0x04030201);
  // The top bit is set before and after the swap, which would expose a sign-extending right shift
  // smearing ones into the other bytes.
  EXPECT_EQ(MyConvertMQLong(static_cast<std::int32_t>(0xFF000080u)), static_cast<std::int32_t>(0x800000FFu));
  EXPECT_EQ(MyConvertMQInt64(0x0102030405060708LL), 0x0807060504030201LL);
  EXPECT_EQ(MyConvertMQInt64(-1), -1);
  EXPECT_EQ(ConvertShort(0x1234), 0x3412);
  // The expected value is the positive 65408, so the swapped short must not come back
  // sign-extended as -128.
  EXPECT_EQ(ConvertShort(static_cast<std::int16_t>(0x80FF)), 0xFF80);
}

TEST(ByteOrder, NetworkOrderMatchesHtonl) {
  for (std::uint32_t v : {0u, 1u, 0x01020304u, 0x80000000u, 0xFFFFFFFEu}) {
    EXPECT_EQ(NetworkFormattedMQLong(static_cast<std::int32_t>(v)),
              static_cast<std::int32_t>(htonl(v)))
        << v;
  }
}

TEST(ByteOrder, ShortToMQLongPutsSwappedBytesFirst) {
  // The result is inspected as bytes in memory because its numeric value depends on the host's
  // byte order, while the byte sequence 12 34 00 00 does not.
  const std::int32_t v = ConvertShortToMQLong(0x1234);
  unsigned char bytes[4];
  std::memcpy(bytes, &v, 4);
  EXPECT_EQ(bytes[0], 0x12);
  EXPECT_EQ(bytes[1], 0x34);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_EQ(bytes[3], 0);
  if (kLittle) {
    EXPECT_EQ(v, 0x00003412);
    EXPECT_EQ(NetworkFormattedMQLong(1), 0x01000000);
  }
}

TEST(ByteOrder, EndiannessTests) {
  EXPECT_EQ(IsBigEndian(1), kLittle ? 0 : 1);
  EXPECT_EQ(SameEndianness(1), 1);
  // A 1 stored in the other byte order reads as 0x01000000 here, so only an argument that reads as
  // exactly 1 natively counts as the same order.
  EXPECT_EQ(SameEndianness(MyConvertMQLong(1)), 0);
  EXPECT_EQ(SameEndianness(0), 0);
  EXPECT_EQ(SameEndianness(0x01000001), 0);  // both ends set: neither order
}

// ---- Generator -------------------------------------------------------------------

TEST(NextLongRand, ParkMillerMinimalStandard) {
  EXPECT_EQ(NextLongRand(1), 16807);
  EXPECT_EQ(NextLongRand(16807), 282475249);
  EXPECT_EQ(NextLongRand(282475249), 1622650073);
  // Zero is a fixed point of the multiplication: a generator whose state became 0 would return 0
  // for ever.
  EXPECT_EQ(NextLongRand(0), 0);

  // Agrees with 16807 * seed mod (2^31 - 1) across the whole seed range.
  std::vector<long> seeds = {1, 2, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 127773, 127774,
                             2147483645, 2147483646};
  std::mt19937 rng(11);
  for (int i = 0; i < 10000; ++i) seeds.push_back(1 + static_cast<long>(rng() % 2147483646u));
  // The product reaches about 3.6e13, so this reference formula needs a 64-bit long. Seeds 127773
  // and 127774 lie on either side of the point where 16807 * seed first exceeds 2^31 - 1.
  for (long s : seeds) EXPECT_EQ(NextLongRand(s), (16807L * s) % 2147483647L) << "seed " << s;

  // The published check: the 10000th value from seed 1.
  long x = 1;
  for (int i = 0; i < 10000; ++i) x = NextLongRand(x);
  EXPECT_EQ(x, 1043618065);
}

TEST(LongRandDeathTest, SequenceStartsAtOne) {
  // In a fresh process, so that no other test has moved the state yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The && operators fix the order of the three draws, and the exit code carries the verdict out
  // of the child process, where the parent checks it.
  EXPECT_EXIT(
      {
        const bool ok = LongRand() == 16807 && LongRand() == 282475249 &&
                        LongRand() == 1622650073;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(LongRand, FollowsNextLongRand) {
  // The state may have been moved by earlier tests, so no fixed value can be expected. A drawn
  // value is itself the state for the next draw, which makes the second draw predictable.
  const long first = LongRand();
  EXPECT_EQ(LongRand(), NextLongRand(first));
}

// Unlocked but defined: threads drawing at once get values of the sequence only
// (each in 1..2^31-2), and the run is clean under ThreadSanitizer.
TEST(LongRand, ConcurrentCallersDrawValuesOfTheSequence) {
  constexpr int kThreads = 4;
  constexpr int kDraws = 20000;
  // One slot per thread, so the threads never write to the same element. Zero can stand for
  // "nothing bad seen" only until a draw of 0 occurs, which would itself be stored as 0.
  std::vector<long> bad(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &bad] {
      for (int i = 0; i < kDraws; ++i) {
        const long v = LongRand();
        if (v < 1 || v > 2147483646L) bad[t] = v;
      }
    });
  }
  // All threads must have ended before bad is read, and before the two draws below, which are
  // consecutive only when nobody else is drawing.
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(bad[t], 0) << "thread " << t;
  const long last = LongRand();
  EXPECT_EQ(LongRand(), NextLongRand(last));
}

TEST(SeedLongRand, SeedsFromTimeOfDay) {
  // Rebuilds the seed expected from the clock: seconds times 100 plus hundreds of microseconds,
  // cut to 31 bits.
  auto stamp = [] {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return (static_cast<long>(tv.tv_sec) * 100 + tv.tv_usec / 100) & 0x7FFFFFFF;
  };
  const long before = stamp();
  SeedLongRand();
  const long after = stamp();
  const long value = LongRand();
  bool found = false;
  // The exact moment of seeding is unknown, so each stamp from before to after inclusive is tried
  // as the seed. The step is masked like the stamp itself, so 0x7FFFFFFF is followed by 0.
  for (long s = before; !found && s != ((after + 1) & 0x7FFFFFFF); s = (s + 1) & 0x7FFFFFFF) {
    found = NextLongRand(s) == value;
  }
  EXPECT_TRUE(found) << "seeded between " << before << " and " << after;
}

}  // namespace

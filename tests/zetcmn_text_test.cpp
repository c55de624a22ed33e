// Text and hex helpers of common/zetcmn.
#include "common/zetcmn/text.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support.hpp"
#include "tests/zetcmn_guarded.hpp"

namespace {

using zetcmn_test::Guarded;

// The same text is printed for every refused argument, including a bad length, a negative offset
// or a null pointer, and not just for the width.
constexpr char kRejected[] = "FormatHex(): Cannot handle width size.\n";

// ---- Blank removal and whitespace ------------------------------------------------

struct InPlaceCase {
  std::string in;
  std::string out;
};

TEST(RemovePrefixBlanks, MovesTextToFrontAndZeroesVacatedTail) {
  // A blank here is the space alone: a leading tab stays, and " \tabc" loses just its space.
  const InPlaceCase cases[] = {
      {"   abc", "abc"}, {"\tabc", "\tabc"}, {" \tabc", "\tabc"}, {"abc ", "abc "},
      {"", ""},         {"   ", ""},         {" a b ", "a b "},   {"a", "a"},
  };
  for (const auto& c : cases) {
    // Bytes after the old terminator must be left alone.
    Guarded buf(c.in.size() + 4, c.in);
    RemovePrefixBlanks(buf.data());
    const std::string raw = buf.Raw();
    // The result is followed by one zero for each character removed plus the old terminator. "
    // abc" gives "abc", four zeros and the three untouched fill bytes, ten in all.
    std::string expected = c.out + std::string(c.in.size() - c.out.size() + 1, '\0') + "XXX";
    EXPECT_EQ(raw, expected) << "input '" << c.in << "'";
    EXPECT_TRUE(buf.GuardsIntact()) << "input '" << c.in << "'";
  }
}

TEST(RemoveTrailingBlanks, StripsSpacesOnly) {
  // The first case is a name padded to 48 characters. A tab stops the removal, so "a \t  " keeps
  // the blank before its tab.
  const InPlaceCase cases[] = {
      {"QM1" + std::string(45, ' '), "QM1"},
      {"   ", ""},
      {"", ""},
      {"a\t", "a\t"},
      {"a \t  ", "a \t"},
      {"  a", "  a"},
  };
  for (const auto& c : cases) {
    // The buffer is a writable copy with no spare room beyond its terminator.
    std::vector<char> buf(c.in.begin(), c.in.end());
    buf.push_back('\0');
    RemoveTrailingBlanks(buf.data());
    EXPECT_EQ(std::string(buf.data()), c.out) << "input '" << c.in << "'";
  }
}

TEST(Trim, NormalisesCLocaleWhitespace) {
  // Besides trimming both ends, inner runs of whitespace shrink to one space. The literals with
  // \x85 and \xA0 are split because a following 'a' or 'b' would be read as another hex digit.
  const InPlaceCase cases[] = {
      {"\t key  =  value \r\n", "key = value"},
      {"  a \t b  ", "a b"},
      {" \t\n\v\f\r", ""},
      {"", ""},
      {"abc", "abc"},
      {"a\n\nb", "a b"},
      // Bytes from 0x80 up are never whitespace, whatever a locale says.
      {"\x85" "a\xA0" "b", "\x85" "a\xA0" "b"},
      {" \xA0 ", "\xA0"},
  };
  for (const auto& c : cases) {
    std::vector<char> buf(c.in.begin(), c.in.end());
    buf.push_back('\0');
    // This compares addresses: the text is changed in place and the same pointer comes back, also
    // for null.
    EXPECT_EQ(Trim(buf.data()), buf.data());
    EXPECT_EQ(std::string(buf.data()), c.out) << "input '" << c.in << "'";
  }
  EXPECT_EQ(Trim(nullptr), nullptr);
}

TEST(StringCopy, ReturnsEndOfCopy) {
  char buf[16];
  std::memset(buf, 'X', sizeof buf);
  char* end = StringCopy(buf, "abc");
  EXPECT_STREQ(buf, "abc");
  // The returned pointer is at the terminator, so the next copy overwrites it and continues the
  // text.
  EXPECT_EQ(end, buf + 3);
  EXPECT_EQ(StringCopy(end, "de"), buf + 5);  // chains as an append
  EXPECT_STREQ(buf, "abcde");
  // The terminator of "abcde" is at index 5; the byte after it must be untouched.
  EXPECT_EQ(buf[6], 'X');

  // A null source acts as an empty text: the old content is ended at its first byte.
  end = StringCopy(buf, nullptr);
  EXPECT_EQ(end, buf);
  EXPECT_STREQ(buf, "");
}

// ---- Binary searches -------------------------------------------------------------

TEST(ISA_BinarySearch, FindsEveryRowAndMissesBetweenAndOutside) {
  // The rows must be in ascending order for the search to work; negative values check that the
  // comparison is signed.
  const IntStringPair rows[] = {{-5, "m5"}, {-1, "m1"}, {0, "z"}, {7, "s"}, {20, "t"}};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ISA_BinarySearch(rows[i].value, rows, 5), i) << i;
  for (int key : {-6, -3, 1, 6, 8, 21, INT_MIN, INT_MAX}) {
    EXPECT_EQ(ISA_BinarySearch(key, rows, 5), -1) << key;
  }
  // A count of zero or less finds nothing, and the table may then even be null.
  EXPECT_EQ(ISA_BinarySearch(-5, rows, 0), -1);
  EXPECT_EQ(ISA_BinarySearch(-5, rows, -1), -1);
  EXPECT_EQ(ISA_BinarySearch(-5, nullptr, 0), -1);
  EXPECT_EQ(ISA_BinarySearch(-5, rows, INT_MIN), -1);  // no count - 1 overflow
}

TEST(ISA_BinarySearch, EveryTableSizeFindsEachRow) {
  // Even values 0, 2, ...; odd keys fall between rows.
  std::vector<IntStringPair> rows;
  // The table grows at the end of each pass, so pass n has exactly n rows. With n = 3 the rows are
  // 0, 2, 4 and the missing keys are -1, 1, 3, 5 and 7.
  for (int n = 0; n <= 9; ++n) {
    for (int i = 0; i < n; ++i) EXPECT_EQ(ISA_BinarySearch(2 * i, rows.data(), n), i) << n;
    for (int key = -1; key <= 2 * n + 1; key += 2) {
      EXPECT_EQ(ISA_BinarySearch(key, rows.data(), n), -1) << "n=" << n << " key=" << key;
    }
    rows.push_back({2 * n, "row"});
  }
}

TEST(BinarySearchStr, UsesByteOrder) {
  // strcmp order: upper before lower case, bytes from 0x80 after ASCII.
  const char* const table[] = {"", "A", "AB", "B", "a", "b", "z", "\xC3\xA9"};
  const int count = 8;
  for (int i = 0; i < count; ++i) EXPECT_EQ(BinarySearchStr(table[i], table, count), i) << i;
  for (const char* key : {"0", "AA", "ABC", "Z", "aa", "\x7F", "\xFF"}) {
    EXPECT_EQ(BinarySearchStr(key, table, count), -1) << key;
  }
  EXPECT_EQ(BinarySearchStr("A", table, 0), -1);
  EXPECT_EQ(BinarySearchStr("A", table, INT_MIN), -1);
}

// ---- Hex -------------------------------------------------------------------------

TEST(PrintHex, WritesExactlyTwoDigitsPerByte) {
  const unsigned char data[] = {0x00, 0xAB, 0x7F};
  for (int len = -1; len <= 3; ++len) {
    // No terminator is written, and a length of zero or less writes nothing. For length 2 the six
    // bytes become "00ABXX".
    const std::size_t written = len > 0 ? 2 * static_cast<std::size_t>(len) : 0;
    Guarded out(6, 'X');
    PrintHex(out.data(), data, len);
    EXPECT_EQ(out.Raw(), std::string("00AB7F").substr(0, written) + std::string(6 - written, 'X'))
        << "len " << len;
    EXPECT_TRUE(out.GuardsIntact()) << "len " << len;
  }
}

std::string Line(const unsigned char* data, int len, int offset, int width) {
  // The buffer has exactly the size that FormatHexLineSize gives, so a line longer than promised
  // damages a guard. The width therefore has to be an accepted one.
  Guarded out(static_cast<std::size_t>(FormatHexLineSize(width)), 'X');
  FormatHex(out.data(), data, len, offset, width);
  EXPECT_TRUE(out.GuardsIntact()) << "len " << len << " width " << width;
  EXPECT_TRUE(out.Terminated()) << "len " << len << " width " << width;
  return out.Text();
}

TEST(FormatHex, DumpLineLayout) {
  // The text holds a zero byte, so the length 16 is passed explicitly; the literal's own
  // terminator is not part of the data.
  const unsigned char hello[] = "Hello, world!\n\x00\x01";
  EXPECT_EQ(Line(hello, 16, 0x20, 16),
            "000020: 48656C6C 6F2C2077 6F726C64 210A0001  Hello, world!...");
  const unsigned char abcde[] = "ABCDE";
  // The part up to "45" is 19 characters long and the character column starts at 45, which leaves
  // 26 blanks. The five characters are then padded to the full width of 16.
  EXPECT_EQ(Line(abcde, 5, 0, 16),
            "000000: 41424344 45" + std::string(44 - 19 + 1, ' ') + "ABCDE" + std::string(11, ' '));
  // Offsets print as six lower-case digits.
  EXPECT_EQ(Line(abcde, 1, 0xABCDEF, 16).substr(0, 10), "abcdef: 41");
}

TEST(FormatHex, LineLengthFollowsWidth) {
  struct Case {
    int width;
    std::size_t length;
  };
  // A line has 8 characters of offset, two digits per byte, a blank between groups of four bytes,
  // two blanks and one character per byte. For 16 that is 8 + 32 + 3 + 2 + 16 = 61.
  const Case cases[] = {{16, 61}, {20, 74}, {32, 113}};
  std::vector<unsigned char> data(32, 0x41);
  for (const auto& c : cases) {
    // The size counts the terminator, the length does not.
    ASSERT_EQ(static_cast<std::size_t>(FormatHexLineSize(c.width)), c.length + 1);
    for (int len : {1, c.width - 1, c.width}) {
      EXPECT_EQ(Line(data.data(), len, 0, c.width).size(), c.length)
          << "width " << c.width << " len " << len;
    }
  }
}

TEST(FormatHex, CharacterColumnShowsOnlyPrintableAscii) {
  for (int b = 0; b < 256; ++b) {
    const unsigned char byte = static_cast<unsigned char>(b);
    const std::string line = Line(&byte, 1, 0, 16);
    // The blank and '~' are the ends of the printable range; 0x7F and the bytes from 0x80 up show
    // as dots.
    const char expected = (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : '.';
    EXPECT_EQ(line[45], expected) << "byte " << b;
  }
}

TEST(FormatHex, LargeOffsetKeepsTheLayout) {
  const unsigned char data[] = {0x41};
  const std::string line = Line(data, 1, 0x1234567, 16);
  EXPECT_EQ(line.size(), 61u);
  // The seventh digit takes the place of the blank after the colon, so the columns behind it do
  // not move.
  EXPECT_EQ(line.substr(0, 10), "1234567:41");
  EXPECT_EQ(line[45], 'A');
}

TEST(FormatHex, RejectsBadArgumentsWithMessageAndEmptyLine) {
  struct Case {
    const char* name;
    int len;
    int offset;
    int width;
    bool nullData;
  };
  // Width 12 is a multiple of four but too small, and 18 is large enough but no multiple. INT_MAX
  // - 3 is a multiple of four, so it has to be refused for its size.
  const Case cases[] = {
      {"width 12", 4, 0, 12, false},      {"width 15", 4, 0, 15, false},
      {"width 18", 4, 0, 18, false},      {"width 0", 1, 0, 0, false},
      {"width -16", 1, 0, -16, false},    {"len 0", 0, 0, 16, false},
      {"len -1", -1, 0, 16, false},       {"len > width", 17, 0, 16, false},
      {"negative offset", 1, -1, 16, false}, {"null data", 1, 0, 16, true},
      {"width too large", 1, 0, INT_MAX - 3, false},
  };
  // Static storage lets the lambdas use the data without capturing it, which they must not do to
  // convert to the function pointer that CaptureStdout takes.
  static std::vector<unsigned char> data(32, 0x41);
  for (const auto& c : cases) {
    // Carries the case and its buffer through the single void pointer.
    struct Call {
      const Case* c;
      Guarded* out;
    };
    Guarded out(200, 'X');
    Call call{&c, &out};
    const std::string printed = testing_support::CaptureStdout(
        [](void* arg) {
          auto* k = static_cast<Call*>(arg);
          FormatHex(k->out->data(), k->c->nullData ? nullptr : data.data(), k->c->len,
                    k->c->offset, k->c->width);
        },
        &call);
    EXPECT_EQ(printed, kRejected) << c.name;
    // A refused call sets just the first byte to zero and leaves the other 199 as they were.
    EXPECT_EQ(out.Raw(), std::string(1, '\0') + std::string(199, 'X')) << c.name;
    EXPECT_TRUE(out.GuardsIntact()) << c.name;
  }
  // Without an output buffer the message is still printed and nothing is written.
  const std::string printed = testing_support::CaptureStdout(
      [](void*) { FormatHex(nullptr, data.data(), 1, 0, 16); }, nullptr);
  EXPECT_EQ(printed, kRejected);
}

TEST(ConvertHexToInt, ShortHexTexts) {
  struct Case {
    const char* in;
    int out;
  };
  // Characters that are no hex digits are skipped, but they count towards the limit of eight.
  // Eight digits fill all 32 bits, so FFFFFFFF comes back as -1.
  const Case cases[] = {
      {"41", 65},
      {"7f", 127},
      {"x", 0},
      {"", 0},
      {"0x1F", 31},  // 'x' skipped, the leading '0' is the third digit
      {"a b", 0xAB},
      {"12345678", 0x12345678},
      {"123456789", 0},  // nine characters
      {"FFFFFFFF", -1},
      {"80000000", INT_MIN},
      {"Gg\xFF", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertHexToInt(c.in), c.out) << "input '" << c.in << "'";
}

}  // namespace

// ---- Escaping text from outside -------------------------------------------------

TEST(EscapeText, ControlBytesQuotesHighBytesAndBackslashAreEscapedEverythingElseStays) {
  struct Case {
    std::string in;
    std::string out;
    bool control;  // HasControlByte
  };
  const Case cases[] = {
      {"TO.QM1", "TO.QM1", false},
      {"", "", false},
      {"a\nb", "a\\x0Ab", true},
      {"\r\n", "\\x0D\\x0A", true},
      {"\x1b[31mred\x1b[0m", "\\x1B[31mred\\x1B[0m", true},
      {"tab\there", "tab\\x09here", true},
      {"del\x7f", "del\\x7F", true},
      {std::string("nul\0x", 5), "nul\\x00x", true},
      {"\x1f ~", "\\x1F ~", true},
      {"back\\slash", "back\\\\slash", false},
      {"\\x41", "\\\\x41", false},  // text that looks like an escape stays distinct
      // The quote that delimits a value, and every byte from 0x80 up: a line split
      // at its quotes gives each value back whole, and no viewer breaks it.
      {"' ChlName='X", "\\x27 ChlName=\\x27X", false},
      {"\"q\"", "\"q\"", false},
      {"caf\xC3\xA9 \x80\xFF", "caf\\xC3\\xA9 \\x80\\xFF", false},
      {"NEL\xC2\x85LS\xE2\x80\xA8", "NEL\\xC2\\x85LS\\xE2\\x80\\xA8", false},
  };
  for (const auto& c : cases) {
    char out[64];
    EXPECT_TRUE(EscapeText(out, c.in)) << c.in;
    EXPECT_EQ(std::string(out), c.out) << c.in;
    EXPECT_EQ(HasControlByte(c.in), c.control) << c.in;
  }
  // Every byte value: printable ASCII but the quote and the backslash stays, every
  // other byte becomes its escape.
  for (int b = 0; b < 256; ++b) {
    const std::string in(1, static_cast<char>(b));
    char out[8];
    ASSERT_TRUE(EscapeText(out, in));
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", b);
    const bool kept = b >= 0x20 && b < 0x7F && b != '\'' && b != '\\';
    EXPECT_EQ(std::string(out), kept ? in : b == '\\' ? "\\\\" : std::string(hex)) << b;
  }
}

TEST(EscapeText, AValueThatDoesNotFitIsCutBetweenEscapesAndSaysSo) {
  struct Case {
    std::string in;
    std::size_t capacity;
    bool whole;
    std::string out;
  };
  // A control byte takes four characters and a backslash two, plus one for the terminator, so two
  // newlines need 4 + 4 + 1 = 9. When text is cut, whole escapes are dropped until "..." fits;
  // below a capacity of 4 the marker is left out.
  const Case cases[] = {
      {"abcdef", 7, true, "abcdef"},             // exactly fits
      {"abcdefg", 7, false, "abc..."},           // one over: cut, marked
      {"\n\n", 9, true, "\\x0A\\x0A"},           // two escapes fill it
      {"\n\n", 8, false, "\\x0A..."},            // the second escape is never split
      {"a\n", 5, false, "a..."},                // the escape does not fit after "a"
      {"ab\\", 5, true, "ab\\\\"},                  // the backslash pair fills it
      {"ab\\", 4, false, "..."},
      {"ab\\c", 5, false, "a..."},
      {"abcd", 4, false, "..."},                 // room for the marker only
      {"abcd", 3, false, "ab"},                  // no room for a marker: plain cut
      {"\n", 4, false, "..."},
      {"\n", 3, false, ""},
      {"x", 1, false, ""},
      {"", 1, true, ""},
  };
  for (const auto& c : cases) {
    // The buffer is exactly as large as the stated capacity, so one byte too many reaches a guard.
    Guarded buf(c.capacity);
    EXPECT_EQ(EscapeTextBytes(buf.data(), c.capacity, c.in), c.whole)
        << c.in << " capacity " << c.capacity;
    EXPECT_EQ(buf.Text(), c.out) << c.in << " capacity " << c.capacity;
    EXPECT_TRUE(buf.Terminated()) << c.in << " capacity " << c.capacity;
    EXPECT_TRUE(buf.GuardsIntact()) << c.in << " capacity " << c.capacity;
  }
  Guarded none(0);
  // With no capacity there is no room even for a terminator, so nothing is written and the result
  // is false.
  EXPECT_FALSE(EscapeTextBytes(none.data(), 0, "a"));
  EXPECT_TRUE(none.GuardsIntact());
}

TEST(EscapeText, EscapedSizeHoldsAFieldOfControlBytesWhole) {
  const std::string ones(48, '\x01');
  char out[EscapedSize(48)];
  EXPECT_TRUE(EscapeText(out, ones));
  EXPECT_EQ(std::strlen(out), 4u * 48);
  // 48 control bytes need 4 * 48 + 1 = 193 bytes. One byte less must fail, which shows that
  // EscapedSize has nothing to spare.
  char oneShort[EscapedSize(48) - 1];
  EXPECT_FALSE(EscapeText(oneShort, ones));
}

// The version query of common/zetcmn.
#include "common/zetcmn/version.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "exit/version.hpp"
#include "tests/zetcmn_guarded.hpp"

namespace {

using zetcmn_test::Guarded;

constexpr char kVersion[] = EYECATCHER_Version;  // the module's version

TEST(ZetGetVersion, CopiesLikeStrncpy) {
  // One byte more than the length passed, so a NUL remains for EXPECT_STREQ even if the copy fills
  // all 256 bytes.
  std::vector<char> zeroed(257, '\0');
  char* buffer = zeroed.data();
  EXPECT_EQ(ZetGetVersion(&buffer, 256), zeroed.data());
  EXPECT_STREQ(zeroed.data(), kVersion);
}

TEST(ZetGetVersion, WritesExactlyLengthBytes) {
  const std::string version = kVersion;
  // Runs from a negative length through zero, which must both write nothing, up to the full ten
  // bytes of the buffer.
  for (int length = -1; length <= 10; ++length) {
    Guarded buf(10, 'X');
    char* p = buf.data();
    EXPECT_EQ(ZetGetVersion(&p, length), buf.data()) << "length " << length;
    EXPECT_EQ(p, buf.data());
    // Clamped before the cast, since -1 as a size_t would be huge and wrap 10 - written; length -1
    // thus expects ten 'X'.
    const std::size_t written = length > 0 ? static_cast<std::size_t>(length) : 0;
    const std::size_t copied = std::min(written, version.size());
    // The text (cut, no terminator when it does not fit), NUL up to length, the
    // rest untouched.
    const std::string expected = version.substr(0, copied) + std::string(written - copied, '\0') +
                                 std::string(10 - written, 'X');
    EXPECT_EQ(buf.Raw(), expected) << "length " << length;
    EXPECT_TRUE(buf.GuardsIntact()) << "length " << length;
  }
}

TEST(ZetGetVersion, NullBufferPointers) {
  EXPECT_EQ(ZetGetVersion(nullptr, 16), nullptr);
  // Here the outer pointer is valid and only the buffer it points to is null.
  char* none = nullptr;
  EXPECT_EQ(ZetGetVersion(&none, 16), nullptr);
  EXPECT_EQ(none, nullptr);
}

}  // namespace

// Fuzz target for the bounded string operations: TokenReplacement, ReplaceTokens,
// strrepl, ReplaceString and stptok, fed random text, token and value with random
// buffer sizes. Every destination is a heap block of exactly the size the operation is
// given (or larger only where the text itself needs it), so that AddressSanitizer
// sees any write past it; results are checked against a plain model.
//
// Input: byte 0 extra buffer size, byte 1 token buffer size, byte 2 ReplaceString
// size (signed), then text, token and value, each ended by a NUL (missing ones are
// empty). The text's separator set for stptok is the token.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/zetcmn/strings.hpp"
#include "common/zetio.hpp"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// A heap block of exactly n bytes (at least 1), filled with fill.
struct Block {
  explicit Block(std::size_t n, char fill) : size(n), p(static_cast<char*>(std::malloc(n ? n : 1))) {
    std::memset(p, fill, n ? n : 1);
  }
  ~Block() { std::free(p); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  std::size_t size;
  char* p;
};

// The repeated replacement as it is meant: left to right, resuming after each
// inserted value, stopping at the first result that would not fit in bufsiz.
std::string ModelTokenReplacement(std::string s, std::size_t bufsiz, const std::string& token,
                                  const std::string& value) {
  if (token.empty()) return s;
  std::size_t pos = 0;
  for (std::size_t hit; (hit = s.find(token, pos)) != std::string::npos;) {
    if (s.size() - token.size() + value.size() + 1 > bufsiz) break;
    s.replace(hit, token.size(), value);
    pos = hit + value.size();
  }
  return s;
}

// The one-pass replacement of several tokens as it is meant: at each position the
// first token of the table that starts there; a value is never scanned again; a
// token that does not fit once (the rest of the text counted as it stands) stays
// from there on, and the others go on.
std::string ModelReplaceTokens(std::string s, std::size_t bufsiz,
                               const std::vector<std::pair<std::string, std::string>>& table) {
  std::vector<bool> stopped(table.size(), false);
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t k = 0;
    while (k < table.size() &&
           (table[k].first.empty() || s.compare(i, table[k].first.size(), table[k].first) != 0)) {
      ++k;
    }
    if (k == table.size()) {
      ++i;
      continue;
    }
    const auto& [token, value] = table[k];
    if (stopped[k] || s.size() - token.size() + value.size() + 1 > bufsiz) {
      stopped[k] = true;
      i += token.size();
      continue;
    }
    s.replace(i, token.size(), value);
    i += value.size();
  }
  return s;
}

std::string ModelReplaceAll(const std::string& src, const std::string& find,
                            const std::string& repl) {
  if (find.empty()) return src;
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit; (hit = src.find(find, pos)) != std::string::npos; pos = hit + find.size()) {
    out += src.substr(pos, hit - pos) + repl;
  }
  return out + src.substr(pos);
}

void FuzzStrrepl(const std::string& text, std::size_t bufsiz, const std::string& token,
                 const std::string& value) {
  // The text must be there to be read even when bufsiz is smaller than it; bytes
  // from bufsiz on must not change.
  const std::size_t alloc = std::max(bufsiz, text.size() + 1);
  Block buf(alloc, 'X');
  std::memcpy(buf.p, text.c_str(), text.size() + 1);
  const std::string before(buf.p, alloc);

  char* r = strrepl(buf.p, bufsiz, token.c_str(), value.c_str());
  const std::string after(buf.p, alloc);
  Check(after.compare(std::min(bufsiz, alloc), std::string::npos, before, std::min(bufsiz, alloc),
                      std::string::npos) == 0);

  const std::size_t hit = token.empty() ? std::string::npos : text.find(token);
  if (hit == std::string::npos) {
    Check(r == buf.p && after == before);
  } else if (text.size() - token.size() + value.size() + 1 > bufsiz) {
    Check(r == nullptr && after == before);
  } else {
    std::string expected = text;
    expected.replace(hit, token.size(), value);
    Check(r == buf.p + hit + value.size());
    Check(std::string(buf.p) == expected);
  }
}

// Runs replace on text in a heap block of bufsiz bytes (more where the text needs
// them), checks that nothing from bufsiz on changed, and returns the result.
template <typename Replace>
std::string ReplacedInPlace(const std::string& text, std::size_t bufsiz, Replace replace) {
  const std::size_t alloc = std::max(bufsiz, text.size() + 1);
  Block buf(alloc, 'X');
  std::memcpy(buf.p, text.c_str(), text.size() + 1);
  const std::string before(buf.p, alloc);
  replace(buf.p);
  const std::string after(buf.p, alloc);
  const std::size_t limit = std::min(bufsiz, alloc);
  Check(after.compare(limit, std::string::npos, before, limit, std::string::npos) == 0);
  return std::string(buf.p);
}

void FuzzTokenReplacement(const std::string& text, std::size_t bufsiz, const std::string& token,
                          const std::string& value, const LogIniFileParms* parms) {
  const std::string result = ReplacedInPlace(text, bufsiz, [&](char* p) {
    TokenReplacement(p, bufsiz, token.c_str(), value.c_str(), parms);
  });
  Check(result == ModelTokenReplacement(text, bufsiz, token, value));
}

// Two rows made of the input's token and value, each also standing as the other's
// value, so that values holding tokens and tokens sharing a start are common.
void FuzzReplaceTokens(const std::string& text, std::size_t bufsiz, const std::string& token,
                       const std::string& value, const LogIniFileParms* parms) {
  const TokenValue table[] = {{token.c_str(), value.c_str()}, {value.c_str(), token.c_str()}};
  const std::string result =
      ReplacedInPlace(text, bufsiz, [&](char* p) { ReplaceTokens(p, bufsiz, table, 2, parms); });
  Check(result == ModelReplaceTokens(text, bufsiz, {{token, value}, {value, token}}));
  // With one row it is TokenReplacement.
  Check(ModelReplaceTokens(text, bufsiz, {{token, value}}) ==
        ModelTokenReplacement(text, bufsiz, token, value));
}

void FuzzReplaceString(const std::string& src, int dstLen, const std::string& find,
                       const std::string& repl) {
  const std::size_t size = dstLen > 0 ? static_cast<std::size_t>(dstLen) : 0;
  Block dst(size, 'X');
  ReplaceString(dst.p, src.c_str(), dstLen, find.c_str(), repl.c_str());
  if (size == 0) {
    Check(dst.p[0] == 'X');  // the spare byte of the block: nothing written
    return;
  }
  const std::string full = ModelReplaceAll(src, find, repl);
  const std::size_t kept = std::min(full.size(), size - 1);
  Check(std::string(dst.p, size) == full.substr(0, kept) + std::string(size - kept, '\0'));
}

void FuzzStptok(const std::string& text, std::size_t toklen, const std::string& brk) {
  std::string joined;
  const char* p = text.c_str();
  std::size_t rounds = 0;
  while (true) {
    Block tok(toklen, 'X');
    p = stptok(p, tok.p, toklen, brk.c_str());
    if (p == nullptr) break;
    Check(toklen >= 2);
    Check(p >= text.c_str() && p <= text.c_str() + text.size());
    const void* end = std::memchr(tok.p, '\0', toklen);
    Check(end != nullptr);
    const std::string t(tok.p);
    Check(t.find_first_of(brk) == std::string::npos);
    joined += t;
    // Every round advances, or yields one empty token after a full one.
    Check(++rounds <= 2 * text.size() + 2);
  }
  if (toklen < 2) return;
  std::string expected;
  for (char c : text) {
    if (brk.find(c) == std::string::npos) expected += c;
  }
  Check(joined == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t extra = data[0];
  const std::size_t toklen = data[1] % 40;
  const int dstLen = static_cast<std::int8_t>(data[2]);

  std::vector<std::string> parts;
  std::string current;
  for (std::size_t i = 3; i < size && parts.size() < 3; ++i) {
    if (data[i] == 0) {
      parts.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  if (parts.size() < 3) parts.push_back(current);
  parts.resize(3);
  const std::string& text = parts[0];
  const std::string& token = parts[1];
  const std::string& value = parts[2];

  LogIniFileParms parms{};  // level 0: nothing is logged

  // Sizes around the text's own size, below it and above it.
  const std::size_t base = text.size() + 1;
  const std::size_t sizes[] = {extra, base > extra % 8 ? base - extra % 8 : 0, base + extra};
  for (std::size_t bufsiz : sizes) {
    FuzzStrrepl(text, bufsiz, token, value);
    FuzzTokenReplacement(text, bufsiz, token, value, &parms);
    FuzzReplaceTokens(text, bufsiz, token, value, &parms);
  }
  FuzzReplaceString(text, dstLen, token, value);
  FuzzStptok(text, toklen, token);
  return 0;
}

// Patterns and pattern lists: the input is a pattern, a NUL byte and a text (a
// missing NUL gives the empty text). Every operation must return, with a result in
// its range, and a text always matches its own fully escaped form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/zetcmn/pattern.hpp"
#include "common/zetio.hpp"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Each character preceded by '\': a pattern that matches exactly s.
std::string Escaped(const std::string& s) {
  std::string out;
  out.reserve(2 * s.size());
  for (char c : s) {
    out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const char* split = static_cast<const char*>(std::memchr(bytes, '\0', size));
  // Both strings end at their first NUL.
  const std::string pattern(bytes, split != nullptr ? split : bytes + size);
  std::string text;
  if (split != nullptr) text.assign(split + 1, bytes + size);
  text.resize(std::strlen(text.c_str()));

  LogIniFileParms parms{};
  SetDefaultLogIniFileParms(&parms, LOG_LEVEL_NORMAL, 16);

  const int r = Matche(pattern.c_str(), text.c_str());
  Check(r >= MATCH_VALID && r <= MATCH_PATTERN);
  Check(Match(pattern.c_str(), text.c_str()) == (r == MATCH_VALID ? 1 : 0));
  Check(IsPattern(pattern.c_str()) == (pattern.find_first_of("#*?@[\\") != std::string::npos));

  int code = 1;
  const int valid = IsValidPattern(pattern.c_str(), &code);
  Check(code >= PATTERN_EMPTY && code <= PATTERN_VALID);
  Check(valid == (code == PATTERN_VALID ? 1 : 0));

  Check(MatcheWrapper(text.c_str(), pattern.c_str(), "Fuzz", &parms) == (r == MATCH_VALID ? 0 : 8));
  const int filtered = FilterStringAgainstPattern(text.c_str(), pattern.c_str(), "Fuzz", &parms);
  Check(filtered == 0 || filtered == 8);

  Check(Matche(Escaped(text).c_str(), text.c_str()) == MATCH_VALID);
  Check(Matche(Escaped(pattern).c_str(), pattern.c_str()) == MATCH_VALID);
  return 0;
}

// The eight key getters. All share FindValue: one scan over the kept lines, from the
// loaded copy (through its section index) or from the file, with one set of rules
// for headers, key lines and values, so that both modes give the same answer by
// construction. The getters differ only in how they turn the value text into their
// result.
#include "common/zetini.hpp"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/zetcmn/text.hpp"
#include "common/zetini_internal.hpp"
#include "common/zetio.hpp"

namespace zetini {

void CloseLines(IniLines* lines) {
  if (lines->file != nullptr && lines->file->fp != nullptr) {
    std::fclose(lines->file->fp);
    lines->file->fp = nullptr;
  }
}

std::size_t BuildHeader(char (&header)[INI_HEADER_SIZE], bool special, char type,
                        const char* name) {
  const std::size_t open = special ? 3 : 1;            // "[c:" or "["
  const std::size_t max = INI_HEADER_SIZE - open - 2;  // room for "]" and the NUL
  if (name == nullptr || (special && type == '\0')) return 0;
  std::size_t n = strnlen(name, max + 1);
  if (n > max) return 0;
  header[0] = '[';
  if (special) {
    header[1] = type;
    header[2] = ':';
  }
  std::memcpy(header + open, name, n);
  header[open + n] = ']';
  header[open + n + 1] = '\0';
  return open + n + 1;
}

}  // namespace zetini

namespace {

using zetini::IniLines;

// IniIsKeyLine with the key's length measured once by the caller.
bool IsKeyLine(const char* line, const char* key, std::size_t keyLen) {
  if (keyLen > 0 && line[0] != key[0]) return false;
  if (std::strncmp(line, key, keyLen) != 0) return false;
  return line[keyLen] == ' ' || line[keyLen] == '=';
}

// Finds the value of key: the text after the first '=' of its first line, normalised
// with Trim, in the whole file (section null) or in the first section "[section]".
// An empty result means "use the default" (no such line, no '=', an empty value, a
// section name too long for its header). In memory mode the value is normalised in
// place on the stored line and the result views it there; in file mode it is
// placed in scratch->data.
std::string_view FindValue(IniFile* ini, const char* section, const char* key,
                           const char* fileName, MyFile* scratch,
                           const LogIniFileParms* parms) {
  const std::size_t keyLen = std::strlen(key);
  char header[INI_HEADER_SIZE];
  std::size_t headerLen = 0;
  if (section != nullptr) {
    headerLen = zetini::BuildHeader(header, false, ' ', section);
    if (headerLen == 0) return {};
  }

  IniLines lines;
  if (!zetini::OpenLines(&lines, ini, fileName, scratch, parms)) return {};
  if (lines.file == nullptr) {
    // Memory mode: the section index leads to the header, then its body is walked.
    if (section != nullptr) {
      const std::size_t at = zetini::FindHeader(ini, {header, headerLen});
      if (at == 0) return {};
      zetini::LinesAfter(&lines, at);
    }
    for (char* line = zetini::NextLine(&lines); line != nullptr; line = zetini::NextLine(&lines)) {
      if (section != nullptr && line[0] == '[') break;
      if (IsKeyLine(line, key, keyLen)) return zetini::NormaliseValueInPlace(ini, line);
    }
    return {};
  }

  bool inSection = section == nullptr;
  const char* found = nullptr;
  bool restarted = false;
  for (const char* line = zetini::NextLine(&lines, &restarted); line != nullptr;
       line = zetini::NextLine(&lines, &restarted)) {
    // After a reopening the lines start over: the header must be seen again before
    // a key counts for the section.
    if (restarted) inSection = section == nullptr;
    if (!inSection) {
      inSection = line[0] == '[' && std::strcmp(line, header) == 0;
      continue;
    }
    if (section != nullptr && line[0] == '[') break;
    if (IsKeyLine(line, key, keyLen)) {
      found = line;
      break;
    }
  }

  std::string_view value;
  if (found != nullptr) value = IniKeyLineValue(found, scratch->data);
  zetini::CloseLines(&lines);
  return value;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// Clamped to the 32-bit range: the magnitude stops growing once past its limit.
int IniIntValue(std::string_view v) {
  std::size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) {
    negative = v[i] == '-';
    ++i;
  }
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT32_MIN) : INT32_MAX;
  std::int64_t magnitude = 0;
  for (; i < v.size() && IsDigit(v[i]); ++i) {
    magnitude = magnitude * 10 + (v[i] - '0');
    if (magnitude >= limit) {
      magnitude = limit;
      break;
    }
  }
  return static_cast<int>(negative ? -magnitude : magnitude);
}

namespace {

// '' gives 0; 'c' gives c; X'hh' or x'hh' gives the byte hh; anything else: the
// default.
unsigned char ValueToCharSpecial(std::string_view v, unsigned char defaultValue) {
  constexpr char q = '\'';
  if (v.size() == 2 && v[0] == q && v[1] == q) return 0;
  if (v.size() == 3 && v[0] == q && v[2] == q) return static_cast<unsigned char>(v[1]);
  if (v.size() == 5 && (v[0] == 'x' || v[0] == 'X') && v[1] == q && v[4] == q &&
      IsHexDigit(v[2]) && IsHexDigit(v[3])) {
    const char digits[3] = {v[2], v[3], '\0'};
    return static_cast<unsigned char>(ConvertHexToInt(digits));
  }
  return defaultValue;
}

// Copies text, cut to size-1 characters, into dest; terminates it and zero-fills
// dest to its size. Returns the length copied.
std::size_t CopyOut(char* dest, int size, std::string_view text) {
  if (size < 1) return 0;
  std::size_t cap = static_cast<std::size_t>(size) - 1;
  std::size_t n = text.size() < cap ? text.size() : cap;
  std::memcpy(dest, text.data(), n);
  std::memset(dest + n, 0, static_cast<std::size_t>(size) - n);
  return n;
}

std::string_view DefaultText(const char* defaultValue, int size) {
  if (defaultValue == nullptr || size < 1) return {};
  return std::string_view(defaultValue, strnlen(defaultValue, static_cast<std::size_t>(size)));
}

std::size_t GetString(IniFile* ini, const char* section, const char* key,
                      const char* defaultValue, char* dest, int size, const char* fileName,
                      const LogIniFileParms* parms) {
  if (size < 1) return 0;
  MyFile scratch;
  std::string_view v = FindValue(ini, section, key, fileName, &scratch, parms);
  return CopyOut(dest, size, v.empty() ? DefaultText(defaultValue, size) : v);
}

}  // namespace

bool IniIsCommentLine(const char* record) { return record[0] == '#' || record[0] == ';'; }

bool IniIsKeyLine(const char* line, const char* key) {
  return IsKeyLine(line, key, std::strlen(key));
}

std::string_view IniKeyLineValue(const char* line, char (&value)[INI_SLOT_SIZE]) {
  const char* eq = std::strchr(line, '=');
  if (eq == nullptr) return {};
  // line may be value itself: the move overlaps.
  std::size_t rawLen = strnlen(eq + 1, INI_SLOT_SIZE - 1);
  std::memmove(value, eq + 1, rawLen);
  value[rawLen] = '\0';
  Trim(value);
  return std::string_view(value);
}

// Exactly one character, upper-cased in the C locale; anything else: the default.
char IniCharValue(std::string_view v, char defaultValue) {
  if (v.size() != 1) return defaultValue;
  return AsciiUpper(v[0]);
}

int IniGetInt(IniFile* ini, const char* key, int defaultValue, const char* fileName,
              const LogIniFileParms* parms) {
  MyFile scratch;
  std::string_view v = FindValue(ini, nullptr, key, fileName, &scratch, parms);
  return v.empty() ? defaultValue : IniIntValue(v);
}

char IniGetChar(IniFile* ini, const char* key, char defaultValue, const char* fileName,
                const LogIniFileParms* parms) {
  MyFile scratch;
  return IniCharValue(FindValue(ini, nullptr, key, fileName, &scratch, parms), defaultValue);
}

unsigned char IniGetCharSpecial(IniFile* ini, const char* key, unsigned char defaultValue,
                                const char* fileName, const LogIniFileParms* parms) {
  MyFile scratch;
  return ValueToCharSpecial(FindValue(ini, nullptr, key, fileName, &scratch, parms),
                            defaultValue);
}

std::size_t IniGetString(IniFile* ini, const char* key, const char* defaultValue, char* dest,
                         int size, const char* fileName, const LogIniFileParms* parms) {
  return GetString(ini, nullptr, key, defaultValue, dest, size, fileName, parms);
}

int IniGetIntFromSection(IniFile* ini, const char* section, const char* key, int defaultValue,
                         const char* fileName, const LogIniFileParms* parms) {
  MyFile scratch;
  std::string_view v = FindValue(ini, section, key, fileName, &scratch, parms);
  return v.empty() ? defaultValue : IniIntValue(v);
}

char IniGetCharFromSection(IniFile* ini, const char* section, const char* key,
                           char defaultValue, const char* fileName,
                           const LogIniFileParms* parms) {
  MyFile scratch;
  return IniCharValue(FindValue(ini, section, key, fileName, &scratch, parms), defaultValue);
}

unsigned char IniGetCharSpecialFromSection(IniFile* ini, const char* section, const char* key,
                                           unsigned char defaultValue, const char* fileName,
                                           const LogIniFileParms* parms) {
  MyFile scratch;
  return ValueToCharSpecial(FindValue(ini, section, key, fileName, &scratch, parms),
                            defaultValue);
}

std::size_t IniGetStringFromSection(IniFile* ini, const char* section, const char* key,
                                    const char* defaultValue, char* dest, int size,
                                    const char* fileName, const LogIniFileParms* parms) {
  return GetString(ini, section, key, defaultValue, dest, size, fileName, parms);
}

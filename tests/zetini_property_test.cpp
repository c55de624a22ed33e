// Over generated configuration files (repeated sections, case variants of keys and
// sections, keys before any section, duplicate and near-miss keys, comments, blank
// lines, carriage returns, embedded NULs, lines longer than 2046 characters and
// their continuation pieces, key lines without '='), every getter gives what an
// independent model of the line and key rules gives: from the file read directly,
// and from a loaded handle, whose lookups normalise each value in place on the
// stored line, so that the model's lines change with them and the handle's lines
// equal the model's after every lookup.
#include <algorithm>
#include <cctype>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/zetini.hpp"
#include "common/zetini_internal.hpp"
#include "common/zetio.hpp"
#include "gtest/gtest.h"
#include "tests/support.hpp"

namespace {

using testing_support::TempDir;

// "K= x" spans an '=': its lines are also lines of "K" (as in "K= x = 1").
// "[A" is a key whose lines are headers too ("[A= B]" rewrites to "[A=B]").
const std::vector<std::string> kKeys = {"Key", "key", "LogMode", "Log", "LogModes",
                                        "Partner", "K", "n", "K= x", "[A"};
const std::vector<std::string> kSections = {"A",  "B", "default", "Default", "C:A",
                                            "A ", "",  "TO.QM1",  "A= B",    "A=B"};

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : rng_(seed) {}

  std::string File() {
    std::string out;
    int lines = Pick(1, 40);
    for (int i = 0; i < lines; ++i) {
      out += Line();
      out += (i + 1 == lines && Chance(4)) ? "" : LineEnd();
    }
    return out;
  }

 private:
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int oneIn) { return Pick(1, oneIn) == 1; }
  template <typename T>
  const T& Any(const std::vector<T>& v) {
    return v[static_cast<std::size_t>(Pick(0, static_cast<int>(v.size()) - 1))];
  }

  std::string LineEnd() {
    switch (Pick(0, 5)) {
      case 0: return "\r\n";
      case 1: return "\rdropped=1\n";
      default: return "\n";
    }
  }

  std::string Key() {
    std::string k = Any(kKeys);
    switch (Pick(0, 9)) {
      case 0: return " " + k;             // indented
      case 1: return k + "s";             // longer key
      case 2: return k + "\t";            // tab after the key
      default: return k;
    }
  }

  std::string Value() {
    static const std::vector<std::string> values = {
        "12", " -3 ", "2147483648", "-99999999999", "12abc", "abc", "", "   ", "d", " D ",
        "Verbose", "v", "''", "'a'", "' '", "'  '", "X'41'", "x'7f'", "X'4G'", "'ab'",
        "a  \t b", "a=b", "x = 1", "'#x' ; y", "\xe9", "x\xff y", "[A]"};
    std::string v = Any(values);
    if (Chance(8)) v += std::string(static_cast<std::size_t>(Pick(0, 30)), ' ');
    return v;
  }

  std::string KeyLine() {
    static const std::vector<std::string> seps = {"=", " = ", "= ", " x =", " =", "==", " a=b="};
    return Key() + Any(seps) + Value();
  }

  std::string Line() {
    switch (Pick(0, 19)) {
      case 0: return "[" + Any(kSections) + "]";
      case 1: return "[" + Any(kSections) + "] ";
      case 2: return "#" + KeyLine();
      case 3: return ";" + KeyLine();
      case 4: return " #" + KeyLine();
      case 5: return "";
      case 6: return "   ";
      case 7: return Key() + " on";  // a key line without '='
      case 8: return Any(kKeys);     // the key and nothing after it
      case 9: {                      // long value: cut into pieces of 2046
        std::string v(static_cast<std::size_t>(Pick(2030, 4200)), 'v');
        for (int i = 0; i < 10; ++i) v[static_cast<std::size_t>(Pick(0, 2029))] = ' ';
        return Any(kKeys) + "=" + v;
      }
      case 10: {  // a piece after the first 2046 characters that is itself a key line,
                  // a comment or a header
        static const std::vector<std::string> tails = {"Key=tail", "#Key=c", "[B]", "n=5"};
        return std::string(2046, 'f') + Any(tails);
      }
      case 11: return "[" + Any(kSections);  // no closing bracket
      case 12: {  // an embedded NUL ends the record
        std::string l = KeyLine();
        l.insert(static_cast<std::size_t>(Pick(0, static_cast<int>(l.size()))), 1, '\0');
        return l;
      }
      case 13: return "[A=" + Value() + "]";  // a header that is a line of the key "[A"
      default: return KeyLine();
    }
  }

  std::mt19937 rng_;
};

// ---- An independent model of the line and key rules ------------------------------

std::vector<std::string> ModelLines(const std::string& content) {
  std::vector<std::string> kept;
  std::size_t pos = 0;
  while (pos < content.size()) {
    // One record: at most 2046 bytes, ending after a line feed.
    std::size_t end = pos;
    while (end < content.size() && end - pos < 2046) {
      if (content[end++] == '\n') break;
    }
    std::string record = content.substr(pos, end - pos);
    pos = end;
    record.resize(std::min(record.size(), record.find('\0')));
    std::size_t cut = record.find('\r');
    if (cut == std::string::npos) cut = record.find('\n');
    if (cut != std::string::npos) record.resize(cut);
    if (record.empty() || record[0] == '#' || record[0] == ';') continue;
    kept.push_back(record);
  }
  return kept;
}

std::string ModelTrim(const std::string& s) {
  auto ws = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::string out;
  bool pending = false;
  for (char c : s) {
    if (ws(c)) {
      pending = !out.empty();
      continue;
    }
    if (pending) out += ' ';
    pending = false;
    out += c;
  }
  return out;
}

// The value of key, as the getters find it. With normalise, the value is
// normalised in place on the model's line, as a memory-mode lookup does.
std::optional<std::string> ModelValue(std::vector<std::string>* lines,
                                      const std::string* section, const std::string& key,
                                      bool normalise) {
  std::size_t i = 0;
  if (section != nullptr) {
    const std::string header = "[" + *section + "]";
    while (i < lines->size() && (*lines)[i] != header) ++i;
    if (i == lines->size()) return std::nullopt;
    ++i;
  }
  for (; i < lines->size(); ++i) {
    std::string& l = (*lines)[i];
    if (section != nullptr && l[0] == '[') return std::nullopt;
    if (l.compare(0, key.size(), key) != 0 || l.size() <= key.size()) continue;
    if (l[key.size()] != ' ' && l[key.size()] != '=') continue;
    std::size_t eq = l.find('=');
    if (eq == std::string::npos) return std::nullopt;
    std::string v = ModelTrim(l.substr(eq + 1));
    if (normalise) l = l.substr(0, eq + 1) + v;
    if (v.empty()) return std::nullopt;
    return v;
  }
  return std::nullopt;
}

// The special-character forms: '' is 0, 'c' is c, X'hh' (x'hh') the byte hh.
unsigned char ModelSpecial(const std::optional<std::string>& v, unsigned char dflt) {
  if (!v) return dflt;
  const std::string& s = *v;
  if (s == "''") return 0;
  if (s.size() == 3 && s[0] == '\'' && s[2] == '\'') return static_cast<unsigned char>(s[1]);
  if (s.size() == 5 && (s[0] == 'x' || s[0] == 'X') && s[1] == '\'' && s[4] == '\'' &&
      std::isxdigit(static_cast<unsigned char>(s[2])) &&
      std::isxdigit(static_cast<unsigned char>(s[3]))) {
    return static_cast<unsigned char>(std::stoi(s.substr(2, 2), nullptr, 16));
  }
  return dflt;
}

// ---- The property ------------------------------------------------------------------

struct Answers {
  int i;
  char c;
  unsigned char s;
  std::string text;
  std::size_t length;
  bool operator==(const Answers&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Answers& a) {
  return os << "{int " << a.i << ", char " << static_cast<int>(a.c) << ", special "
            << static_cast<int>(a.s) << ", text " << ::testing::PrintToString(a.text)
            << ", length " << a.length << "}";
}

Answers Ask(IniFile* h, const std::string* section, const std::string& key, const char* file,
            const LogIniFileParms* parms) {
  Answers a;
  std::vector<char> buf(2047);
  const char* k = key.c_str();
  if (section == nullptr) {
    a.i = IniGetInt(h, k, -77, file, parms);
    a.c = IniGetChar(h, k, '?', file, parms);
    a.s = IniGetCharSpecial(h, k, 0xAA, file, parms);
    a.length = IniGetString(h, k, "(default)", buf.data(), 2047, file, parms);
  } else {
    const char* s = section->c_str();
    a.i = IniGetIntFromSection(h, s, k, -77, file, parms);
    a.c = IniGetCharFromSection(h, s, k, '?', file, parms);
    a.s = IniGetCharSpecialFromSection(h, s, k, 0xAA, file, parms);
    a.length = IniGetStringFromSection(h, s, k, "(default)", buf.data(), 2047, file, parms);
  }
  a.text = buf.data();
  return a;
}

// What Ask gives by the model: its four lookups in the order Ask makes them, each
// normalising in place when normalise is set.
Answers Expected(std::vector<std::string>* lines, const std::string* section,
                 const std::string& key, bool normalise) {
  Answers a;
  std::optional<std::string> v = ModelValue(lines, section, key, normalise);
  a.i = v ? IniIntValue(*v) : -77;
  v = ModelValue(lines, section, key, normalise);
  a.c = v ? IniCharValue(*v, '?') : '?';
  v = ModelValue(lines, section, key, normalise);
  a.s = ModelSpecial(v, 0xAA);
  v = ModelValue(lines, section, key, normalise);
  a.text = v.value_or("(default)");
  a.length = a.text.size();
  return a;
}

TEST(IniModesProperty, LoadedAndDirectLookupsGiveTheModelsAnswersOnGeneratedFiles) {
  TempDir dir;
  LogIniFileParms parms{};
  SetDefaultLogIniFileParms(&parms, LOG_LEVEL_NORMAL, 16);
  const std::string log = dir.path() + "property.log";
  std::snprintf(parms.LogFile, sizeof parms.LogFile, "%s", log.c_str());

  Generator gen(20240611u);
  constexpr int kFiles = 400;
  int loadedFiles = 0;
  for (int f = 0; f < kFiles; ++f) {
    // Every twentieth file is long, so that records cross the load's read blocks.
    std::string content = gen.File();
    while (f % 20 == 19 && content.size() < 3 * zetini::kLoadBlockBytes) content += gen.File();
    const std::string path = dir.Write("gen.ini", content);
    IniFile ini{};
    ini.TrackModTime = 'N';
    if (IniInitFile(&parms, path.c_str(), &ini) == INI_OK) ++loadedFiles;
    const std::vector<std::string> fileLines = ModelLines(content);
    std::vector<std::string> stored = fileLines;  // as the loaded handle's lookups leave it
    if (ini.pIF != nullptr) {
      ASSERT_EQ(ini.LineCount, static_cast<int>(fileLines.size())) << "file " << f;
      ASSERT_EQ(testing_support::StoredLines(ini), fileLines) << "file " << f;
    }

    std::vector<const std::string*> scopes = {nullptr};
    for (const auto& s : kSections) scopes.push_back(&s);
    for (const std::string* scope : scopes) {
      for (const auto& key : kKeys) {
        auto where = [&] {
          return "file " + std::to_string(f) + " key " + ::testing::PrintToString(key) +
                 (scope ? " section " + ::testing::PrintToString(*scope) : " whole file") +
                 "\n" + ::testing::PrintToString(content.substr(0, 3000));
        };
        std::vector<std::string> unchanged = fileLines;
        ASSERT_EQ(Ask(nullptr, scope, key, path.c_str(), &parms),
                  Expected(&unchanged, scope, key, false))
            << where();
        if (ini.pIF == nullptr) continue;
        ASSERT_EQ(Ask(&ini, scope, key, path.c_str(), &parms),
                  Expected(&stored, scope, key, true))
            << where();
        ASSERT_EQ(testing_support::StoredLines(ini), stored) << where();
      }
    }
    IniTermFile(&parms, &ini);
  }
  EXPECT_GT(loadedFiles, kFiles / 2) << "the generator should mostly make loadable files";
  // Only the files that keep no line log, each its two error lines; no lookup logs.
  int errors = 0;
  for (const std::string& l : testing_support::ReadLines(log)) {
    EXPECT_TRUE(l.find("No valid lines in the IniFile=") != std::string::npos ||
                l.find("pINI->pIF is NULL") != std::string::npos)
        << l;
    ++errors;
  }
  EXPECT_EQ(errors, 2 * (kFiles - loadedFiles));
}

}  // namespace

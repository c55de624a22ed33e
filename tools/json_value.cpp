/*
 * Parses a JSON text by recursive descent into a tree of Value, and looks members up in it. The
 * free function Parse resets the result and hands it to a Reader, which reads one value and
 * accepts only white space after it. The Reader's methods share the offset at_, which moves past
 * what they consume, and a false return goes straight up to the caller with the message in error_.
 * ReadBack stands apart from the parser and turns raw bytes into UTF-8 text.
 */
#include "tools/json_value.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/zetcmn/json.hpp"

namespace json {

namespace {

// Bounds the recursion through Object and Array. The outermost value has depth 0, so 65 nested
// empty arrays pass, while a value inside the 65th has depth 65 and fails.
constexpr int kMaxDepth = 64;

// Good for one document, as at_ and error_ are not reset. It keeps a view, so the text must
// outlive it.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  bool Document(Value* out) {
    Space();
    if (!Parse(out, 0)) return false;
    Space();
    return at_ == s_.size() || Fail("text after the value");
  }
  const std::string& error() const { return error_; }

 private:
  // Returns false so that callers can return its result directly. The first message stays; its
  // offset counts bytes from 0 to where reading stopped, which can lie just past the bad
  // character.
  bool Fail(const char* why) {
    if (error_.empty()) error_ = std::string(why) + " at offset " + std::to_string(at_);
    return false;
  }
  void Space() {
    while (at_ < s_.size() &&
           (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) {
      ++at_;
    }
  }
  // Does not look at what follows the word: "truex" passes here and fails in the caller, which
  // finds the x.
  bool Literal(std::string_view word) {
    if (s_.substr(at_, word.size()) != word) return Fail("unknown literal");
    at_ += word.size();
    return true;
  }

  // Chooses by the first character, so white space must be skipped before. *out must be fresh,
  // because String appends and Object checks new names against the members already there.
  bool Parse(Value* out, int depth) {
    if (depth > kMaxDepth) return Fail("nested too deeply");
    if (at_ >= s_.size()) return Fail("value expected");
    switch (s_[at_]) {
      case '{': return Object(out, depth);
      case '[': return Array(out, depth);
      case '"': out->kind = Value::kString; return String(&out->text);
      case 't': out->kind = Value::kBool; out->boolean = true; return Literal("true");
      case 'f': out->kind = Value::kBool; out->boolean = false; return Literal("false");
      case 'n': out->kind = Value::kNull; return Literal("null");
      default: return Number(out);
    }
  }

  bool Object(Value* out, int depth) {
    out->kind = Value::kObject;
    ++at_;
    Space();
    if (at_ < s_.size() && s_[at_] == '}') {
      ++at_;
      return true;
    }
    for (;;) {
      Space();
      if (at_ >= s_.size() || s_[at_] != '"') return Fail("member name expected");
      std::string name;
      if (!String(&name)) return false;
      if (out->Find(name) != nullptr) return Fail("duplicate member name");
      Space();
      if (at_ >= s_.size() || s_[at_] != ':') return Fail("':' expected");
      ++at_;
      Space();
      // The value is parsed in place. The recursion adds only to the new member's own children, so
      // the pointer into this list stays valid.
      out->members.push_back(Member{std::move(name), Value{}});
      if (!Parse(&out->members.back().second, depth + 1)) return false;
      Space();
      if (at_ < s_.size() && s_[at_] == ',') {
        ++at_;
        // A name must follow the comma, so {"a":1,} fails.
        continue;
      }
      if (at_ < s_.size() && s_[at_] == '}') {
        ++at_;
        return true;
      }
      return Fail("',' or '}' expected");
    }
  }

  bool Array(Value* out, int depth) {
    out->kind = Value::kArray;
    ++at_;
    Space();
    if (at_ < s_.size() && s_[at_] == ']') {
      ++at_;
      return true;
    }
    for (;;) {
      Space();
      out->items.emplace_back();
      // After a comma, a closing bracket reaches Number and fails as "value expected", which
      // refuses [1,].
      if (!Parse(&out->items.back(), depth + 1)) return false;
      Space();
      if (at_ < s_.size() && s_[at_] == ',') {
        ++at_;
        continue;
      }
      if (at_ < s_.size() && s_[at_] == ']') {
        ++at_;
        return true;
      }
      return Fail("',' or ']' expected");
    }
  }

  bool Hex4(std::uint32_t* cp) {
    if (at_ + 4 > s_.size()) return Fail("short \\u escape");
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[at_++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return Fail("bad \\u escape");
    }
    *cp = v;
    return true;
  }

  // U+20AC, for example, becomes E2 82 AC. Surrogates do not get here: String joins a pair first
  // and refuses a lone one.
  static void PutUtf8(std::uint32_t cp, std::string* out) {
    if (cp < 0x80) {
      *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      *out += static_cast<char>(0xC0 | (cp >> 6));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *out += static_cast<char>(0xE0 | (cp >> 12));
      *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (cp >> 18));
      *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  bool String(std::string* out) {
    ++at_;  // the opening quote
    for (;;) {
      if (at_ >= s_.size()) return Fail("unterminated string");
      const unsigned char c = static_cast<unsigned char>(s_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return Fail("control character in a string");
      if (c != '\\') {
        // Copies one whole UTF-8 sequence at a time; length 0 means that none starts here.
        const std::size_t len = Utf8SequenceLength(s_.substr(at_));
        if (len == 0) return Fail("invalid UTF-8 in a string");
        out->append(s_.data() + at_, len);
        at_ += len;
        continue;
      }
      if (++at_ >= s_.size()) return Fail("unterminated escape");
      const char e = s_[at_++];
      switch (e) {
        case '"': *out += '"'; break;
        case '\\': *out += '\\'; break;
        case '/': *out += '/'; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!Hex4(&cp)) return false;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return Fail("lone low surrogate");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low = 0;
            if (s_.substr(at_, 2) != "\\u") return Fail("lone high surrogate");
            at_ += 2;
            if (!Hex4(&low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail("lone high surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          PutUtf8(cp, out);
          break;
        }
        default: return Fail("unknown escape");
      }
    }
  }

  // Also receives any character that starts no other value, hence its "value expected".
  bool Number(Value* out) {
    const std::size_t start = at_;
    auto digits = [&] {
      const std::size_t from = at_;
      while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
      return at_ > from;
    };
    if (at_ < s_.size() && s_[at_] == '-') ++at_;
    // A leading zero stands alone: in "01" reading stops after the 0, and the caller refuses the
    // 1.
    if (at_ < s_.size() && s_[at_] == '0') {
      ++at_;
    } else if (!digits()) {
      return Fail("value expected");
    }
    bool integral = true;
    if (at_ < s_.size() && s_[at_] == '.') {
      ++at_;
      integral = false;
      if (!digits()) return Fail("digits expected after '.'");
    }
    if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
      ++at_;
      integral = false;
      if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) ++at_;
      if (!digits()) return Fail("digits expected in the exponent");
    }
    // strtod and strtoll need a terminated string, which a view does not promise.
    const std::string text(s_.substr(start, at_ - start));
    out->kind = Value::kNumber;
    out->number = std::strtod(text.c_str(), nullptr);
    if (integral) {
      // strtoll reports overflow through errno but does not clear it on success.
      // 9223372036854775808 therefore keeps only its double; 1.0 and 1e3 are not tried as integers
      // at all.
      errno = 0;
      const long long v = std::strtoll(text.c_str(), nullptr, 10);
      if (errno == 0) {
        out->integral = true;
        out->integer = v;
      }
    }
    return true;
  }

  std::string_view s_;
  // Never exceeds s_.size(), as substr would throw beyond it.
  std::size_t at_ = 0;
  std::string error_;
};

}  // namespace

// The pointer leads into members and lasts only while that list is unchanged.
const Value* Value::Find(std::string_view name) const {
  for (const auto& m : members) {
    if (m.first == name) return &m.second;
  }
  return nullptr;
}

// An absent member, one of another kind and an empty string all give ""; Find tells them apart.
std::string Value::Text(std::string_view name) const {
  const Value* v = Find(name);
  return v != nullptr && v->kind == kString ? v->text : std::string();
}

std::string ReadBack(std::string_view raw) {
  std::string out;
  while (!raw.empty()) {
    const std::size_t len = Utf8SequenceLength(raw);
    if (len > 0) {
      out.append(raw.data(), len);
      raw.remove_prefix(len);
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(raw[0]);
    // A byte that starts no valid sequence is taken as the code point of the same number: E9
    // becomes C3 A9. Two bytes suffice up to FF.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
    raw.remove_prefix(1);
  }
  return out;
}

// After a failure *out holds what was read up to that point. error may be null.
bool Parse(std::string_view text, Value* out, std::string* error) {
  *out = Value{};
  Reader reader(text);
  if (reader.Document(out)) return true;
  if (error != nullptr) *error = reader.error();
  return false;
}

}  // namespace json

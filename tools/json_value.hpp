// A strict reader of one JSON value, for the tools that read the exit's JSON log
// records: RFC 8259 syntax only, strings of valid UTF-8 with every escape decoded,
// no duplicate member names, nesting at most 64 deep.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace json {

struct Member;

struct Value {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = kNull;
  bool boolean = false;
  bool integral = false;      // a number without fraction or exponent that fits below
  long long integer = 0;
  double number = 0;
  std::string text;           // a string, decoded
  std::vector<Value> items;   // an array
  std::vector<Member> members;  // an object, in order

  // The member named name of an object, or null.
  const Value* Find(std::string_view name) const;
  // The string member named name, or "" when there is none.
  std::string Text(std::string_view name) const;
};

// A member of an object: its name and its value.
struct Member {
  std::string first;
  Value second;
};

// The text a reader gives back for raw bytes written as JsonEscapePiece writes
// them: valid UTF-8 as it is, each byte that begins no valid sequence as the code
// point of its value, in UTF-8.
std::string ReadBack(std::string_view raw);

// Parses text as exactly one value, white space around it allowed. False, with a
// short reason in *error, for anything else.
bool Parse(std::string_view text, Value* out, std::string* error);

}  // namespace json

// A strict reader of one JSON value, for the tools that read the exit's JSON log
// records: RFC 8259 syntax only, strings of valid UTF-8 with every escape decoded,
// no duplicate member names, nesting at most 64 deep.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json {

struct Value {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = kNull;
  bool boolean = false;
  bool integral = false;      // a number without fraction or exponent that fits below
  long long integer = 0;
  double number = 0;
  std::string text;           // a string, decoded
  std::vector<Value> items;   // an array
  std::vector<std::pair<std::string, Value>> members;  // an object, in order

  // The member named name of an object, or null.
  const Value* Find(std::string_view name) const;
  // The string member named name, or "" when there is none.
  std::string Text(std::string_view name) const;
};

// Parses text as exactly one value, white space around it allowed. False, with a
// short reason in *error, for anything else.
bool Parse(std::string_view text, Value* out, std::string* error);

}  // namespace json

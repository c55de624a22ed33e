// The JSON writer of talvek-check: text escaped as a JSON string's body, and the
// dry run's report (tools/check_report.hpp) as one JSON object.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace check {

struct Report;

// text as the body of a JSON string, as JsonEscapePiece writes each character:
// quotes, backslashes, control characters and line separators escaped, other valid
// UTF-8 kept, every byte of an invalid sequence written as the code point of the
// same value.
std::string JsonEscape(const std::string& text);

// s as a JSON string, quotes included.
std::string Quoted(const std::string& s);

// items as a JSON array of strings, onto out.
void PrintJsonList(std::ostream& out, const std::vector<std::string>& items);

// The members of the report's channel object that name the channel offered
// ("type" to "remote_user"), onto out, without braces.
void PrintChannelMembers(std::ostream& out, const Report& r);

// The report as one JSON object on a line of its own, on standard output.
void PrintJson(const Report& r);

}  // namespace check

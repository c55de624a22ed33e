// What the section fuzz targets ask: names and section types taken from the input's
// own headers, and the check that reports a wrong answer with the query that gave it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline void Check(bool ok, const char* what, const std::string& name, char type) {
  if (ok) return;
  std::fprintf(stderr, "%s: name '%s', type 0x%02x\n", what, name.c_str(),
               static_cast<unsigned char>(type));
  std::abort();
}

using Query = std::pair<std::string, char>;  // name, section type

// Adds the query unless it is there already or v holds limit of them.
inline void AddUnique(std::vector<Query>* v, std::string_view name, char type,
                      std::size_t limit) {
  name = name.substr(0, name.find('\0'));  // a name ends at its first NUL
  if (v->size() >= limit) return;
  for (const auto& q : *v)
    if (q.first == name && q.second == type) return;
  v->emplace_back(std::string(name), type);
}

// Names as the input's headers suggest them, up to limit queries in all: the text
// inside the brackets, read as a regular and, for "[c:", as a special section; plus
// each header's text as a name to match against the patterns.
inline void Candidates(std::string_view input, std::vector<Query>* queries, std::size_t limit) {
  for (int line = 0; line < 32 && !input.empty(); ++line) {
    const std::size_t end = input.find_first_of("\r\n");
    const std::string_view l = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    if (l.empty() || l[0] != '[') continue;
    AddUnique(queries, l.size() >= 2 ? l.substr(1, l.size() - 2) : "", ' ', limit);
    if (l.size() >= 3 && l[2] == ':') {
      AddUnique(queries, l.size() >= 4 ? l.substr(3, l.size() - 4) : "", l[1], limit);
      AddUnique(queries, l.substr(3), l[1], limit);
    }
    AddUnique(queries, l.substr(1), ' ', limit);
  }
}

// Longest name the pattern operations (wildcard query, extractions) are given; a
// longer candidate is cut to it there, and only the exact query takes it whole. The
// matcher's work grows with the pattern length times the name length: a 2000-byte
// header with a star against a 2000-byte name costs some 50 ms per pass in this
// build, which would leave a target a few runs per second on such inputs. The
// patterns themselves (the headers) keep their full length, up to the 2046 bytes of
// a kept line.
inline constexpr std::size_t kMatchedNameLength = 64;

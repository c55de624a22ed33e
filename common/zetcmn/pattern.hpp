// Wildcard pattern matching: the pattern language ('*', '?', '#', '@', sets, '\'),
// the matcher with its result codes, the pattern checker, the logging wrapper and
// the ';'-separated list filter used by the admission rules.
#pragma once

struct LogIniFileParms;

// Matche results.
inline constexpr int MATCH_VALID = 1;    // the text matches
inline constexpr int MATCH_END = 2;      // pattern ended while text remained
inline constexpr int MATCH_ABORT = 3;    // text ended while pattern remained
inline constexpr int MATCH_RANGE = 4;    // a set did not accept the character
inline constexpr int MATCH_LITERAL = 5;  // a literal, '#' or '@' did not accept it
inline constexpr int MATCH_PATTERN = 6;  // the pattern is malformed

// IsValidPattern codes.
inline constexpr int PATTERN_VALID = 0;
inline constexpr int PATTERN_ESC = -1;    // '\' at the end
inline constexpr int PATTERN_RANGE = -2;  // range without upper bound
inline constexpr int PATTERN_CLOSE = -3;  // set not closed
inline constexpr int PATTERN_EMPTY = -4;  // empty set

int IsPattern(const char* text);
int IsValidPattern(const char* pattern, int* code);
int Matche(const char* pattern, const char* text);
int MatcheAfterStar(const char* pattern, const char* text);
int Match(const char* pattern, const char* text);
// 0 on a match, 8 otherwise; one line at level V and up explains the result.
int MatcheWrapper(const char* text, const char* pattern, const char* label,
                  const LogIniFileParms* parms);
// 0 if text matches one of the ';'-separated patterns (or the list is exactly
// "*"), 8 if not.
int FilterStringAgainstPattern(const char* text, const char* patternList, const char* label,
                               const LogIniFileParms* parms);

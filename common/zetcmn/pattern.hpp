// Wildcard pattern matching: the pattern language ('*', '?', '#', '@', sets, '\'),
// the matcher with its result codes, the pattern checker, the logging wrapper and
// the ';'-separated list filter used by the admission rules. Matche is the design's
// name for the matcher of one text against one pattern.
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

// 1 if text holds any of the special characters '#', '*', '?', '@', '[' or '\',
// else 0.
int IsPattern(const char* text);
// 1 if pattern is well formed (*code = PATTERN_VALID), else 0 with *code set to the
// first fault found. Does not look at '!' or '^', so "[!]" passes although Matche
// rejects it. REQUIRES: code is not null.
int IsValidPattern(const char* pattern, int* code);
// Matches the whole text against pattern; returns one of the MATCH_ codes. The
// work is bounded by the pattern length times the text length, and the recursion
// depth by the number of runs of '*' in the pattern.
int Matche(const char* pattern, const char* text);
// Matche for a pattern rest that starts at a '*'. Returns only MATCH_VALID,
// MATCH_ABORT or MATCH_PATTERN.
int MatcheAfterStar(const char* pattern, const char* text);
// 1 if Matche gives MATCH_VALID, else 0.
int Match(const char* pattern, const char* text);
// Note the order: the text comes first here. 0 on a match, 8 otherwise; at level V
// and up one line, naming label, text and pattern, explains the result.
int MatcheWrapper(const char* text, const char* pattern, const char* label,
                  const LogIniFileParms* parms);
// The list filter's token buffer: a pattern of a list holds at most
// PATTERN_TOKEN_SIZE - 1 characters.
inline constexpr int PATTERN_TOKEN_SIZE = 256;
// NextListPattern results.
inline constexpr int PATTERN_LIST_END = 0;       // no pattern left
inline constexpr int PATTERN_LIST_TOKEN = 1;     // token holds the next pattern, trimmed
inline constexpr int PATTERN_LIST_TOO_LONG = 2;  // the next entry does not fit token
// Takes the next entry of the ';'-separated list at *rest as the list filter takes
// it: moves *rest past the entry and the separators after it and sets *length to
// the entry's length before trimming. For PATTERN_LIST_TOO_LONG token is empty;
// for PATTERN_LIST_END nothing changes but *length.
int NextListPattern(const char** rest, char (&token)[PATTERN_TOKEN_SIZE], int* length);
// What a pattern check code (IsValidPattern) says is wrong, as a phrase: "a '\' ends
// the pattern", ...; "" for PATTERN_VALID.
const char* PatternFaultText(int code);
// The list that FilterStringAgainstPattern takes as matching every text.
inline constexpr char PATTERN_MATCH_EVERYTHING[] = "*";
// 0 if text matches one of the ';'-separated patterns, each trimmed of whitespace,
// or the list is exactly "*"; 8 if not, also for an empty list. A list entry longer
// than 255 characters is one pattern that matches nothing, reported by an error
// line at every level.
int FilterStringAgainstPattern(const char* text, const char* patternList, const char* label,
                               const LogIniFileParms* parms);
// The list walk of FilterStringAgainstPattern with a say over each entry: for every
// trimmed entry of the list, entryMatcher (when not null) returns 0 when the entry
// accepts text, 8 when it does not (it writes its own lines), or
// LIST_ENTRY_PATTERN when the entry is to be matched as a wildcard pattern, as the
// filter matches it. context is passed on untouched. With a null entryMatcher, or
// one that returns LIST_ENTRY_PATTERN for every entry, the answer and every line
// are those of FilterStringAgainstPattern.
inline constexpr int LIST_ENTRY_PATTERN = -1;
using ListEntryMatcher = int (*)(const char* entry, const char* text, const char* label,
                                 const LogIniFileParms* parms, const void* context);
int FilterStringAgainstList(const char* text, const char* list, const char* label,
                            const LogIniFileParms* parms, ListEntryMatcher entryMatcher,
                            const void* context);

// String and path utilities: a separator tokeniser, bounded in-place replacement,
// copying builders and two path helpers. All work on caller-owned buffers and never
// write outside the size they are given.
#pragma once

#include <cstddef>

struct LogIniFileParms;

// Copies the next token of s (up to a character of brk, the end, or toklen-1
// characters) into tok and terminates it. Returns where the next call continues,
// or null when there is no token (s, tok or brk null, or s empty). A token that
// fills tok continues as the next token; after a separator, the whole run of
// separators is skipped. A toklen below 2 holds no character: nothing is copied
// (tok is only terminated when toklen is 1) and the result is null.
char* stptok(const char* s, char* tok, std::size_t toklen, const char* brk);

// Replaces the first occurrence of oldText in str (a buffer of bufsiz bytes).
// Returns str when there is none (an empty or null oldText has none), null (str
// unchanged) when the result would not fit or newText is null, else a pointer just
// after the inserted newText.
char* strrepl(char* str, std::size_t bufsiz, const char* oldText, const char* newText);

// Replaces every occurrence of token, left to right, without expanding the value
// again; stops silently at the first replacement that would not fit, leaving it and
// the rest as they were. Logs its entry at the debug level. str may be null.
void TokenReplacement(char* str, std::size_t bufsiz, const char* token, const char* value,
                      const LogIniFileParms* parms);

// A token of a template and its value; a null value leaves the token in place.
struct TokenValue {
  const char* token;
  const char* value;
};
inline constexpr std::size_t REPLACE_TOKENS_MAX = 32;

// Replaces the tokens of str (a buffer of bufsiz bytes) in one pass, left to right:
// at each position the first token of the table that starts there is replaced by
// its value and the scan goes on after the inserted value, so text that a value
// brings in is never scanned again (a value holding a token stays as it is). A
// replacement that would make the text longer than bufsiz-1 characters (the rest of
// the template counted as it stands) is not made: that token stays, with every
// later occurrence of it, and the other tokens go on. Empty tokens, and rows beyond
// REPLACE_TOKENS_MAX, are never replaced. Logs its entry at the debug level (parms
// null: logs nothing). str may be null.
void ReplaceTokens(char* str, std::size_t bufsiz, const TokenValue* tokens, std::size_t count,
                   const LogIniFileParms* parms);

// dst (dstLen bytes) receives src with every occurrence of find replaced by repl,
// left to right, occurrences not overlapping; an empty find replaces nothing. The
// result is cut to dstLen-1 characters and the rest of dst up to dstLen is NUL.
// Null src, find or repl leave dst empty; dst null or dstLen <= 0: nothing written.
// REQUIRES: dst does not overlap src, find or repl.
void ReplaceString(char* dst, const char* src, int dstLen, const char* find, const char* repl);

// dst receives the concatenation of the sources up to the first null pointer.
// REQUIRES: dst is large enough (unbounded by design; prefer CopyText).
char* xstrcat(char* dst, ...) __attribute__((sentinel));

// Appends '/' to a non-empty path that does not end in one.
// REQUIRES: room for one more character.
void AddTrailingSlashToPath(char* path);
// name becomes prefix followed by the previous name, of which at most the first 559
// characters are kept.
// REQUIRES: name holds strlen(prefix) + strlen(name) + 1 bytes.
void PrefixPathToFileName(char* name, const char* prefix);

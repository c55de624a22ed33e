// String and path utilities: a separator tokeniser, bounded in-place replacement,
// copying builders and two path helpers. All work on caller-owned buffers and never
// write outside the size they are given.
#pragma once

#include <cstddef>

struct LogIniFileParms;

// Copies the next token of s (up to a character of brk, the end, or toklen-1
// characters) into tok and terminates it. Returns where the next call continues,
// or null when there is no token (s, tok or brk null, or s empty). A token that
// fills tok continues as the next token.
char* stptok(const char* s, char* tok, std::size_t toklen, const char* brk);

// Replaces the first occurrence of oldText in str (a buffer of bufsiz bytes).
// Returns str when there is none, null (str unchanged) when the result would not
// fit, else a pointer just after the inserted newText.
char* strrepl(char* str, std::size_t bufsiz, const char* oldText, const char* newText);

// Replaces every occurrence of token, left to right, without expanding the value
// again; stops silently at the first replacement that would not fit.
void TokenReplacement(char* str, std::size_t bufsiz, const char* token, const char* value,
                      const LogIniFileParms* parms);

// dst (dstLen bytes) receives src with every occurrence of find replaced by repl.
// Never writes beyond dstLen bytes; the result is always terminated.
void ReplaceString(char* dst, const char* src, int dstLen, const char* find, const char* repl);

// dst receives the concatenation of the sources up to the first null pointer.
// REQUIRES: dst is large enough (unbounded by design; prefer CopyText).
char* xstrcat(char* dst, ...);

// Appends '/' to a non-empty path that does not end in one.
// REQUIRES: room for one more character.
void AddTrailingSlashToPath(char* path);
// name becomes prefix followed by the previous name.
// REQUIRES: name holds strlen(prefix) + strlen(name) + 1 bytes.
void PrefixPathToFileName(char* name, const char* prefix);

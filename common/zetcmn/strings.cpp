#include "common/zetcmn/strings.hpp"

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "common/fixed.hpp"
#include "common/zetio.hpp"

namespace {

constexpr char kUnit[] = "common/zetcmn";

// What one replacement attempt did.
enum class Replaced { kNoOccurrence, kNoRoom, kDone };

// Replaces the first occurrence of oldText in str (a buffer of bufsiz bytes). On
// kDone *next points just after the inserted text. An empty or null oldText has no
// occurrence: it would "occur" at every position and never let a repeated
// replacement advance. Writes stay within the strlen of the result plus one, which
// is checked against bufsiz before anything moves.
Replaced ReplaceFirst(char* str, std::size_t bufsiz, const char* oldText, const char* newText,
                      char** next) {
  if (oldText == nullptr || oldText[0] == '\0') return Replaced::kNoOccurrence;
  char* hit = std::strstr(str, oldText);
  if (hit == nullptr) return Replaced::kNoOccurrence;
  if (newText == nullptr) return Replaced::kNoRoom;

  const std::size_t len = std::strlen(str);
  const std::size_t oldLen = std::strlen(oldText);
  const std::size_t newLen = std::strlen(newText);
  // len >= oldLen because oldText occurs in str, so this cannot wrap.
  if (len - oldLen + newLen + 1 > bufsiz) return Replaced::kNoRoom;

  char* tail = hit + oldLen;
  std::memmove(hit + newLen, tail, len - static_cast<std::size_t>(tail - str) + 1);
  std::memcpy(hit, newText, newLen);
  *next = hit + newLen;
  return Replaced::kDone;
}

// A plain loop rather than strchr: separator sets are a character or two, and the
// call costs more than the search.
bool IsSeparator(char c, const char* brk) {
  if (c == '\0') return false;
  for (; *brk != '\0'; ++brk) {
    if (*brk == c) return true;
  }
  return false;
}

}  // namespace

char* stptok(const char* s, char* tok, std::size_t toklen, const char* brk) {
  if (s == nullptr || tok == nullptr || brk == nullptr || s[0] == '\0') return nullptr;
  // A buffer without room for one character cannot carry a token; answering
  // "no further token" keeps a caller's loop from spinning on the same position.
  if (toklen < 2) {
    if (toklen == 1) tok[0] = '\0';
    return nullptr;
  }

  std::size_t n = 0;
  while (n < toklen - 1 && s[n] != '\0' && !IsSeparator(s[n], brk)) {
    tok[n] = s[n];
    ++n;
  }
  tok[n] = '\0';

  const char* rest = s + n;
  // End of text, or a full token: nothing consumed beyond the copy, so an
  // over-long token continues as the next one.
  if (*rest == '\0' || n == toklen - 1) return const_cast<char*>(rest);
  while (IsSeparator(*rest, brk)) ++rest;
  return const_cast<char*>(rest);
}

char* strrepl(char* str, std::size_t bufsiz, const char* oldText, const char* newText) {
  if (str == nullptr) return nullptr;
  char* next = nullptr;
  switch (ReplaceFirst(str, bufsiz, oldText, newText, &next)) {
    case Replaced::kNoOccurrence:
      return str;
    case Replaced::kNoRoom:
      return nullptr;
    case Replaced::kDone:
      break;
  }
  return next;
}

namespace {

// ReplaceTokens without its trace line. Invariant: len is strlen(str) and at most
// bufsiz-1 once a replacement has been made; str[i..] is template not yet scanned.
void ReplaceTokensQuietly(char* str, std::size_t bufsiz, const TokenValue* tokens,
                          std::size_t count) {
  if (count > REPLACE_TOKENS_MAX) count = REPLACE_TOKENS_MAX;
  std::uint32_t stopped = 0;  // bit k: token k no longer fits and stays from here on
  std::size_t len = std::strlen(str);
  std::size_t i = 0;
  while (i < len) {
    std::size_t k = 0;
    std::size_t tokenLen = 0;
    for (; k < count; ++k) {
      const char* token = tokens[k].token;
      if (token == nullptr || token[0] == '\0') continue;
      tokenLen = std::strlen(token);
      if (tokenLen <= len - i && std::memcmp(str + i, token, tokenLen) == 0) break;
    }
    if (k == count) {
      ++i;
      continue;
    }
    const char* value = tokens[k].value;
    const std::size_t valueLen = value != nullptr ? std::strlen(value) : 0;
    // len >= tokenLen because the token occurs in str, so this cannot wrap.
    if (value == nullptr || (stopped >> k & 1u) != 0 ||
        len - tokenLen + valueLen + 1 > bufsiz) {
      if (value != nullptr) stopped |= 1u << k;
      i += tokenLen;  // the token stays as text
      continue;
    }
    std::memmove(str + i + valueLen, str + i + tokenLen, len - i - tokenLen + 1);
    std::memcpy(str + i, value, valueLen);
    len = len - tokenLen + valueLen;
    i += valueLen;
  }
}

}  // namespace

void TokenReplacement(char* str, std::size_t bufsiz, const char* token, const char* value,
                      const LogIniFileParms* parms) {
  LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "TokenReplacement()\n");
  if (str == nullptr) return;
  // A token that no longer fits stops the work: what follows it stays as it was.
  const TokenValue row = {token, value};
  ReplaceTokensQuietly(str, bufsiz, &row, 1);
}

void ReplaceTokens(char* str, std::size_t bufsiz, const TokenValue* tokens, std::size_t count,
                   const LogIniFileParms* parms) {
  if (parms != nullptr) LOG_IF(parms, LOG_DEBUG, LABEL_INFO, "ReplaceTokens()\n");
  if (str == nullptr || tokens == nullptr) return;
  ReplaceTokensQuietly(str, bufsiz, tokens, count);
}

void ReplaceString(char* dst, const char* src, int dstLen, const char* find, const char* repl) {
  if (dst == nullptr || dstLen <= 0) return;
  if (src == nullptr || find == nullptr || repl == nullptr) {
    dst[0] = '\0';
    return;
  }

  const std::size_t capacity = static_cast<std::size_t>(dstLen) - 1;  // characters
  std::size_t written = 0;
  auto append = [&](const char* text, std::size_t n) {
    const std::size_t room = capacity - written;
    if (n > room) n = room;
    std::memcpy(dst + written, text, n);
    written += n;
  };

  const char* p = src;
  const std::size_t findLen = std::strlen(find);
  if (findLen > 0) {
    const std::size_t replLen = std::strlen(repl);
    for (const char* hit; written < capacity && (hit = std::strstr(p, find)) != nullptr;
         p = hit + findLen) {
      append(p, static_cast<std::size_t>(hit - p));
      append(repl, replLen);
    }
  }
  append(p, ::strnlen(p, capacity - written));
  // As strncpy leaves it: the rest of the destination is NUL, the last byte always.
  std::memset(dst + written, '\0', static_cast<std::size_t>(dstLen) - written);
}

char* xstrcat(char* dst, ...) {
  va_list args;
  va_start(args, dst);
  char* end = dst;
  for (const char* src = va_arg(args, const char*); src != nullptr;
       src = va_arg(args, const char*)) {
    const std::size_t n = std::strlen(src);
    std::memmove(end, src, n);
    end += n;
  }
  va_end(args);
  *end = '\0';
  return dst;
}

void AddTrailingSlashToPath(char* path) {
  const std::size_t len = std::strlen(path);
  if (len == 0 || path[len - 1] == '/') return;
  path[len] = '/';
  path[len + 1] = '\0';
}

void PrefixPathToFileName(char* name, const char* prefix) {
  // The previous name goes aside (cut to 559 characters) because the result is
  // built in the same buffer.
  char previous[560];
  const std::size_t nameLen = CopyText(previous, name);
  const std::size_t prefixLen = std::strlen(prefix);
  std::memmove(name, prefix, prefixLen);
  std::memcpy(name + prefixLen, previous, nameLen);
  name[prefixLen + nameLen] = '\0';
}

// JSON string escaping for log records and the tools' JSON output: one piece at a
// time into a caller's buffer, so that a fixed buffer can be filled up to its end
// without splitting an escape or a character. Stateless, never allocates.
#pragma once

#include <cstddef>
#include <string_view>

// The length of the valid UTF-8 sequence that starts text (1 for an ASCII byte), or
// 0 when text starts with a byte that begins none: a stray continuation byte, an
// overlong form, a surrogate, a value past U+10FFFF, or a sequence cut short.
// REQUIRES: text not empty.
std::size_t Utf8SequenceLength(std::string_view text);

// The most bytes one piece takes: a "\uXXXX" escape.
inline constexpr std::size_t JSON_PIECE_MAX = 6;

// Writes into out the JSON string form of the character at the start of text and
// returns how many bytes of text it stands for (at least 1); *outLen receives its
// length (1 to JSON_PIECE_MAX). The quote and the backslash are escaped, the line
// feed, carriage return and tab as "\n", "\r", "\t", every other control character
// (C0, DEL and the C1 range U+0080 to U+009F) and the line and paragraph separators
// U+2028 and U+2029 as "\u00XX" or "\u20XX"; other valid UTF-8 is kept as it is,
// and each byte that begins no valid sequence is written as the code point of its
// value ("\u00XX"), never raw. So the piece is valid JSON string text that no
// viewer breaks a line at. REQUIRES: text not empty.
std::size_t JsonEscapePiece(std::string_view text, char (&out)[JSON_PIECE_MAX],
                            std::size_t* outLen);

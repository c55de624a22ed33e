// The pattern lint: what the list filter (FilterStringAgainstPattern) makes of each
// entry of a ';'-separated pattern list, for a configuration check. It decides
// nothing and allocates nothing.
#pragma once

// What a finding of the lint is about.
enum PatternLintKind : int {
  PATTERN_LINT_TOO_LONG,              // an entry longer than the filter takes
  PATTERN_LINT_MALFORMED,             // a pattern that matches nothing, with the reason
  PATTERN_LINT_TRAILING_SEPARATOR,    // a list ending in ';'
  PATTERN_LINT_ADDRESS_UNMATCHABLE,   // an address pattern no connection name can match
  PATTERN_LINT_ADDRESS_PREFIX,        // an address pattern whose '*' lengthens a number
  PATTERN_LINT_ADDRESS_PORT,          // an address pattern with a port
  PATTERN_LINT_NETWORK_MALFORMED,     // a network entry that does not parse: it admits nothing
  PATTERN_LINT_NETWORK_HOST_BITS,     // a network entry with host bits set, and the network meant
};
inline constexpr int PATTERN_LINT_KINDS_SIZE = PATTERN_LINT_NETWORK_HOST_BITS + 1;

// The longest finding text, its terminator included; a longer one is cut.
inline constexpr int PATTERN_LINT_TEXT_SIZE = 640;

// Receives one finding: text is one sentence without line feed, naming key, valid
// only during the call.
using PatternLintSink = void (*)(void* ctx, PatternLintKind kind, const char* text);

// Checks the entries of list (the list filter's global match "*" has none) as the
// filter takes them, naming key in each finding. With addresses, the patterns are
// matched against connection names: a bare network address for receiver,
// server-connection and cluster-receiver channels, and for cluster-senders the
// remote definition's connection name as written there (a host or an address, with
// or without "(port)", possibly a comma-separated list); portTypes names the
// switched-on types other than cluster-senders ("" or null for none), which a
// pattern with a port never admits. An address entry holding '/' is a network
// (common/zetcmn/network.hpp), checked as the address list reads it: one that does
// not parse admits nothing, and one with host bits set stands for the network that
// holds its address.
void LintPatternList(const char* list, const char* key, bool addresses, const char* portTypes,
                     PatternLintSink sink, void* ctx);

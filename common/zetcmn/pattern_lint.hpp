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
  PATTERN_LINT_COMMA,                 // an entry holding ',': entries are separated by ';'
  PATTERN_LINT_ADDRESS_RANGE,         // an address range, which no entry form takes
  PATTERN_LINT_INBOUND_PORT,          // a port in a list only for addresses without one
  PATTERN_LINT_INBOUND_HOST_NAME,     // a host name in a list only for addresses
  PATTERN_LINT_ADDRESS_HOST_NAME,     // a host name, which only some of the list's types give
};
inline constexpr int PATTERN_LINT_KINDS_SIZE = PATTERN_LINT_ADDRESS_HOST_NAME + 1;

// The longest finding text, its terminator included; a longer one is cut.
inline constexpr int PATTERN_LINT_TEXT_SIZE = 640;

// Receives one finding: text is one sentence without line feed, naming key, valid
// only during the call.
using PatternLintSink = void (*)(void* ctx, PatternLintKind kind, const char* text);

// The channel types an address list decides for, as the caller names them: those
// whose connection name is the partner's address alone (inbound), and whether it
// also decides for a type whose connection name is the remote definition's as
// written there (a host or an address, with or without "(port)", possibly a
// comma-separated list); and, for the findings' sentences, every type of each kind,
// whether the list decides for it or not.
struct AddressListTypes {
  const char* inbound;    // the inbound channels it decides for ("receiver"), "" for none
  const char* inboundOn;  // the switches of those that are Y ("AllowRcvr"), "" for none
  bool asDefined;         // it also decides for connection names as defined
  const char* allInbound;    // every inbound type ("receiver, server-connection and ...")
  const char* allAsDefined;  // every type whose connection name is as defined ("...-sender")
};

// Checks the entries of list (the list filter's global match "*" has none) as the
// filter takes them, naming key in each finding. With types (not null) the patterns
// are matched against connection names: a pattern with a port, or a host name,
// never matches an inbound channel's, which is a finding when the list decides for
// no other type and a note when it does while inbound types are switched on. An
// address entry holding '/' is a network (common/zetcmn/network.hpp), checked as the
// address list reads it: one that does not parse admits nothing, and one with host
// bits set stands for the network that holds its address. A ',' in any entry, and an
// address range in an address list, match nothing the queue manager gives; each
// finding names the form meant.
void LintPatternList(const char* list, const char* key, const AddressListTypes* types,
                     PatternLintSink sink, void* ctx);

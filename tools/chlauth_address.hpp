// The generic IP addresses and channel profiles of channel authentication records,
// and the translation of the exit's address-list entries (networks and wildcard
// patterns) and naming-standard patterns into them.
//
// A generic IP address, as the queue manager takes it: a single address; '*'
// standing for one or more whole parts, set off from the rest by the part
// separator ('.' for IPv4, ':' for IPv6); a range n-m within one part; never a '*'
// next to a trailing '*', never "::" together with a trailing '*'. An IPv4-mapped
// IPv6 address (::ffff:a.b.c.d) is matched as the IPv4 address it maps.
//
// A translation is exact or there is none: an entry becomes the one generic
// address that stands for exactly the addresses the entry accepts, or it is named
// with the reason why no generic address does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/zetcmn/network.hpp"

namespace chlauth {

// One part of a generic address: the values lo..hi it accepts; star when written
// as (part of) a '*'.
struct GenericPart {
  std::uint32_t lo;
  std::uint32_t hi;
  bool star;
};

// A generic address: family NET_FAMILY_NONE is "*", every address; else 4 parts of
// 0..255 (IPv4) or 8 of 0..0xFFFF (IPv6).
struct GenericAddress {
  int family = NET_FAMILY_NONE;
  int count = 0;
  GenericPart parts[8] = {};
};

// The text of g as a record's ADDRESS: IPv4 parts in decimal, IPv6 parts in upper
// case hex, every part written (no "::"), a trailing run of '*' parts as one '*'.
// REQUIRES: g has at most one run of '*' parts, or runs of one part each.
std::string GenericText(const GenericAddress& g);

// True when address lies in g (an IPv4-mapped address as its IPv4 address).
bool GenericMatches(const GenericAddress& g, const NetAddress& address);
// Every address of inner lies in outer.
bool GenericContains(const GenericAddress& outer, const GenericAddress& inner);
// Some address lies in both.
bool GenericIntersects(const GenericAddress& a, const GenericAddress& b);
// b is more specific than a in every way the queue manager can rank two records:
// part by part, b's part is a single value where a's is a range or '*', a range
// where a's is '*', or the same as a's; and b differs from a. Two different ranges
// in one part are not ranked.
bool GenericMoreSpecific(const GenericAddress& b, const GenericAddress& a);

// A few addresses inside g, for sample checks: its lowest, its highest and one in
// the middle ('*' parts as 1, 254 and 100 for IPv4, 1, 0xFFFE and 0x100 for IPv6);
// for "*", addresses of the documentation ranges of both families.
std::vector<NetAddress> GenericSamples(const GenericAddress& g);

// What became of an entry.
enum class Outcome {
  kTranslated,    // generic holds its one generic address
  kNoAddress,     // it accepts no IP address: no record is needed for it
  kUntranslated,  // no generic address stands for exactly what it accepts
};

struct Translation {
  Outcome outcome;
  GenericAddress generic;
  std::string reason;  // kNoAddress, kUntranslated: why, as a phrase
};

// A network of an address list (ParseNetwork gave NETWORK_VALID) as a generic
// address. IPv4 a.b.c.d/p: the parts the prefix covers whole are fixed, the part it
// ends in is a range, the rest is '*' ("10.20.*", "192.168.64-79.*",
// "10.1.2.16-31"; /0 is "0-255.*", which holds IPv4 addresses only). IPv6 in the
// same way by groups ("2001:DB8:40:*", "2001:DB8:40:0-FFF:*"; ::/0 is "*"); an IPv6
// network inside ::ffff:0:0/96 is the IPv4 network it maps; one that holds that
// range but is wider is untranslated, since it also accepts IPv4 addresses.
Translation TranslateNetwork(const Network& network);

// An entry of an address list, trimmed, as the list filter takes it for a channel
// whose connection name is the partner's address alone: an entry holding '/' is a
// network (one that does not parse accepts nothing); "*" is "*"; any other is a
// wildcard pattern matched against the address's text. A pattern of IPv4 parts,
// each a decimal or '*' alone, becomes its generic address ("10.1.*", "*.5");
// '?', '#', '@', a set and a '*' inside a part have no equivalent, nor has an
// IPv6 pattern (its text depends on how the address is written: write a network).
Translation TranslateEntry(std::string_view entry);

// A naming-standard pattern as a channel profile, whose only wildcard is '*'
// (anywhere, any number of times). kTranslated: *profile holds it. '?', '#', '@'
// and sets have no equivalent; a pattern no channel name can match (a character a
// channel name cannot hold, more than 20 characters to match) is kNoAddress.
Translation TranslateProfile(std::string_view pattern, std::string* profile);

// True when some channel name matches both profiles.
bool ProfilesOverlap(std::string_view a, std::string_view b);

// A channel name that matches profile (each '*' as "X").
std::string SampleChannel(std::string_view profile);

}  // namespace chlauth

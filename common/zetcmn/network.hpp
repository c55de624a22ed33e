// IP addresses and networks as address lists write them ("10.1.2.3", "2001:db8::1",
// "10.1.0.0/16", "2001:db8::/32"), the test of an address against a network, and
// the address part of a connection name. Stateless, reentrant, C-locale; nothing
// allocates, logs or throws. Text comes in as views (no terminator needed) and
// results go into the caller's fixed records.
//
// The accepted forms, strictly:
//   IPv4  four decimal octets 0..255 joined by '.'; an octet is "0" or 1 to 3 digits
//         without a leading zero ("010" is refused: other parsers read it as octal,
//         so it could name another host than the one meant).
//   IPv6  up to eight groups of 1 to 4 hex digits (either case; leading zeros are
//         fine, "0db8" is "db8") joined by ':'; one "::" stands for one or more zero
//         groups; the last two groups may be written as an IPv4 address
//         ("::ffff:10.1.2.3"). No zone ("%eth0"), no brackets, no blanks.
//   prefix length  '/' and decimal digits without a leading zero ("/0" is fine,
//         "/08" is not), at most 32 for IPv4 and 128 for IPv6.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr int NET_FAMILY_NONE = 0;
inline constexpr int NET_FAMILY_IPV4 = 4;
inline constexpr int NET_FAMILY_IPV6 = 6;

// An address: its family and its bytes in network order (IPv4 in bytes[0..4), the
// rest zero). Zero-initialised it is no address (NET_FAMILY_NONE).
struct NetAddress {
  int family;
  std::uint8_t bytes[16];
};

// A network: its address with every host bit cleared, and its prefix length.
// hostBitsSet says that the text named an address inside the network rather than
// the network itself ("10.1.2.0/16"): base is then the network it means
// ("10.1.0.0/16"), which a configuration check can name.
struct Network {
  NetAddress base;
  int prefixLength;
  bool hostBitsSet;
};

// ParseNetwork results.
inline constexpr int NETWORK_VALID = 0;
inline constexpr int NETWORK_NO_PREFIX = -1;    // no '/' in the text: not a network
inline constexpr int NETWORK_BAD_ADDRESS = -2;  // the part before '/' is no address
inline constexpr int NETWORK_BAD_PREFIX = -3;   // the prefix length is empty, not a
                                                // plain decimal or out of range

// True when the whole of text is an address in one of the forms above; *address
// holds it. On false *address is zeroed (NET_FAMILY_NONE).
bool ParseAddress(std::string_view text, NetAddress* address);

// Reads the whole of text as address '/' prefix length. NETWORK_VALID with *network
// set, or one of the codes above with *network zeroed.
int ParseNetwork(std::string_view text, Network* network);

// What a ParseNetwork code says is wrong, as a phrase ("the prefix length is not
// 0 to 32 or 0 to 128", ...); "" for NETWORK_VALID.
const char* NetworkFaultText(int code);

// True when address lies in network. An IPv4 address is the same host as its
// IPv4-mapped IPv6 form (::ffff:a.b.c.d), and an IPv4 network of prefix length p is
// ::ffff:a.b.c.d/(96+p): the test is made in that one space, so "10.1.0.0/16"
// matches "::ffff:10.1.2.3", "::ffff:10.1.0.0/112" matches "10.1.2.3", and
// "::/0" matches every address. An address of NET_FAMILY_NONE matches nothing.
bool AddressInNetwork(const NetAddress& address, const Network& network);

// True when the whole of text is an address (ParseAddress) that lies in network; a
// host name, or anything else that is no address, never does.
bool AddressTextInNetwork(std::string_view text, const Network& network);

// Room for the longest text FormatAddress and FormatNetwork write, terminator
// included ("ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255" and "/128").
inline constexpr std::size_t NET_ADDRESS_TEXT_SIZE = 46;
inline constexpr std::size_t NET_NETWORK_TEXT_SIZE = NET_ADDRESS_TEXT_SIZE + 4;

// Writes the canonical text of address into out, terminated, and returns its
// length: dotted decimal for IPv4; for IPv6 lower-case hex without leading zeros,
// the longest run of two or more zero groups (the first of equal runs) as "::",
// and the IPv4-mapped form as "::ffff:a.b.c.d". ParseAddress of the text gives the
// address back. An address of NET_FAMILY_NONE writes "" and returns 0.
std::size_t FormatAddress(char (&out)[NET_ADDRESS_TEXT_SIZE], const NetAddress& address);

// Writes the network that network means, base '/' prefix length ("10.1.0.0/16"),
// terminated; returns its length. ParseNetwork of the text gives base and prefix
// length back, with hostBitsSet false.
std::size_t FormatNetwork(char (&out)[NET_NETWORK_TEXT_SIZE], const Network& network);

// The part of a connection name that is tested against networks. For a channel
// that the partner started the connection name is the partner's address and is
// taken whole. With asDefined it is the remote definition's as written there,
// "host(port)" or a comma-separated list of them: the part before '(' of the first
// entry, without surrounding blanks. The view lies within connectionName.
std::string_view ConnectionAddress(std::string_view connectionName, bool asDefined);

#include "common/zetcmn/network.hpp"

#include <cstring>

namespace {

constexpr std::uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
constexpr int kMappedPrefixBits = 96;

// Pieces of a view that never throw (substr may, and the module has no C++ runtime
// to throw with): the first n characters, or what follows position pos.
constexpr std::string_view Head(std::string_view s, std::size_t n) {
  return std::string_view(s.data(), n < s.size() ? n : s.size());
}
constexpr std::string_view After(std::string_view s, std::size_t pos) {
  return pos < s.size() ? std::string_view(s.data() + pos, s.size() - pos) : std::string_view();
}

// C-locale classes, whatever locale the host process has set.
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A decimal of 1 to maxDigits digits without a leading zero (bar "0" itself) and at
// most limit; false for anything else. Overflow cannot happen: at most 3 digits.
bool ParseSmallDecimal(std::string_view text, int maxDigits, int limit, int* value) {
  if (text.empty() || text.size() > static_cast<std::size_t>(maxDigits)) return false;
  if (text.size() > 1 && text[0] == '0') return false;
  int v = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    v = v * 10 + (c - '0');
  }
  if (v > limit) return false;
  *value = v;
  return true;
}

// Four octets into out[0..4).
bool ParseIpv4(std::string_view text, std::uint8_t* out) {
  for (int i = 0; i < 4; ++i) {
    const std::size_t dot = text.find('.');
    const bool last = i == 3;
    if (last != (dot == std::string_view::npos)) return false;
    const std::string_view octet = last ? text : Head(text, dot);
    int v = 0;
    if (!ParseSmallDecimal(octet, 3, 255, &v)) return false;
    out[i] = static_cast<std::uint8_t>(v);
    if (!last) text.remove_prefix(dot + 1);
  }
  return true;
}

// One group of 1 to 4 hex digits.
bool ParseGroup(std::string_view text, unsigned* value) {
  if (text.empty() || text.size() > 4) return false;
  unsigned v = 0;
  for (char c : text) {
    const int h = HexValue(c);
    if (h < 0) return false;
    v = v * 16 + static_cast<unsigned>(h);
  }
  *value = v;
  return true;
}

// Parses the groups of one side of "::" (or of the whole address) into out, at most
// room bytes; an IPv4 tail is allowed only where tailAllowed. Sets *used to the
// number of bytes written. An empty side writes nothing.
bool ParseGroups(std::string_view text, std::uint8_t* out, int room, bool tailAllowed,
                 int* used) {
  *used = 0;
  if (text.empty()) return true;
  for (;;) {
    const std::size_t colon = text.find(':');
    const std::string_view part = colon == std::string_view::npos ? text : Head(text, colon);
    if (colon == std::string_view::npos && tailAllowed &&
        part.find('.') != std::string_view::npos) {
      if (room - *used < 4 || !ParseIpv4(part, out + *used)) return false;
      *used += 4;
      return true;
    }
    unsigned v = 0;
    if (room - *used < 2 || !ParseGroup(part, &v)) return false;
    out[*used] = static_cast<std::uint8_t>(v >> 8);
    out[*used + 1] = static_cast<std::uint8_t>(v & 0xff);
    *used += 2;
    if (colon == std::string_view::npos) return true;
    text.remove_prefix(colon + 1);  // an empty group after this is refused above
  }
}

bool ParseIpv6(std::string_view text, std::uint8_t* out) {
  const std::size_t gap = text.find("::");
  if (gap == std::string_view::npos) {
    int used = 0;
    return ParseGroups(text, out, 16, true, &used) && used == 16;
  }
  const std::string_view head = Head(text, gap);
  const std::string_view tail = After(text, gap + 2);
  // One "::" only; ":::" leaves a tail that starts with ':', refused as an empty group.
  if (tail.find("::") != std::string_view::npos) return false;
  std::uint8_t back[16] = {};
  int headUsed = 0;
  int tailUsed = 0;
  // "::" stands for at least one zero group, so both sides together hold 14 bytes
  // at most.
  if (!ParseGroups(head, out, 14, false, &headUsed)) return false;
  if (!ParseGroups(tail, back, 14 - headUsed, true, &tailUsed)) return false;
  std::memset(out + headUsed, 0, static_cast<std::size_t>(16 - headUsed));
  std::memcpy(out + 16 - tailUsed, back, static_cast<std::size_t>(tailUsed));
  return true;
}

// The address in the one space of the test: an IPv4 address as its mapped form.
void ToV6(const NetAddress& a, std::uint8_t (&out)[16]) {
  if (a.family == NET_FAMILY_IPV4) {
    std::memcpy(out, kMappedPrefix, sizeof kMappedPrefix);
    std::memcpy(out + 12, a.bytes, 4);
  } else {
    std::memcpy(out, a.bytes, 16);
  }
}

int BitsOf(int family) { return family == NET_FAMILY_IPV4 ? 32 : 128; }

// True when bytes agree with base in their first bits bits.
bool SamePrefix(const std::uint8_t* a, const std::uint8_t* b, int bits) {
  const int whole = bits / 8;
  if (std::memcmp(a, b, static_cast<std::size_t>(whole)) != 0) return false;
  const int rest = bits % 8;
  if (rest == 0) return true;
  const std::uint8_t mask = static_cast<std::uint8_t>(0xff << (8 - rest));
  return (a[whole] & mask) == (b[whole] & mask);
}

// Small writer into a fixed buffer; the callers size the buffers for the longest
// text, so nothing is ever cut.
struct Writer {
  char* out;
  std::size_t cap;
  std::size_t len = 0;
  void Put(char c) {
    if (len + 1 < cap) out[len++] = c;
    out[len] = '\0';
  }
  void PutDecimal(unsigned v) {
    char digits[10];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (n > 0) Put(digits[--n]);
  }
  void PutHex(unsigned v) {
    constexpr char kHex[] = "0123456789abcdef";
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned d = (v >> shift) & 0xf;
      if (d != 0 || started || shift == 0) {
        Put(kHex[d]);
        started = true;
      }
    }
  }
  void PutIpv4(const std::uint8_t* b) {
    for (int i = 0; i < 4; ++i) {
      if (i > 0) Put('.');
      PutDecimal(b[i]);
    }
  }
};

void WriteAddress(Writer& w, const NetAddress& a) {
  if (a.family == NET_FAMILY_IPV4) {
    w.PutIpv4(a.bytes);
    return;
  }
  if (a.family != NET_FAMILY_IPV6) return;
  if (std::memcmp(a.bytes, kMappedPrefix, sizeof kMappedPrefix) == 0) {
    w.Put(':');
    w.Put(':');
    w.PutHex(0xffff);
    w.Put(':');
    w.PutIpv4(a.bytes + 12);
    return;
  }
  unsigned groups[8];
  for (int i = 0; i < 8; ++i) groups[i] = (unsigned{a.bytes[2 * i]} << 8) | a.bytes[2 * i + 1];
  // The longest run of two or more zero groups, the first of equal runs.
  int bestStart = -1;
  int bestLength = 1;
  for (int i = 0; i < 8;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && groups[j] == 0) ++j;
    if (j - i > bestLength) {
      bestStart = i;
      bestLength = j - i;
    }
    i = j;
  }
  for (int i = 0; i < 8; ++i) {
    if (i == bestStart) {
      w.Put(':');
      w.Put(':');
      i += bestLength - 1;
      continue;
    }
    if (i > 0 && i != bestStart + bestLength) w.Put(':');
    w.PutHex(groups[i]);
  }
}

}  // namespace

bool ParseAddress(std::string_view text, NetAddress* address) {
  NetAddress a{};
  bool ok = false;
  if (text.find(':') != std::string_view::npos) {
    a.family = NET_FAMILY_IPV6;
    ok = ParseIpv6(text, a.bytes);
  } else {
    a.family = NET_FAMILY_IPV4;
    ok = ParseIpv4(text, a.bytes);
  }
  *address = ok ? a : NetAddress{};
  return ok;
}

int ParseNetwork(std::string_view text, Network* network) {
  *network = Network{};
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return NETWORK_NO_PREFIX;
  Network n{};
  if (!ParseAddress(Head(text, slash), &n.base)) return NETWORK_BAD_ADDRESS;
  if (!ParseSmallDecimal(After(text, slash + 1), 3, BitsOf(n.base.family), &n.prefixLength)) {
    return NETWORK_BAD_PREFIX;
  }
  // Clear the host bits, noting whether any was set.
  const int size = n.base.family == NET_FAMILY_IPV4 ? 4 : 16;
  for (int i = 0; i < size; ++i) {
    const int keep = n.prefixLength - 8 * i;
    const std::uint8_t mask =
        keep >= 8 ? 0xff : keep <= 0 ? 0 : static_cast<std::uint8_t>(0xff << (8 - keep));
    if ((n.base.bytes[i] & ~mask) != 0) n.hostBitsSet = true;
    n.base.bytes[i] &= mask;
  }
  *network = n;
  return NETWORK_VALID;
}

const char* NetworkFaultText(int code) {
  switch (code) {
    case NETWORK_VALID: return "";
    case NETWORK_NO_PREFIX: return "there is no '/' and prefix length";
    case NETWORK_BAD_ADDRESS: return "the part before '/' is not an IPv4 or IPv6 address";
    case NETWORK_BAD_PREFIX:
      return "the prefix length is not a decimal from 0 to 32 (IPv4) or 0 to 128 (IPv6)";
    default: return "the network is malformed";
  }
}

bool AddressInNetwork(const NetAddress& address, const Network& network) {
  if (address.family == NET_FAMILY_NONE || network.base.family == NET_FAMILY_NONE) return false;
  std::uint8_t a[16];
  std::uint8_t b[16];
  ToV6(address, a);
  ToV6(network.base, b);
  const int bits = network.prefixLength +
                   (network.base.family == NET_FAMILY_IPV4 ? kMappedPrefixBits : 0);
  return SamePrefix(a, b, bits);
}

bool AddressTextInNetwork(std::string_view text, const Network& network) {
  NetAddress a{};
  return ParseAddress(text, &a) && AddressInNetwork(a, network);
}

std::size_t FormatAddress(char (&out)[NET_ADDRESS_TEXT_SIZE], const NetAddress& address) {
  Writer w{out, sizeof out};
  out[0] = '\0';
  WriteAddress(w, address);
  return w.len;
}

std::size_t FormatNetwork(char (&out)[NET_NETWORK_TEXT_SIZE], const Network& network) {
  Writer w{out, sizeof out};
  out[0] = '\0';
  if (network.base.family == NET_FAMILY_NONE) return 0;
  WriteAddress(w, network.base);
  w.Put('/');
  w.PutDecimal(static_cast<unsigned>(network.prefixLength));
  return w.len;
}

std::string_view ConnectionAddress(std::string_view connectionName, bool asDefined) {
  if (!asDefined) return connectionName;
  std::string_view s = Head(connectionName, connectionName.find(','));
  s = Head(s, s.find('('));
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

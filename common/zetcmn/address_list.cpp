#include "common/zetcmn/address_list.hpp"

#include <cstring>
#include <string_view>

#include "common/zetcmn/network.hpp"
#include "common/zetcmn/pattern.hpp"
#include "common/zetcmn/text.hpp"
#include "common/zetio.hpp"

namespace {

constexpr char kUnit[] = "common/zetcmn";

struct ConnectionContext {
  bool asDefined;
};

// Room for an address part (a whole connection name) and a list entry, escaped.
constexpr std::size_t kShownAddressSize = EscapedSize(264);
constexpr std::size_t kShownEntrySize = EscapedSize(PATTERN_TOKEN_SIZE - 1);
// Room for one entry of a connection name (at most the whole name).
constexpr std::size_t kConnectionEntrySize = 265;

// The list walk's say over an entry: a network is tested here, anything else is a
// pattern for the walk.
int MatchNetworkEntry(const char* entry, const char* text, const char* label,
                      const LogIniFileParms* parms, const void* context) {
  if (std::strchr(entry, '/') == nullptr) return LIST_ENTRY_PATTERN;
  const auto* c = static_cast<const ConnectionContext*>(context);
  const std::string_view address = ConnectionAddress(text, c->asDefined);
  Network network{};
  const int code = ParseNetwork(entry, &network);
  NetAddress parsed{};
  const bool isAddress = ParseAddress(address, &parsed);
  const bool inside = code == NETWORK_VALID && isAddress && AddressInNetwork(parsed, network);
  if (parms->LogMode <= LOG_VERBOSE) return inside ? 0 : 8;

  char shownAddress[kShownAddressSize];
  char shownEntry[kShownEntrySize];
  EscapeText(shownAddress, address);
  EscapeText(shownEntry, entry);
  if (code != NETWORK_VALID) {
    LOG_IF(parms, LOG_VERBOSE, LABEL_ERROR,
           "Network failed because %s : %s is %s and network is %s\n", NetworkFaultText(code),
           label, shownAddress, shownEntry);
  } else if (!isAddress) {
    LOG_IF(parms, LOG_VERBOSE, LABEL_INFO,
           "Network failed because the address is not an IP address : %s is %s and network is "
           "%s\n",
           label, shownAddress, shownEntry);
  } else if (inside) {
    LOG_IF(parms, LOG_VERBOSE, LABEL_INFO, "Network matched %s of %s to network: %s\n", label,
           shownAddress, shownEntry);
  } else {
    LOG_IF(parms, LOG_VERBOSE, LABEL_INFO,
           "Network failed on address : %s is %s and network is %s\n", label, shownAddress,
           shownEntry);
  }
  return inside ? 0 : 8;
}

// True when text is written as a number: it begins with a digit and holds only
// digits, '.', hex digits and 'x' (the forms a resolver reads as an IPv4 address).
bool LooksNumeric(std::string_view text) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  for (char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '.' && c != 'x' && c != 'X') return false;
  }
  return true;
}

// Whether list holds a network, worked out the first time an entry needs it.
struct NetworkMemo {
  const char* list;
  int known = -1;  // -1: not yet, else 0 or 1
  bool Get() {
    if (known < 0) known = ListHasNetwork(list) ? 1 : 0;
    return known == 1;
  }
};

// One entry of a connection name against the list: true when the list accepts it
// (an allow list) or matches it (a block list).
bool EntryMatches(const char* entry, bool asDefined, bool block, NetworkMemo* hasNetwork,
                  const char* list, const char* label, const LogIniFileParms* parms) {
  // An entry that is no address in the strict form: one written as a number is
  // refused by a block list and by an allow list with a network, a host name by a
  // block list with a network. A block list of patterns alone is no safer from such
  // numbers than one with a network: '10.1.99.*' never sees '10.1.0x63.7', which
  // connects to 10.1.99.7. (Whether the list has a network is asked only when the
  // answer decides, so an address, the common case, never walks the list twice.)
  const std::string_view address = ConnectionAddress(entry, asDefined);
  NetAddress parsed{};
  if (!ParseAddress(address, &parsed)) {
    const bool numeric = LooksNumeric(address);
    const bool refused = numeric ? block || hasNetwork->Get() : block && hasNetwork->Get();
    if (refused) {
      char shown[kShownAddressSize];
      EscapeText(shown, address);
      if (numeric) {
        LOG_IF(parms, LOG_ERROR, LABEL_ERROR,
               "%s: the connection name entry '%s' is written as a number but is no address "
               "in the strict form, which another reader may take for some other address: "
               "it is refused\n",
               label, shown);
      } else {
        LOG_IF(parms, LOG_ERROR, LABEL_ERROR,
               "%s: the connection name entry '%s' is a host name, which cannot be checked "
               "against a network: it is refused\n",
               label, shown);
      }
      return block;
    }
  }
  const ConnectionContext context{asDefined};
  return FilterStringAgainstList(entry, list, label, parms, MatchNetworkEntry, &context) == 0;
}

}  // namespace

bool ListHasNetwork(const char* list) {
  if (std::strcmp(list, PATTERN_MATCH_EVERYTHING) == 0) return false;
  const char* rest = list;
  char token[PATTERN_TOKEN_SIZE];
  int length = 0;
  for (int next; (next = NextListPattern(&rest, token, &length)) != PATTERN_LIST_END;) {
    if (next == PATTERN_LIST_TOKEN && std::strchr(token, '/') != nullptr) return true;
  }
  return false;
}

bool FindMalformedEntry(const char* list, bool addresses, bool tooLong, std::string_view* entry,
                        const char** why) {
  if (std::strcmp(list, PATTERN_MATCH_EVERYTHING) == 0) return false;
  const char* rest = list;
  char token[PATTERN_TOKEN_SIZE];
  int length = 0;
  for (;;) {
    while (*rest == ' ' || *rest == '\t') ++rest;
    const char* start = rest;
    const int next = NextListPattern(&rest, token, &length);
    if (next == PATTERN_LIST_END) return false;
    std::string_view raw(start, static_cast<std::size_t>(length));
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t')) raw.remove_suffix(1);
    *entry = raw;
    if (next == PATTERN_LIST_TOO_LONG) {
      if (!tooLong) continue;
      *why = "it is longer than a pattern may be (255 characters), so it would match nothing";
      return true;
    }
    if (std::strpbrk(token, " \t") != nullptr) {
      *why = "it holds a blank: text after an entry is no part of any connection or channel "
             "name (separate entries with ';', and write comments on lines of their own)";
      return true;
    }
    if (!addresses || std::strchr(token, '/') == nullptr) continue;
    if (std::strchr(token, ',') != nullptr) {
      *why = "it holds a ',', which separates no entries (entries are separated by ';'), so "
             "it is no network";
      return true;
    }
    Network network{};
    const int code = ParseNetwork(token, &network);
    if (code != NETWORK_VALID) {
      *why = NetworkFaultText(code);
      return true;
    }
  }
}

int FilterConnectionAgainstList(const char* connectionName, bool asDefined,
                                ConnectionEntries entries, const char* list, const char* label,
                                const LogIniFileParms* parms) {
  const bool block = entries == ConnectionEntries::kAny;
  NetworkMemo hasNetwork{list};
  if (!asDefined || std::strchr(connectionName, ',') == nullptr) {
    return EntryMatches(connectionName, asDefined, block, &hasNetwork, list, label, parms)
               ? 0
               : 8;
  }
  // Each entry of the list, trimmed, on its own.
  char entry[kConnectionEntrySize];
  bool any = false;
  for (const char* p = connectionName; *p != '\0';) {
    const char* end = std::strchr(p, ',');
    if (end == nullptr) end = p + std::strlen(p);
    std::string_view e(p, static_cast<std::size_t>(end - p));
    p = *end == ',' ? end + 1 : end;
    while (!e.empty() && (e.front() == ' ' || e.front() == '\t')) e.remove_prefix(1);
    while (!e.empty() && (e.back() == ' ' || e.back() == '\t')) e.remove_suffix(1);
    if (e.empty()) continue;
    any = true;
    const std::size_t n = e.size() < sizeof entry - 1 ? e.size() : sizeof entry - 1;
    std::memcpy(entry, e.data(), n);
    entry[n] = '\0';
    const bool matches = EntryMatches(entry, asDefined, block, &hasNetwork, list, label, parms);
    if (block && matches) return 0;
    if (!block && !matches) return 8;
  }
  if (!any) {
    return EntryMatches(connectionName, asDefined, block, &hasNetwork, list, label, parms)
               ? 0
               : 8;
  }
  return block ? 8 : 0;
}

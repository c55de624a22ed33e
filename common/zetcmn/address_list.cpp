/*
 * Decides whether a connection name is accepted by handing the list to FilterStringAgainstList
 * with MatchNetworkEntry as the per-entry callback. The callback settles entries holding '/'
 * itself, answering 0 or 8, and returns the others to the walk as LIST_ENTRY_PATTERN. The
 * cluster-sender flag reaches it through an untyped context pointer.
 */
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
  bool clusterSender;
};

// Room for an address part (a whole connection name) and a list entry, escaped.
constexpr std::size_t kShownAddressSize = EscapedSize(264);
constexpr std::size_t kShownEntrySize = EscapedSize(PATTERN_TOKEN_SIZE - 1);

// The list walk's say over an entry: a network is tested here, anything else is a
// pattern for the walk.
int MatchNetworkEntry(const char* entry, const char* text, const char* label,
                      const LogIniFileParms* parms, const void* context) {
  if (std::strchr(entry, '/') == nullptr) return LIST_ENTRY_PATTERN;
  const auto* c = static_cast<const ConnectionContext*>(context);
  const std::string_view address = ConnectionAddress(text, c->clusterSender);
  Network network{};
  const int code = ParseNetwork(entry, &network);
  NetAddress parsed{};
  const bool isAddress = ParseAddress(address, &parsed);
  const bool inside = code == NETWORK_VALID && isAddress && AddressInNetwork(parsed, network);
  // Skips the escaping when no line would be written; the answer must stay the same as at the
  // final return.
  if (parms->LogMode <= LOG_VERBOSE) return inside ? 0 : 8;

  char shownAddress[kShownAddressSize];
  char shownEntry[kShownEntrySize];
  EscapeText(shownAddress, address);
  EscapeText(shownEntry, entry);
  // A malformed network is reported first, even when the address does not parse either.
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

}  // namespace

int FilterConnectionAgainstList(const char* connectionName, bool clusterSender,
                                const char* list, const char* label,
                                const LogIniFileParms* parms) {
  const ConnectionContext context{clusterSender};
  // The context lives in this stack frame, so the pointer must not be kept beyond the call.
  return FilterStringAgainstList(connectionName, list, label, parms, MatchNetworkEntry, &context);
}

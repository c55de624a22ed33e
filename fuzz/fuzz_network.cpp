// Addresses, networks and address lists: the input is a network or list, a NUL
// byte and an address or connection name. Each text is handed over in a buffer of
// exactly its size, so that a read past a view's end is a finding. Whatever parses
// formats to a text that parses back to the same value, a network holds its own
// base, and every answer is in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/zetcmn/address_list.hpp"
#include "common/zetcmn/network.hpp"
#include "common/zetio.hpp"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// A copy of text in a heap block of exactly its size, without terminator.
struct Exact {
  explicit Exact(std::string_view text)
      : bytes(new char[text.size() == 0 ? 1 : text.size()]), size(text.size()) {
    if (!text.empty()) std::memcpy(bytes.get(), text.data(), text.size());
  }
  std::string_view view() const { return std::string_view(bytes.get(), size); }
  std::unique_ptr<char[]> bytes;
  std::size_t size;
};

void CheckAddress(std::string_view text) {
  NetAddress a{};
  const bool ok = ParseAddress(text, &a);
  Check(ok == (a.family != NET_FAMILY_NONE));
  if (!ok) return;
  char shown[NET_ADDRESS_TEXT_SIZE];
  const std::size_t n = FormatAddress(shown, a);
  Check(n == std::strlen(shown) && n > 0 && n < sizeof shown);
  NetAddress again{};
  Check(ParseAddress(Exact(std::string_view(shown, n)).view(), &again));
  Check(std::memcmp(&a, &again, sizeof a) == 0);
  char twice[NET_ADDRESS_TEXT_SIZE];
  FormatAddress(twice, again);
  Check(std::strcmp(shown, twice) == 0);
}

void CheckNetwork(std::string_view text, std::string_view address) {
  Network n{};
  const int code = ParseNetwork(text, &n);
  Check(code == NETWORK_VALID || code == NETWORK_NO_PREFIX || code == NETWORK_BAD_ADDRESS ||
        code == NETWORK_BAD_PREFIX);
  Check(NetworkFaultText(code) != nullptr);
  if (code != NETWORK_VALID) {
    Check(n.base.family == NET_FAMILY_NONE && !AddressTextInNetwork(address, n));
    return;
  }
  Check(n.prefixLength >= 0 && n.prefixLength <= (n.base.family == NET_FAMILY_IPV4 ? 32 : 128));
  Check(AddressInNetwork(n.base, n));
  char shown[NET_NETWORK_TEXT_SIZE];
  const std::size_t len = FormatNetwork(shown, n);
  Network again{};
  Check(ParseNetwork(Exact(std::string_view(shown, len)).view(), &again) == NETWORK_VALID);
  Check(!again.hostBitsSet && again.prefixLength == n.prefixLength);
  Check(std::memcmp(&again.base, &n.base, sizeof n.base) == 0);
  // A text that is no address is never inside; one that is, is inside the network
  // exactly when it is inside the network's own text.
  NetAddress a{};
  const bool isAddress = ParseAddress(address, &a);
  const bool inside = AddressTextInNetwork(address, n);
  Check(isAddress || !inside);
  Check(inside == (isAddress && AddressInNetwork(a, again)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const char* split = static_cast<const char*>(std::memchr(bytes, '\0', size));
  const std::string_view first(bytes, split != nullptr ? static_cast<std::size_t>(split - bytes)
                                                       : size);
  std::string_view second;
  if (split != nullptr) second = std::string_view(split + 1, size - first.size() - 1);
  const Exact token(first);
  const Exact address(second);

  CheckAddress(token.view());
  CheckAddress(address.view());
  CheckNetwork(token.view(), address.view());
  for (bool clusterSender : {false, true}) {
    const std::string_view part = ConnectionAddress(address.view(), clusterSender);
    Check(part.empty() || (part.data() >= address.view().data() &&
                           part.data() + part.size() <= address.view().data() + address.size));
  }

  // The list walk takes terminated texts: both up to their first NUL.
  LogIniFileParms parms{};
  SetDefaultLogIniFileParms(&parms, LOG_LEVEL_NORMAL, 16);
  const std::string list(first);
  const std::string name(second.substr(0, second.find('\0')));
  for (bool clusterSender : {false, true}) {
    const int r = FilterConnectionAgainstList(name.c_str(), clusterSender, ConnectionEntries::kEvery, list.c_str(), "Fuzz",
                                              &parms);
    Check(r == 0 || r == 8);
  }
  return 0;
}

// The exit fed random configurations and channel definitions: CE is initialised
// on a talvek.ini taken from the input, then asked to decide a definition whose
// bytes come from the input, for every automatic-definition reason, and
// terminated. It must never crash, and it must answer only "define" or "refuse".
//
// Input: configuration text, a NUL byte, then the bytes of the MQCD and the
// partner name. The configuration's log file is fixed to /dev/null (the first
// occurrence of a key counts), so no input can make the exit write elsewhere.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "exit/talvek.hpp"

namespace {

std::string& Home() {
  static std::string home = [] {
    char tmpl[] = "/tmp/fuzz_exit.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) abort();
    std::string dir = std::string(tmpl) + "/";
    setenv("TALVEK_HOME", dir.c_str(), 1);
    return dir;
  }();
  return home;
}

void Call(MQCXP* parms, MQCD* cd, MQLONG reason) {
  parms->ExitId = MQXT_CHANNEL_AUTO_DEF_EXIT;
  parms->ExitReason = reason;
  parms->ExitResponse = 12345;
  CE(parms, cd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& home = Home();
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  size_t configSize = nul ? static_cast<size_t>(nul - data) : size;
  std::string config = "LogFile = /dev/null\n";
  config.append(reinterpret_cast<const char*>(data), configSize);
  FILE* f = std::fopen((home + "talvek.ini").c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(config.data(), 1, config.size(), f);
  std::fclose(f);

  const uint8_t* rest = nul ? nul + 1 : data + size;
  size_t restSize = static_cast<size_t>(data + size - rest);

  MQCXP parms;
  std::memset(&parms, 0, sizeof(parms));
  std::memcpy(parms.StrucId, "CXP ", 4);
  parms.Version = MQCXP_CURRENT_VERSION;
  MQCD cd;
  std::memset(&cd, ' ', sizeof(cd));
  std::memcpy(&cd, rest, restSize < sizeof(cd) ? restSize : sizeof(cd));
  if (restSize > sizeof(cd)) {
    size_t n = restSize - sizeof(cd);
    std::memcpy(parms.PartnerName, rest + sizeof(cd), n < 48 ? n : 48);
    parms.Version = static_cast<MQLONG>(rest[sizeof(cd)] % 10);
  }
  // The queue manager hands out valid addresses only: no random pointers.
  cd.Version = 1 + static_cast<MQLONG>(static_cast<uint32_t>(cd.Version) % 12);
  cd.MsgExitPtr = cd.MsgUserDataPtr = cd.SendExitPtr = cd.SendUserDataPtr = nullptr;
  cd.ReceiveExitPtr = cd.ReceiveUserDataPtr = cd.ClusterPtr = nullptr;
  cd.LongMCAUserIdPtr = cd.LongRemoteUserIdPtr = cd.SSLPeerNamePtr = nullptr;

  Call(&parms, &cd, MQXR_INIT);
  if (parms.ExitResponse != MQXCC_OK) abort();
  for (MQLONG reason : {MQXR_AUTO_CLUSSDR, MQXR_AUTO_RECEIVER, MQXR_AUTO_SVRCONN,
                        MQXR_AUTO_CLUSRCVR}) {
    MQCD copy = cd;
    Call(&parms, &copy, reason);
    if (parms.ExitResponse != MQXCC_OK && parms.ExitResponse != MQXCC_SUPPRESS_FUNCTION) abort();
    // Name, type, length and version of the definition are never changed.
    if (std::memcmp(copy.ChannelName, cd.ChannelName, sizeof(cd.ChannelName)) != 0 ||
        copy.Version != cd.Version || copy.ChannelType != cd.ChannelType ||
        copy.StrucLength != cd.StrucLength) {
      abort();
    }
  }
  Call(&parms, &cd, MQXR_TERM);
  if (parms.ExitResponse != MQXCC_OK) abort();
  return 0;
}

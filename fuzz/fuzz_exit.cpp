// The exit fed random configurations, per-channel files and exit structures: CE is
// initialised on a talvek.ini taken from the input, asked to decide a definition for
// every automatic-definition reason, called once with a reason and an exit
// identifier from the input, and terminated. It must never crash or read outside
// the structures, and it must answer only as its rules allow.
//
// Input: configuration text, NUL, per-channel file text, NUL, three selector bytes
// (MQCD version, MQCXP version, the extra call), then the bytes of a whole current
// MQCD and a whole current MQCXP (missing bytes are blanks). Every character field
// is taken as it comes: arbitrary bytes, no terminators. The versions are set to the
// values the exit tells apart and to some it must treat as unknown. Addresses are
// never random: the queue manager hands out valid ones only.
//
// The files lie on a RAM-backed directory (/dev/shm when there is one). The
// configuration's log file is fixed to /dev/null (the first occurrence of a key
// counts), and the default log, where calls without a block write, is emptied now
// and then, so that no run fills the disk.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/deliverable.hpp"
#include "exit/paths.hpp"
#include "exit/schema.hpp"
#include "exit/talvek.hpp"
#include "fuzz/scratch.hpp"

namespace {

// Versions the exit distinguishes (fields present from 2, 3, 4 or 9 on), the
// current one, and values no queue manager sends.
constexpr MQLONG kCdVersions[] = {1, 2, 3, 4, 5, MQCD_CURRENT_VERSION, 0, -1, 13, 0x7fffffff};
constexpr MQLONG kCxpVersions[] = {1, 2, 3, 8, 9, MQCXP_CURRENT_VERSION, 0, -1, 10, 0x7fffffff};
// Per-channel file names the exit may look for (queue manager names come from the
// input, so only the product's own names can be prepared).
constexpr const char* kChannelFiles[] = {"talvek.clussdr.ini", "talvek.clusrcvr.ini",
                                         "talvek.receiver.ini", "talvek.svrconn.ini"};

struct Home {
  std::string dir;
  std::string config;
  std::string channelFile;

  Home() {
    dir = RamScratchDirectory("fuzz_exit");
    setenv(kHomeVariable, dir.c_str(), 1);
    config = dir + "talvek.ini";
    channelFile = dir + "channel.ini";
    for (const char* name : kChannelFiles) {
      if (symlink(channelFile.c_str(), (dir + name).c_str()) != 0) std::abort();
    }
    mkdir(kExitDirectory, 0700);  // the default log's directory
  }
  ~Home() {
    for (const char* name : kChannelFiles) unlink((dir + name).c_str());
    unlink(config.c_str());
    unlink(channelFile.c_str());
    rmdir(dir.c_str());
  }
};

Home& TheHome() {
  static Home home;
  return home;
}

void WriteFile(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wbe");
  if (f == nullptr) std::abort();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// Takes the bytes up to the next NUL (or the end) and steps past it.
std::string TakeText(const std::uint8_t*& p, const std::uint8_t* end) {
  const std::uint8_t* nul = static_cast<const std::uint8_t*>(std::memchr(p, 0, end - p));
  const std::uint8_t* stop = nul != nullptr ? nul : end;
  std::string text(reinterpret_cast<const char*>(p), stop - p);
  p = nul != nullptr ? nul + 1 : end;
  return text;
}

std::uint8_t TakeByte(const std::uint8_t*& p, const std::uint8_t* end) {
  return p < end ? *p++ : 0;
}

void TakeBytes(const std::uint8_t*& p, const std::uint8_t* end, void* dest, std::size_t n) {
  std::memset(dest, ' ', n);
  std::size_t have = static_cast<std::size_t>(end - p) < n ? static_cast<std::size_t>(end - p) : n;
  std::memcpy(dest, p, have);
  p += have;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

MQLONG Call(MQCXP* parms, MQCD* cd, MQLONG reason) {
  parms->ExitId = MQXT_CHANNEL_AUTO_DEF_EXIT;
  parms->ExitReason = reason;
  parms->ExitResponse = 12345;
  CE(parms, cd);
  return parms->ExitResponse;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Home& home = TheHome();
  static unsigned runs = 0;
  if (++runs % 1024 == 0 && truncate(kDeliverable.DefaultLogFile, 0) != 0) {
    // nothing written there yet
  }

  const std::uint8_t* p = data;
  const std::uint8_t* end = data + size;
  WriteFile(home.config, "LogFile = /dev/null\n" + TakeText(p, end));
  WriteFile(home.channelFile, TakeText(p, end));
  const std::uint8_t cdSelector = TakeByte(p, end);
  const std::uint8_t cxpSelector = TakeByte(p, end);
  const std::uint8_t extra = TakeByte(p, end);

  // Whole current structures on the heap, so that a read past either is seen.
  MQCD* cd = static_cast<MQCD*>(std::malloc(sizeof(MQCD)));
  MQCXP* parms = static_cast<MQCXP*>(std::malloc(sizeof(MQCXP)));
  TakeBytes(p, end, cd, sizeof(MQCD));
  TakeBytes(p, end, parms, sizeof(MQCXP));
  cd->Version = kCdVersions[cdSelector % (sizeof kCdVersions / sizeof kCdVersions[0])];
  parms->Version = kCxpVersions[cxpSelector % (sizeof kCxpVersions / sizeof kCxpVersions[0])];

  // The exit lists a queue manager offers: one entry of the declared length each,
  // or none, as the selector's high bit says.
  char exitNames[kExitPairCount][MQ_EXIT_NAME_LENGTH];
  char exitData[kExitPairCount][MQ_EXIT_DATA_LENGTH];
  std::memset(exitNames, ' ', sizeof exitNames);
  std::memset(exitData, ' ', sizeof exitData);
  const bool lists = (cdSelector & 0x80) != 0;
  cd->ExitNameLength = MQ_EXIT_NAME_LENGTH;
  cd->ExitDataLength = MQ_EXIT_DATA_LENGTH;
  for (std::size_t k = 0; k < kExitPairCount; ++k) {
    if (!HasExitList(kExitPairs[k])) continue;
    cd->*kExitPairs[k].exit.list.member = lists ? exitNames[k] : nullptr;
    cd->*kExitPairs[k].data.list.member = lists ? exitData[k] : nullptr;
  }
  cd->ClusterPtr = cd->LongMCAUserIdPtr = cd->LongRemoteUserIdPtr = cd->SSLPeerNamePtr = nullptr;
  parms->SSLRemCertIssNamePtr = parms->SecurityParms = parms->pEntryPoints = nullptr;

  const MQCD proposed = *cd;
  Check(Call(parms, cd, MQXR_INIT) == MQXCC_OK);
  for (MQLONG reason : {MQXR_AUTO_CLUSSDR, MQXR_AUTO_RECEIVER, MQXR_AUTO_SVRCONN,
                        MQXR_AUTO_CLUSRCVR}) {
    *cd = proposed;
    MQLONG answer = Call(parms, cd, reason);
    Check(answer == MQXCC_OK || answer == MQXCC_SUPPRESS_FUNCTION);
    // A refused definition is left as it came; name, type, version and length of
    // any definition are never changed.
    if (answer == MQXCC_SUPPRESS_FUNCTION) Check(std::memcmp(cd, &proposed, sizeof *cd) == 0);
    Check(std::memcmp(cd->ChannelName, proposed.ChannelName, sizeof cd->ChannelName) == 0 &&
          cd->Version == proposed.Version && cd->ChannelType == proposed.ChannelType &&
          cd->StrucLength == proposed.StrucLength);
  }

  // One more call as the input says: another exit type, or any reason.
  *cd = proposed;
  const MQLONG reason = static_cast<std::int8_t>(extra) / 2;
  if (extra & 1) {
    parms->ExitId = reason;
    parms->ExitReason = MQXR_AUTO_RECEIVER;
    parms->ExitResponse = 12345;
    CE(parms, cd);
    Check(reason == MQXT_CHANNEL_AUTO_DEF_EXIT ? parms->ExitResponse != 12345
                                               : parms->ExitResponse == MQXCC_CLOSE_CHANNEL);
  } else if (reason != MQXR_INIT && reason != MQXR_TERM) {
    MQLONG answer = Call(parms, cd, reason);
    Check(answer == MQXCC_OK || answer == MQXCC_SUPPRESS_FUNCTION ||
          answer == MQXCC_CLOSE_CHANNEL);
  }

  Check(Call(parms, cd, MQXR_TERM) == MQXCC_OK);
  std::free(parms);
  std::free(cd);
  return 0;
}

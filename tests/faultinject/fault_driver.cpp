// The fault tests' driver: loads a talvek module and runs exit instances through
// initialisation, one automatic definition per listed channel and termination, the
// last run under the fault seam of faultinject.c (LD_PRELOAD). Writes what it saw
// to a report file: the answers, the open descriptors before and after, the
// allocations still live, whether the fault fired and how often each kind of call
// was made.
//
//   fault_driver --module PATH --channels FILE --report FILE [--log FILE]
//
// The channel list is qmsim's: TYPE NAME CONNAME [REMOTEUSER [PARTNER]] per line.
// A first run without the seam armed fills the C library's one-time caches (time
// zone, user database), so that what is still allocated after the armed run is the
// exit's; --log is emptied between the two runs. Nothing but CE runs while armed.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support.hpp"
#include "tools/qmsim.hpp"

namespace {

struct Seam {
  void (*arm)(int) = nullptr;
  long (*count)(const char*) = nullptr;
  int (*fired)() = nullptr;
  long (*live)() = nullptr;

  bool Find() {
    arm = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "faultinject_arm"));
    count = reinterpret_cast<long (*)(const char*)>(dlsym(RTLD_DEFAULT, "faultinject_count"));
    fired = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "faultinject_fired"));
    live = reinterpret_cast<long (*)()>(dlsym(RTLD_DEFAULT, "faultinject_live_allocations"));
    return arm && count && fired && live;
  }
};

// One pass: init, each definition, term. responses gets one answer per call.
void Run(const qmsim::Module& module, const std::vector<MQCD>& defs,
         const std::vector<MQLONG>& reasons, MQLONG* responses) {
  MQCXP parms;
  std::memset(&parms, 0, sizeof parms);
  std::memcpy(parms.StrucId, MQCXP_STRUC_ID, 4);
  parms.Version = MQCXP_CURRENT_VERSION;
  parms.ExitId = MQXT_CHANNEL_AUTO_DEF_EXIT;
  std::memset(parms.PartnerName, ' ', sizeof parms.PartnerName);
  std::memcpy(parms.PartnerName, "QM2", 3);

  MQCD cd = qmsim::MakeDefinition(qmsim::Channel{});
  std::size_t r = 0;
  parms.ExitReason = MQXR_INIT;
  module.CallCE(&parms, &cd);
  responses[r++] = parms.ExitResponse;
  for (std::size_t i = 0; i < defs.size(); ++i) {
    cd = defs[i];
    parms.ExitReason = reasons[i];
    parms.ExitResponse = 12345;
    module.CallCE(&parms, &cd);
    responses[r++] = parms.ExitResponse;
  }
  parms.ExitReason = MQXR_TERM;
  parms.ExitResponse = 12345;
  module.CallCE(&parms, &cd);
  responses[r++] = parms.ExitResponse;
}

}  // namespace

int main(int argc, char** argv) {
  std::string modulePath, channels, report, log;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--module") modulePath = argv[i + 1];
    else if (flag == "--channels") channels = argv[i + 1];
    else if (flag == "--report") report = argv[i + 1];
    else if (flag == "--log") log = argv[i + 1];
  }
  Seam seam;
  if (!seam.Find()) {
    std::fprintf(stderr, "fault_driver: the fault seam is not preloaded\n");
    return 2;
  }
  qmsim::Module module;
  std::string error;
  if (!module.Load(modulePath, &error)) {
    std::fprintf(stderr, "fault_driver: %s\n", error.c_str());
    return 2;
  }

  std::vector<MQCD> defs;
  std::vector<MQLONG> reasons;
  std::ifstream list(channels);
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string type;
    qmsim::Channel c;
    fields >> type >> c.name >> c.conname >> c.remote_user >> c.partner;
    c.type = qmsim::ChannelTypeFromName(type);
    defs.push_back(qmsim::MakeDefinition(c));
    reasons.push_back(qmsim::AutoReasonFor(c.type));
  }
  std::vector<MQLONG> warm(defs.size() + 2), responses(defs.size() + 2);

  Run(module, defs, reasons, warm.data());
  if (!log.empty() && truncate(log.c_str(), 0) != 0 && errno != ENOENT) {
    std::fprintf(stderr, "fault_driver: cannot empty %s\n", log.c_str());
    return 2;
  }

  const int fdsBefore = testing_support::OpenDescriptors();
  seam.arm(1);
  Run(module, defs, reasons, responses.data());
  seam.arm(0);
  const int fdsAfter = testing_support::OpenDescriptors();

  std::FILE* out = std::fopen(report.c_str(), "we");
  if (out == nullptr) return 2;
  std::fprintf(out, "responses");
  for (MQLONG r : responses) std::fprintf(out, " %ld", static_cast<long>(r));
  std::fprintf(out, "\nfds_before %d\nfds_after %d\nlive_allocations %ld\nfired %d\n",
               fdsBefore, fdsAfter, seam.live(), seam.fired());
  for (const char* kind : {"open", "read", "write", "close", "rename", "remove", "stat",
                           "malloc"}) {
    std::fprintf(out, "count.%s %ld\n", kind, seam.count(kind));
  }
  std::fclose(out);
  return 0;
}

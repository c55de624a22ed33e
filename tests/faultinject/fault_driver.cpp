// The fault tests' driver: loads a talvek module and runs exit instances through
// initialisation, one automatic definition per listed channel and termination, the
// last run under the fault seam of faultinject.c (LD_PRELOAD). Writes what it saw
// to a report file: the answers, the open descriptors before and after, the
// allocations still live, whether the fault fired and how often each kind of call
// was made.
//
//   fault_driver --module PATH --channels FILE --report FILE [--log FILE]
//                [--restore DIR] [--no-init]
//
// The channel list is qmsim's: TYPE NAME CONNAME [REMOTEUSER [PARTNER]] per line.
// Every definition is proposed with an MCA user and all four exits set, so that a
// blanked field shows; the report has the override fields of each definition after
// its call. A first run without the seam armed fills the C library's one-time caches
// (time zone, user database), so that what is still allocated after the armed run
// is the exit's; between the two runs --log is emptied, or, with --restore, the log,
// its backups and its marker are removed and the files of DIR copied beside the log
// (the state a rotation starts from). Nothing but CE runs while armed. With
// --no-init the exit gets no MQXR_INIT and no MQXR_TERM: their answers are reported
// as MQXCC_OK, the answer of a call that is not made.
#include <dirent.h>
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

#include "common/fixed.hpp"
#include "tests/support.hpp"
#include "tools/qmsim.hpp"

namespace {

// The fields the overrides may write, '|'-separated, trailing blanks removed.
std::string OverrideFields(const MQCD& cd) {
  std::string out;
  for (std::string_view f :
       {FieldText(cd.ConnectionName), FieldText(cd.MCAUserIdentifier), FieldText(cd.SecurityExit),
        FieldText(cd.SecurityUserData), FieldText(cd.MsgExit), FieldText(cd.MsgUserData),
        FieldText(cd.SendExit), FieldText(cd.SendUserData), FieldText(cd.ReceiveExit),
        FieldText(cd.ReceiveUserData)}) {
    if (!out.empty()) out += '|';
    out.append(f);
  }
  return out;
}

// Puts back the state a run starts from: the log, its backups (up to 99) and its
// marker removed, then every regular file of stash copied beside the log.
bool Restore(const std::string& log, const std::string& stash) {
  testing_support::RemoveFile(log);
  testing_support::RemoveFile(log + ".day");
  for (int i = 1; i <= 99; ++i) testing_support::RemoveFile(log + "." + std::to_string(i));
  const std::string dir = log.substr(0, log.rfind('/') + 1);
  DIR* d = opendir(stash.c_str());
  if (d == nullptr) return false;
  bool ok = true;
  for (dirent* e; (e = readdir(d)) != nullptr;) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(stash + "/" + e->d_name, std::ios::binary);
    std::ofstream out(dir + e->d_name, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    ok = ok && in && out;
  }
  closedir(d);
  return ok;
}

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

// One pass: init, each definition, term. responses gets one answer per call, after
// each definition after its call (copies only: nothing is allocated while armed).
void Run(const qmsim::Module& module, bool noInit, const std::vector<MQCD>& defs,
         const std::vector<MQLONG>& reasons, const std::vector<std::string>& partners,
         MQLONG* responses, MQCD* after) {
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
  parms.ExitResponse = MQXCC_OK;
  if (!noInit) module.CallCE(&parms, &cd);
  responses[r++] = parms.ExitResponse;
  for (std::size_t i = 0; i < defs.size(); ++i) {
    cd = defs[i];
    SetField(parms.PartnerName, partners[i]);
    parms.ExitReason = reasons[i];
    parms.ExitResponse = 12345;
    module.CallCE(&parms, &cd);
    responses[r++] = parms.ExitResponse;
    after[i] = cd;
  }
  parms.ExitReason = MQXR_TERM;
  parms.ExitResponse = noInit ? MQXCC_OK : 12345;
  if (!noInit) module.CallCE(&parms, &cd);
  responses[r++] = parms.ExitResponse;
}

}  // namespace

int main(int argc, char** argv) {
  std::string modulePath, channels, report, log, stash;
  bool noInit = false;
  for (int i = 1; i < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--no-init") {
      noInit = true;
      --i;
      continue;
    }
    if (i + 1 >= argc) break;
    if (flag == "--module") modulePath = argv[i + 1];
    else if (flag == "--channels") channels = argv[i + 1];
    else if (flag == "--report") report = argv[i + 1];
    else if (flag == "--log") log = argv[i + 1];
    else if (flag == "--restore") stash = argv[i + 1];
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
  std::vector<std::string> partners;
  std::ifstream list(channels);
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string type;
    qmsim::Channel c;
    fields >> type >> c.name >> c.conname >> c.remote_user >> c.partner;
    c.type = qmsim::ChannelTypeFromName(type);
    c.mca_user = "propusr";
    c.security = {"prop/scy(S)", "psd"};
    c.message = {"prop/msg(M)", "pmd"};
    c.send = {"prop/snd(S)", "pnd"};
    c.receive = {"prop/rcv(R)", "prd"};
    defs.push_back(qmsim::MakeDefinition(c));
    reasons.push_back(qmsim::AutoReasonFor(c.type));
    partners.push_back(c.partner);
  }
  std::vector<MQLONG> warm(defs.size() + 2), responses(defs.size() + 2);
  std::vector<MQCD> after(defs.size());

  Run(module, noInit, defs, reasons, partners, warm.data(), after.data());
  if (!stash.empty()) {
    if (log.empty() || !Restore(log, stash)) {
      std::fprintf(stderr, "fault_driver: cannot restore %s from %s\n", log.c_str(),
                   stash.c_str());
      return 2;
    }
  } else if (!log.empty() && truncate(log.c_str(), 0) != 0 && errno != ENOENT) {
    std::fprintf(stderr, "fault_driver: cannot empty %s\n", log.c_str());
    return 2;
  }

  const int fdsBefore = testing_support::OpenDescriptors();
  seam.arm(1);
  Run(module, noInit, defs, reasons, partners, responses.data(), after.data());
  seam.arm(0);
  const int fdsAfter = testing_support::OpenDescriptors();

  std::FILE* out = std::fopen(report.c_str(), "we");
  if (out == nullptr) return 2;
  std::fprintf(out, "responses");
  for (MQLONG r : responses) std::fprintf(out, " %ld", static_cast<long>(r));
  for (std::size_t i = 0; i < after.size(); ++i) {
    std::fprintf(out, "\ndefinition %zu %s", i + 1, OverrideFields(after[i]).c_str());
    std::fprintf(out, "\nproposed %zu %s", i + 1, OverrideFields(defs[i]).c_str());
  }
  std::fprintf(out, "\nfds_before %d\nfds_after %d\nlive_allocations %ld\nfired %d\n",
               fdsBefore, fdsAfter, seam.live(), seam.fired());
  for (const char* kind : {"open", "read", "write", "close", "rename", "remove", "stat",
                           "malloc"}) {
    std::fprintf(out, "count.%s %ld\n", kind, seam.count(kind));
  }
  std::fclose(out);
  return 0;
}

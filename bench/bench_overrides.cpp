// The cost of an admitted automatic definition that finds its per-channel file and
// writes every override (level N, all six switches on, an MQCD with exit lists)
// beside its floor: the system calls such a call cannot avoid, made bare: the
// existence test of the file, one open and read of it, and the one log line. Then
// the same call with per-channel files of a hub's size (10 to 100,000 sections, the
// admitted channel's section last) beside one read of each file with stdio, and
// the peak memory one call adds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/bench_support.hpp"
#include "common/zetini.hpp"
#include "common/zetio.hpp"
#include "tools/qmsim.hpp"

namespace {

const char kChannelFile[] =
    "# overrides of the receivers of QM1\n"
    "[default]\n"
    "ScyExit = /var/mqm/exits64/scy(SecurityExit)\n"
    "ScyData = default-data\n"
    "[TO.QM1]\n"
    "Partner = QM2; QM3*\n"
    "ConName = 10.20.30.41(1415)\n"
    "MCAUser = app1\n"
    "MsgExit = /var/mqm/exits64/msg(MsgExit)\n"
    "MsgData = msg-data\n"
    "SendExit = /var/mqm/exits64/snd(SendExit)\n"
    "RcvExit = /var/mqm/exits64/rcv(RcvExit)\n"
    "RcvData = rcv-data\n";

std::string Dir() { return BenchDir("overrides"); }

void BM_OverriddenDefinitionThroughCE(benchmark::State& state) {
  std::string dir = Dir();
  WriteBenchIni(dir, "SetConnectionName = Y\nSetMCAUser = Y\nSetSecurityExit = Y\n"
                     "SetMessageExit = Y\nSetSendExit = Y\nSetReceiveExit = Y\n");
  {
    std::ofstream chl(dir + "qm1.receiver.ini");
    chl << kChannelFile;
  }
  qmsim::Module module;
  if (!LoadBenchModule(module, dir, state)) return;
  qmsim::ExitInstance exit(module);
  exit.Init("QM1");
  qmsim::Channel channel = AdmittedReceiver();
  channel.mca_user = "lowpriv";
  channel.message_chain = {{"/opt/msg(Msg)", "d"}};
  channel.send_chain = {{"/opt/snd(Send)", "d"}};
  channel.receive_chain = {{"/opt/rcv(Rcv)", "d"}};
  qmsim::ExitLists lists;
  MQCD definition = qmsim::MakeDefinition(channel, &lists);
  MQCXP& parms = exit.parms();
  std::memcpy(parms.PartnerName, "QM2", 3);
  DefineReceiverEachIteration(state, module, parms, definition);
  if (std::memcmp(definition.MCAUserIdentifier, "app1 ", 5) != 0) {
    state.SkipWithError("overrides not written");
  }
  exit.Term();
  unlink((dir + "ce.log").c_str());
}
BENCHMARK(BM_OverriddenDefinitionThroughCE);

void BM_FloorFileTestReadAndLogLine(benchmark::State& state) {
  std::string dir = Dir();
  std::string file = dir + "floor.receiver.ini";
  {
    std::ofstream chl(file);
    chl << kChannelFile;
  }
  const LogIniFileParms parms = FloorLogParms(dir);
  char buffer[4096];
  for (auto _ : state) {
    struct stat st;
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) state.SkipWithError("stat");
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t n = read(fd, buffer, sizeof(buffer));
    benchmark::DoNotOptimize(n);
    close(fd);
    LogAdmissionLine(&parms);
  }
  unlink(parms.LogFile);
}
BENCHMARK(BM_FloorFileTestReadAndLogLine);

// Where the call's time above its floor goes: the configuration engine's load and
// release of the same file, alone.
void BM_LoadAndReleaseChannelFile(benchmark::State& state) {
  std::string file = Dir() + "load.receiver.ini";
  {
    std::ofstream chl(file);
    chl << kChannelFile;
  }
  LogIniFileParms parms = {};
  SetDefaultLogIniFileParms(&parms, LOG_LEVEL_NORMAL, 16);
  for (auto _ : state) {
    IniFile ini = {};
    ini.TrackModTime = 'N';
    if (IniInitFile(&parms, file.c_str(), &ini) != INI_OK) state.SkipWithError("load");
    IniTermFile(&parms, &ini);
  }
}
BENCHMARK(BM_LoadAndReleaseChannelFile);

void BM_FloorBareOpenAndRead(benchmark::State& state) {
  std::string file = Dir() + "load.receiver.ini";
  char buffer[4096];
  for (auto _ : state) {
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t n = read(fd, buffer, sizeof(buffer));
    benchmark::DoNotOptimize(n);
    close(fd);
  }
}
BENCHMARK(BM_FloorBareOpenAndRead);

// A per-channel file of sections sections: "default" with the security exit, then
// sections - 2 other channels, then the admitted channel TO.QM1 last. Five lines a
// section, three for "default": 10 sections are 53 lines.
std::string HubFile(int sections) {
  std::string path = Dir() + "hub" + std::to_string(sections) + ".receiver.ini";
  std::ofstream chl(path, std::ios::trunc);
  chl << "[default]\nScyExit = /var/mqm/exits64/scy(SecurityExit)\nScyData = default-data\n";
  char line[128];
  for (int s = 0; s < sections - 2; ++s) {
    std::snprintf(line, sizeof line,
                  "[CHL.%06d]\nPartner = QM%d*\nConName = 10.1.%d.%d(1414)\nMCAUser = u%d\n"
                  "ScyData = d%d\n",
                  s, s, s / 250 % 250, s % 250, s, s);
    chl << line;
  }
  chl << "[TO.QM1]\nPartner = QM2; QM3*\nConName = 10.20.30.41(1415)\nMCAUser = app1\n"
         "ScyData = chl-data\n";
  return path;
}

// Resident memory in bytes: the current figure, or the peak since the last reset.
long StatusBytes(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  char line[256];
  long kib = 0;
  const std::size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, field, n) == 0) kib = std::strtol(line + n, nullptr, 10);
  }
  std::fclose(f);
  return kib * 1024;
}

// Peak resident memory one call adds: the heap's free memory is handed back (so that
// memory an earlier call freed does not hide this call's), the peak is reset, the
// call made, and the new peak taken against the resident size before it. 0 where
// the peak cannot be reset.
template <typename Call>
long PeakAddedBy(Call call) {
  malloc_trim(0);
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (f == nullptr) return 0;
  const bool reset = std::fputs("5", f) >= 0;
  if (std::fclose(f) != 0 || !reset) return 0;
  const long before = StatusBytes("VmRSS:");
  call();
  return StatusBytes("VmHWM:") - before;
}

// The admitted receiver TO.QM1 whose overrides come from a hub's file: level N,
// SetMCAUser and SetSecurityExit on. Counters: the file's bytes, the peak memory one
// call adds.
void BM_HubCall(benchmark::State& state) {
  const int sections = static_cast<int>(state.range(0));
  std::string dir = BenchDir("hub" + std::to_string(sections));
  WriteBenchIni(dir, "SetMCAUser = Y\nSetSecurityExit = Y\n");
  std::string file = HubFile(sections);
  if (std::rename(file.c_str(), (dir + "qm1.receiver.ini").c_str()) != 0) {
    state.SkipWithError("rename");
    return;
  }
  qmsim::Module module;
  if (!LoadBenchModule(module, dir, state)) return;
  qmsim::ExitInstance exit(module);
  exit.Init("QM1");
  qmsim::Channel channel = AdmittedReceiver();
  channel.mca_user = "lowpriv";
  MQCD definition = qmsim::MakeDefinition(channel);
  MQCXP& parms = exit.parms();
  std::memcpy(parms.PartnerName, "QM2", 3);
  parms.ExitReason = MQXR_AUTO_RECEIVER;
  module.CallCE(&parms, &definition);  // warm: the first call's one-time costs
  const long added = PeakAddedBy([&] { module.CallCE(&parms, &definition); });
  DefineReceiverEachIteration(state, module, parms, definition);
  if (std::memcmp(definition.MCAUserIdentifier, "app1 ", 5) != 0 ||
      std::memcmp(definition.SecurityUserData, "chl-data ", 9) != 0) {
    state.SkipWithError("overrides not written");
  }
  struct stat st;
  state.counters["file_bytes"] = stat((dir + "qm1.receiver.ini").c_str(), &st) == 0
                                     ? static_cast<double>(st.st_size)
                                     : 0;
  state.counters["peak_added_bytes"] = static_cast<double>(added);
  exit.Term();
  unlink((dir + "ce.log").c_str());
}
BENCHMARK(BM_HubCall)->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The floor of a hub call: one read of the same file, line by line with stdio.
void BM_HubFloorReadFile(benchmark::State& state) {
  std::string file = HubFile(static_cast<int>(state.range(0)));
  char line[2048];
  std::size_t total = 0;
  for (auto _ : state) {
    std::FILE* f = std::fopen(file.c_str(), "r");
    if (f == nullptr) {
      state.SkipWithError("open");
      return;
    }
    while (std::fgets(line, sizeof line, f) != nullptr) total += static_cast<unsigned char>(line[0]);
    std::fclose(f);
  }
  benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_HubFloorReadFile)
    ->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

constexpr int kHubSizes[] = {10, 1000, 10000, 100000};

// Per size: the call against one read of its file plus the 10-section call (held to
// 2), and the peak memory one call adds against the file's size plus 1 MiB (held to
// at most 1).
void PrintHubRatios(const TimeKeepingReporter& reporter) {
  const double small = reporter.Time("BM_HubCall/10");
  for (int n : kHubSizes) {
    char arg[16];
    std::snprintf(arg, sizeof arg, "/%d", n);
    const double call = reporter.Time(std::string("BM_HubCall") + arg);
    const double floor = reporter.Time(std::string("BM_HubFloorReadFile") + arg);
    if (call <= 0 || floor <= 0 || small <= 0) continue;
    std::printf("hub %6d sections: call / (read of the file + 10-section call) %6.3f "
                "(held to 2; %.0f us / %.0f us + %.0f us)\n",
                n, call / (floor + small), call * 1e6, floor * 1e6, small * 1e6);
    const double bytes = reporter.Counter(std::string("BM_HubCall") + arg, "file_bytes");
    const double added = reporter.Counter(std::string("BM_HubCall") + arg, "peak_added_bytes");
    std::printf("hub %6d sections: peak memory added / (file + 1 MiB)          %6.3f "
                "(held to 1; %.0f KiB / %.0f KiB + 1024 KiB)\n",
                n, added / (bytes + 1048576.0), added / 1024, bytes / 1024);
  }
}

}  // namespace

int main(int argc, char** argv) {
  TimeKeepingReporter reporter;
  int rc = RunBenchmarks(argc, argv, reporter);
  reporter.PrintRatio("ratio overridden CE call / its floor:", "BM_OverriddenDefinitionThroughCE",
                      "BM_FloorFileTestReadAndLogLine", "aim: at most 1.5");
  PrintHubRatios(reporter);
  reporter.PrintRatio("ratio engine load of the file / bare open+read:",
                      "BM_LoadAndReleaseChannelFile", "BM_FloorBareOpenAndRead", kNoAim);
  benchmark::Shutdown();
  return rc;
}

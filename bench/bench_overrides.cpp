// The cost of an admitted automatic definition that finds its per-channel file and
// writes every override (level N, all six switches on, an MQCD with exit lists)
// beside its floor: the system calls such a call cannot avoid, made bare: the
// existence test of the file, one open and read of it, and the one log line.
#include <benchmark/benchmark.h>
#include <fcntl.h>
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

}  // namespace

int main(int argc, char** argv) {
  TimeKeepingReporter reporter;
  int rc = RunBenchmarks(argc, argv, reporter);
  reporter.PrintRatio("ratio overridden CE call / its floor:", "BM_OverriddenDefinitionThroughCE",
                      "BM_FloorFileTestReadAndLogLine", "aim: at most 1.5");
  reporter.PrintRatio("ratio engine load of the file / bare open+read:",
                      "BM_LoadAndReleaseChannelFile", "BM_FloorBareOpenAndRead", kNoAim);
  benchmark::Shutdown();
  return rc;
}

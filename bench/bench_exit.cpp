// The cost of an admitted automatic definition through CE (level N, both pattern
// rules on, no per-channel file) beside its floor: the system calls such a call
// cannot avoid, made bare: the existence tests of the two per-channel file names it
// looks for, then the one log line it must write, through the same logger into a
// file of the same kind.
#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "common/zetio.hpp"
#include "tools/qmsim.hpp"

namespace {

constexpr char kUnit[] = "bench";

std::string Dir() { return BenchDir("exit"); }

void BM_AdmittedDefinitionThroughCE(benchmark::State& state) {
  std::string dir = Dir();
  {
    std::ofstream ini(dir + "talvek.ini");
    ini << "LogMode = N\nLogFile = " << dir << "ce.log\nRotateLogDaily = N\n"
        << "AllowRcvr = Y\nUseAllowIP = Y\nAllowIP = 10.1.*; 10.20.*; 192.168.*\n"
        << "UseNamingStandard = Y\nNamingStandard = CL.*; TO.*\n";
  }
  qmsim::Module module;
  if (!LoadBenchModule(module, dir, state)) return;
  qmsim::ExitInstance exit(module);
  exit.Init("QM1");
  MQCD definition = qmsim::MakeDefinition(AdmittedReceiver());
  MQCXP& parms = exit.parms();
  parms.ExitReason = MQXR_AUTO_RECEIVER;
  for (auto _ : state) {
    module.CallCE(&parms, &definition);
    if (parms.ExitResponse != MQXCC_OK) state.SkipWithError("refused");
  }
  exit.Term();
  unlink((dir + "ce.log").c_str());
}
BENCHMARK(BM_AdmittedDefinitionThroughCE);

void BM_FloorFileTestsAndLogLine(benchmark::State& state) {
  std::string dir = Dir();
  // The names the exit tries for QM1's receivers, neither of which exists.
  const std::string byQueueManager = dir + "qm1.receiver.ini";
  const std::string fallback = dir + "talvek.receiver.ini";
  LogIniFileParms parms = {};
  SetDefaultLogIniFileParms(&parms, LOG_LEVEL_NORMAL, 16);
  std::snprintf(parms.LogFile, sizeof(parms.LogFile), "%sfloor.log", dir.c_str());
  for (auto _ : state) {
    struct stat st;
    if (stat(byQueueManager.c_str(), &st) == 0 || stat(fallback.c_str(), &st) == 0) {
      state.SkipWithError("a per-channel file exists");
    }
    LOG_IF(&parms, LOG_NORMAL, LABEL_INFO,
           "Allowing automatic channel creation: QMgr='%s' ChlName='%s' ConName='%s' "
           "RemoteUserID='%s'\n",
           "QM1", "TO.QM1", "10.20.30.40(1414)", "mqm");
  }
  unlink(parms.LogFile);
}
BENCHMARK(BM_FloorFileTestsAndLogLine);

}  // namespace

int main(int argc, char** argv) {
  TimeKeepingReporter reporter;
  int rc = RunBenchmarks(argc, argv, reporter);
  reporter.PrintRatio("ratio admitted CE call / its floor:", "BM_AdmittedDefinitionThroughCE",
                      "BM_FloorFileTestsAndLogLine");
  benchmark::Shutdown();
  return rc;
}

// The cost of an admitted automatic definition through CE (level N, both pattern
// rules on, no per-channel file) beside its floor: the one log line such a call must
// write, through the same logger into a file of the same kind.
#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include <stdlib.h>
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

void BM_FloorOneLogLine(benchmark::State& state) {
  std::string dir = Dir();
  LogIniFileParms parms = {};
  SetDefaultLogIniFileParms(&parms, LOG_LEVEL_NORMAL, 16);
  std::snprintf(parms.LogFile, sizeof(parms.LogFile), "%sfloor.log", dir.c_str());
  for (auto _ : state) {
    LOG_IF(&parms, LOG_NORMAL, LABEL_INFO,
           "Allowing automatic channel creation: QMgr='%s' ChlName='%s' ConName='%s' "
           "RemoteUserID='%s'\n",
           "QM1", "TO.QM1", "10.20.30.40(1414)", "mqm");
  }
  unlink(parms.LogFile);
}
BENCHMARK(BM_FloorOneLogLine);

}  // namespace

int main(int argc, char** argv) {
  TimeKeepingReporter reporter;
  int rc = RunBenchmarks(argc, argv, reporter);
  reporter.PrintRatio("ratio admitted CE call / its one log line:",
                      "BM_AdmittedDefinitionThroughCE", "BM_FloorOneLogLine");
  benchmark::Shutdown();
  return rc;
}

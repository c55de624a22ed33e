// The cost of an admitted automatic definition through CE (level N, both pattern
// rules on, no per-channel file) beside its floor: the system calls such a call
// cannot avoid, made bare: the existence tests of the two per-channel file names it
// looks for, then the one log line it must write, through the same logger into a
// file of the same kind. Beside it the same call without an initialisation call.
#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "common/zetio.hpp"
#include "tools/qmsim.hpp"

namespace {

std::string Dir() { return BenchDir("exit"); }

void BM_AdmittedDefinitionThroughCE(benchmark::State& state) {
  std::string dir = Dir();
  WriteBenchIni(dir, "UseAllowIP = Y\nAllowIP = 10.1.*; 10.20.*; 192.168.*\n"
                     "UseNamingStandard = Y\nNamingStandard = CL.*; TO.*\n");
  qmsim::Module module;
  if (!LoadBenchModule(module, dir, state)) return;
  qmsim::ExitInstance exit(module);
  exit.Init("QM1");
  MQCD definition = qmsim::MakeDefinition(AdmittedReceiver());
  DefineReceiverEachIteration(state, module, exit.parms(), definition);
  exit.Term();
  unlink((dir + "ce.log").c_str());
}
BENCHMARK(BM_AdmittedDefinitionThroughCE);

// The same call from a queue manager that sends no MQXR_INIT: each call reads
// talvek.ini, decides and releases its block.
void BM_AdmittedDefinitionWithoutInit(benchmark::State& state) {
  std::string dir = Dir();
  WriteBenchIni(dir, "UseAllowIP = Y\nAllowIP = 10.1.*; 10.20.*; 192.168.*\n"
                     "UseNamingStandard = Y\nNamingStandard = CL.*; TO.*\n");
  qmsim::Module module;
  if (!LoadBenchModule(module, dir, state)) return;
  qmsim::ExitInstance exit(module, qmsim::CallingPattern::kNoInit);
  MQCD definition = qmsim::MakeDefinition(AdmittedReceiver());
  DefineReceiverEachIteration(state, module, exit.parms(), definition);
  unlink((dir + "ce.log").c_str());
}
BENCHMARK(BM_AdmittedDefinitionWithoutInit);

void BM_FloorFileTestsAndLogLine(benchmark::State& state) {
  std::string dir = Dir();
  // The names the exit tries for QM1's receivers, neither of which exists.
  const std::string byQueueManager = dir + "qm1.receiver.ini";
  const std::string fallback = dir + "talvek.receiver.ini";
  const LogIniFileParms parms = FloorLogParms(dir);
  for (auto _ : state) {
    struct stat st;
    if (stat(byQueueManager.c_str(), &st) == 0 || stat(fallback.c_str(), &st) == 0) {
      state.SkipWithError("a per-channel file exists");
    }
    LogAdmissionLine(&parms);
  }
  unlink(parms.LogFile);
}
BENCHMARK(BM_FloorFileTestsAndLogLine);

}  // namespace

int main(int argc, char** argv) {
  TimeKeepingReporter reporter;
  int rc = RunBenchmarks(argc, argv, reporter);
  reporter.PrintRatio("ratio admitted CE call / its floor:", "BM_AdmittedDefinitionThroughCE",
                      "BM_FloorFileTestsAndLogLine", kNoAim);
  reporter.PrintRatio("ratio call without MQXR_INIT / initialised call:",
                      "BM_AdmittedDefinitionWithoutInit", "BM_AdmittedDefinitionThroughCE", kNoAim);
  benchmark::Shutdown();
  return rc;
}

// What the benchmark programs share: a console reporter that keeps each benchmark's
// time, so that a program can print its results beside their floors or peers
// measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/zetio.hpp"
#include "exit/paths.hpp"
#include "mq/mqi.hpp"
#include "tools/qmsim.hpp"

// Keeps, per benchmark name, the real time of one iteration in seconds: the median
// when the benchmark ran with repetitions, else its single run.
// Colour codes only on a terminal: written to a file or a pipe, the output is
// plain text.
class TimeKeepingReporter : public benchmark::ConsoleReporter {
 public:
  TimeKeepingReporter()
      : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const std::string name = r.run_name.args.empty()
                                   ? r.run_name.function_name
                                   : r.run_name.function_name + "/" + r.run_name.args;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (!median && (r.run_type != Run::RT_Iteration || medians_.count(name) != 0)) continue;
      if (median) medians_.insert(name);
      times_[name] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      for (const auto& [counter, value] : r.counters) counters_[name + "/" + counter] = value;
    }
  }

  // Seconds per iteration, or 0 when the benchmark did not run.
  double Time(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? 0 : it->second;
  }

  // The value of a benchmark's counter, or 0 when it has none.
  double Counter(const std::string& name, const std::string& counter) const {
    auto it = counters_.find(name + "/" + counter);
    return it == counters_.end() ? 0 : static_cast<double>(it->second);
  }

  // Prints "label  ratio (ours ns / peer ns)  aim" and returns the ratio, 0 when
  // either did not run. aim says the figure the ratio is held to, or that none is
  // set (kNoAim).
  double PrintRatio(const char* label, const std::string& ours, const std::string& peer,
                    const char* aim) const {
    double a = Time(ours), b = Time(peer);
    if (a <= 0 || b <= 0) return 0;
    std::printf("%-48s %7.3f  (%.0f ns / %.0f ns)  %s\n", label, a / b, a * 1e9, b * 1e9, aim);
    return a / b;
  }

 private:
  std::set<std::string> medians_;
  std::map<std::string, double> times_;
  std::map<std::string, double> counters_;
};

// The aim of a ratio that is shown for comparison only.
inline constexpr char kNoAim[] = "aim: none set, for comparison";

// Initialises the library, runs what the command line selects through reporter and
// shuts down. Returns the exit status for main.
inline int RunBenchmarks(int argc, char** argv, TimeKeepingReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}

// The directory TALVEK_BENCH_DIR/name/, created if missing.
inline std::string BenchDir(const std::string& name) {
  std::string dir = std::string(TALVEK_BENCH_DIR) + name + "/";
  std::string cmd = "mkdir -p " + dir;
  if (std::system(cmd.c_str()) != 0) std::abort();
  return dir;
}

// Sets TALVEK_HOME to home and loads the module under test into module. False, with
// the benchmark skipped, when it cannot be loaded.
inline bool LoadBenchModule(qmsim::Module& module, const std::string& home,
                            benchmark::State& state) {
  setenv(kHomeVariable, home.c_str(), 1);
  std::string error;
  if (module.Load(TALVEK_BENCH_MODULE, &error)) return true;
  state.SkipWithError(error.c_str());
  return false;
}

// The receiver channel TO.QM1 from 10.20.30.40(1414), remote user mqm, that the
// exit benchmarks admit.
inline qmsim::Channel AdmittedReceiver() {
  qmsim::Channel channel;
  channel.name = "TO.QM1";
  channel.type = MQCHT_RECEIVER;
  channel.conname = "10.20.30.40(1414)";
  channel.remote_user = "mqm";
  return channel;
}

// Writes dir/talvek.ini for an exit benchmark: level N, the log dir/ce.log, no
// rotation, receivers allowed, then extraLines.
inline void WriteBenchIni(const std::string& dir, const std::string& extraLines) {
  std::ofstream ini(dir + "talvek.ini");
  ini << "LogMode = N\nLogFile = " << dir << "ce.log\nRotateLogDaily = N\nAllowRcvr = Y\n"
      << extraLines;
}

// Calls CE with the automatic-definition reason of a receiver for every iteration;
// each call must admit the channel.
inline void DefineReceiverEachIteration(benchmark::State& state, const qmsim::Module& module,
                                        MQCXP& parms, MQCD& definition) {
  parms.ExitReason = MQXR_AUTO_RECEIVER;
  for (auto _ : state) {
    module.CallCE(&parms, &definition);
    if (parms.ExitResponse != MQXCC_OK) state.SkipWithError("refused");
  }
}

// The log settings of a floor: level N, the log dir/floor.log.
inline LogIniFileParms FloorLogParms(const std::string& dir) {
  LogIniFileParms parms = {};
  SetDefaultLogIniFileParms(&parms, LOG_LEVEL_NORMAL, 16);
  std::snprintf(parms.LogFile, sizeof(parms.LogFile), "%sfloor.log", dir.c_str());
  return parms;
}

// The line an admission of AdmittedReceiver writes, as a floor writes it.
inline void LogAdmissionLine(const LogIniFileParms* parms) {
  if (parms->LogMode > LOG_NORMAL) {
    ZetLogIt("bench", __LINE__, LABEL_INFO, parms,
             "Allowing automatic channel creation: QMgr='%s' ChlName='%s' ConName='%s' "
             "RemoteUserID='%s'\n",
             "QM1", "TO.QM1", "10.20.30.40(1414)", "mqm");
  }
}

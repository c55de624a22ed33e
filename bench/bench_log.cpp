// A log line through ZetLogIt beside its floor: the bare open for append, one write
// of the same bytes and close. Both append to files under the bench directory; the
// program ends with the ratio of their median times.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include "common/zetio.hpp"

namespace {

constexpr char kUnit[] = "talvek";
constexpr char kMessage[] =
    "Allowing automatic channel creation: QMgr='QM1' ChlName='TO.QM1' "
    "ConName='10.1.2.3(1414)' RemoteUserID='mqm'\n";

const std::string kLogPath = std::string(TALVEK_BENCH_DIR) + "bench_log.log";
const std::string kFloorPath = std::string(TALVEK_BENCH_DIR) + "bench_log_floor.log";

void BM_ZetLogIt(benchmark::State& state) {
  unlink(kLogPath.c_str());
  LogIniFileParms parms{};
  SetDefaultLogIniFileParms(&parms, LOG_LEVEL_NORMAL, 16);
  std::snprintf(parms.LogFile, sizeof parms.LogFile, "%s", kLogPath.c_str());
  for (auto _ : state) {
    LOG_IF(&parms, LOG_NORMAL, LABEL_INFO, "%s", kMessage);
  }
  unlink(kLogPath.c_str());
}

// The same bytes as a short-layout line, written the cheapest way that still opens,
// appends and closes for every line.
void BM_OpenWriteClose(benchmark::State& state) {
  unlink(kFloorPath.c_str());
  char line[512];
  int n = std::snprintf(line, sizeof line, "2023/07/18 15:18:09.045 TALVEK I:  %s", kMessage);
  for (auto _ : state) {
    int fd = open(kFloorPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    benchmark::DoNotOptimize(write(fd, line, static_cast<std::size_t>(n)));
    close(fd);
  }
  unlink(kFloorPath.c_str());
}

// Repetitions of the two are interleaved at random (see main), so that drift in the
// file system's speed weighs on both alike.
BENCHMARK(BM_ZetLogIt)->UseRealTime()->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenWriteClose)->UseRealTime()->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);  // a later argument still overrides it
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  TimeKeepingReporter reporter;
  int rc = RunBenchmarks(argc, argv, reporter);
  reporter.PrintRatio("ratio ZetLogIt / open+write+close:", "BM_ZetLogIt", "BM_OpenWriteClose",
                      "aim: at most 1.2");
  benchmark::Shutdown();
  return rc;
}

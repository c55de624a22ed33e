// A log line through ZetLogIt beside its floor: the bare open for append, one write
// of the same bytes and close; and the same for a decision line in the JSON format,
// with its members. Each appends to files under the bench directory; the program
// ends with the ratios of their median times.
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

// The admission's decision line with its members, as the JSON format writes it.
const LogMember kMembers[] = {
    {"event", LOG_MEMBER_TEXT, "allowed", 0},      {"qmgr", LOG_MEMBER_TEXT, "QM1", 0},
    {"channel", LOG_MEMBER_TEXT, "TO.QM1", 0},     {"type", LOG_MEMBER_TEXT, "RCVR", 0},
    {"conname", LOG_MEMBER_TEXT, "10.1.2.3(1414)", 0}, {"partner", LOG_MEMBER_TEXT, "QM2", 0},
    {"remote_user", LOG_MEMBER_TEXT, "mqm", 0},    {"rule", LOG_MEMBER_TEXT, "", 0},
    {"rule_code", LOG_MEMBER_NUMBER, {}, 0},       {"audit_only", LOG_MEMBER_BOOL, {}, 0},
};
const std::string kJsonPath = std::string(TALVEK_BENCH_DIR) + "bench_log_json.log";
const std::string kJsonFloorPath = std::string(TALVEK_BENCH_DIR) + "bench_log_json_floor.log";

LogIniFileParms JsonParms() {
  LogIniFileParms parms{};
  SetDefaultLogIniFileParms(&parms, LOG_LEVEL_NORMAL, 16);
  parms.LogFormat = LOG_FORMAT_JSON;
  std::snprintf(parms.LogFile, sizeof parms.LogFile, "%s", kJsonPath.c_str());
  return parms;
}

void BM_ZetLogRecordJson(benchmark::State& state) {
  unlink(kJsonPath.c_str());
  const LogIniFileParms parms = JsonParms();
  for (auto _ : state) {
    LOG_RECORD_IF(&parms, LOG_NORMAL, LABEL_INFO, kMembers, std::size(kMembers), "%s", kMessage);
  }
  unlink(kJsonPath.c_str());
}

// The bytes of one such record, as the logger wrote it, with one open, write and
// close per line.
void BM_OpenWriteCloseJson(benchmark::State& state) {
  unlink(kJsonPath.c_str());
  const LogIniFileParms parms = JsonParms();
  LOG_RECORD_IF(&parms, LOG_NORMAL, LABEL_INFO, kMembers, std::size(kMembers), "%s", kMessage);
  char line[4096];
  int in = open(kJsonPath.c_str(), O_RDONLY | O_CLOEXEC);
  const ssize_t n = in >= 0 ? read(in, line, sizeof line) : -1;
  if (in >= 0) close(in);
  unlink(kJsonPath.c_str());
  if (n <= 0) {
    state.SkipWithError("no record to copy");
    return;
  }
  unlink(kJsonFloorPath.c_str());
  for (auto _ : state) {
    int fd = open(kJsonFloorPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    benchmark::DoNotOptimize(write(fd, line, static_cast<std::size_t>(n)));
    close(fd);
  }
  unlink(kJsonFloorPath.c_str());
}

// Repetitions of the two are interleaved at random (see main), so that drift in the
// file system's speed weighs on both alike.
BENCHMARK(BM_ZetLogIt)->UseRealTime()->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenWriteClose)->UseRealTime()->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_ZetLogRecordJson)->UseRealTime()->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenWriteCloseJson)->UseRealTime()->Repetitions(10)->ReportAggregatesOnly(true);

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
  reporter.PrintRatio("ratio JSON record / open+write+close:", "BM_ZetLogRecordJson",
                      "BM_OpenWriteCloseJson", kNoAim);
  benchmark::Shutdown();
  return rc;
}

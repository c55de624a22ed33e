// The wildcard matcher beside fnmatch(3) (flags 0, C locale) on the same pattern and
// text: typical admission patterns (address lists, channel names) and the many-star
// family (a*)^n b against runs of 'a'. Each row is measured for both in one run, and
// the table at the end gives fnmatch's time over Matche's (above 1: Matche is faster).
#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include <fnmatch.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/zetcmn/pattern.hpp"

namespace {

struct Row {
  std::string name;
  std::string pattern;
  std::string text;
};

std::vector<Row> Rows() {
  std::vector<Row> rows = {
      {"ip 10.20.* hit", "10.20.*", "10.20.30.40"},
      {"ip 10.20.* miss", "10.20.*", "10.21.30.40"},
      {"ip 10.1.* miss", "10.1.*", "10.10.2.3"},
      {"ip 192.168.1.? hit", "192.168.1.?", "192.168.1.7"},
      {"ip 192.168.1.[0-4]? miss", "192.168.1.[0-4]?", "192.168.1.77"},
      {"chl *.SVRCONN hit", "*.SVRCONN", "APP1.SVRCONN"},
      {"chl *.SVRCONN miss", "*.SVRCONN", "SYSTEM.DEF.RECEIVER"},
      {"chl QM??.*.TCP hit", "QM??.*.TCP", "QM01.TO.QM02.TCP"},
      {"chl QM??.*.TCP miss", "QM??.*.TCP", "QM01.TO.QM02.SSL"},
      {"chl CH[0-9][0-9].* hit", "CH[0-9][0-9].*", "CH42.SVRCONN"},
  };
  for (int n = 1; n <= 12; ++n) {
    std::string pattern;
    for (int i = 0; i < n; ++i) pattern += "a*";
    pattern += 'b';
    for (int len : {20, 48, 264}) {
      rows.push_back({"(a*)^" + std::to_string(n) + "b a{" + std::to_string(len) + "}", pattern,
                      std::string(static_cast<std::size_t>(len), 'a')});
    }
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::setlocale(LC_ALL, "C") == nullptr) return 1;
  static const std::vector<Row> rows = Rows();
  for (const Row& row : rows) {
    // Both must give the same answer, or the comparison is meaningless.
    const bool ours = Matche(row.pattern.c_str(), row.text.c_str()) == MATCH_VALID;
    const bool theirs = fnmatch(row.pattern.c_str(), row.text.c_str(), 0) == 0;
    if (ours != theirs) {
      std::fprintf(stderr, "answers differ on %s\n", row.name.c_str());
      return 1;
    }
    const char* p = row.pattern.c_str();
    const char* t = row.text.c_str();
    benchmark::RegisterBenchmark(("Matche/" + row.name).c_str(), [p, t](benchmark::State& state) {
      for (auto _ : state) {
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(t);
        benchmark::DoNotOptimize(Matche(p, t));
      }
    });
    benchmark::RegisterBenchmark(("fnmatch/" + row.name).c_str(), [p, t](benchmark::State& state) {
      for (auto _ : state) {
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(t);
        benchmark::DoNotOptimize(fnmatch(p, t, 0));
      }
    });
  }
  TimeKeepingReporter reporter;
  int rc = RunBenchmarks(argc, argv, reporter);
  // fnmatch's time over Matche's for each row: above 1, Matche is faster.
  std::printf("\n%-28s %12s %12s %8s\n", "row", "Matche ns", "fnmatch ns", "ratio");
  double worst = 1e300;
  for (const Row& row : rows) {
    const double m = reporter.Time("Matche/" + row.name);
    const double f = reporter.Time("fnmatch/" + row.name);
    if (m <= 0 || f <= 0) continue;
    worst = std::min(worst, f / m);
    std::printf("%-28s %12.1f %12.1f %7.2fx  aim: above 1\n", row.name.c_str(), m * 1e9,
                f * 1e9, f / m);
  }
  if (worst < 1e300) {
    std::printf("lowest ratio (fnmatch / Matche): %.2fx  aim: above 1 on every row\n", worst);
  }
  benchmark::Shutdown();
  return rc;
}

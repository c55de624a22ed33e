// Loading a configuration file and picking keys out of it, beside inih parsing the
// same file and picking out the same keys, and beside the floor of any line reader
// (open, read every line, close). Two files: a per-channel file of eight lines read
// with four section lookups, as each automatic definition does, and a file of 10,000
// lines read with 100 lookups spread over it. The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/zetini.hpp"
#include "common/zetio.hpp"

#ifdef TALVEK_HAVE_INIH
#include <ini.h>
#endif

namespace {

struct Want {
  std::string section;
  std::string key;
  int size;  // the caller's destination, terminator included
};

struct Workload {
  std::string path;
  std::vector<Want> wants;  // sorted by section, then key
};

std::string BenchPath(const char* name) { return std::string(TALVEK_BENCH_DIR) + name; }

const Workload& Small() {
  static const Workload w = [] {
    Workload s;
    s.path = BenchPath("bench_ini_small.ini");
    std::ofstream out(s.path, std::ios::trunc);
    out << "[TO.QM1]\n"
           "Partner=10.1.*;10.20.*\n"
           "ConName=host1.example(1414)\n"
           "MCAUser=mqapp\n"
           "[default]\n"
           "ScyExit=/var/mqm/exits64/scyexit(ScyEntry)\n"
           "ScyData=scydata\n"
           "MsgExit=\n";
    // The destinations of the exit's per-channel lookups.
    s.wants = {{"TO.QM1", "ConName", 265}, {"TO.QM1", "MCAUser", 13},
               {"TO.QM1", "Partner", 49}, {"default", "ScyExit", 129}};
    std::sort(s.wants.begin(), s.wants.end(), [](const Want& a, const Want& b) {
      return a.section != b.section ? a.section < b.section : a.key < b.key;
    });
    return s;
  }();
  return w;
}

// 1,000 sections of a header and nine keys; 100 lookups, one every 100 lines.
const Workload& Large() {
  static const Workload w = [] {
    Workload l;
    l.path = BenchPath("bench_ini_large.ini");
    std::ofstream out(l.path, std::ios::trunc);
    char name[32];
    for (int s = 0; s < 1000; ++s) {
      std::snprintf(name, sizeof name, "CHL.%04d", s);
      out << '[' << name << "]\n";
      for (int k = 0; k < 9; ++k) out << "Key" << k << " = value " << s << '.' << k << '\n';
      if (s % 10 == 5) l.wants.push_back({name, "Key" + std::to_string(s % 9), 129});
    }
    return l;
  }();
  return w;
}

LogIniFileParms Parms() {
  LogIniFileParms p{};
  SetDefaultLogIniFileParms(&p, LOG_LEVEL_NORMAL, 16);
  std::snprintf(p.LogFile, sizeof p.LogFile, "%s", BenchPath("bench_ini.log").c_str());
  return p;
}

void TalvekLoadAndLookup(benchmark::State& state, const Workload& w) {
  const LogIniFileParms parms = Parms();
  char value[2047];
  std::size_t total = 0;
  for (auto _ : state) {
    IniFile ini{};
    ini.TrackModTime = 'N';
    IniInitFile(&parms, w.path.c_str(), &ini);
    for (const Want& want : w.wants) {
      total += IniGetStringFromSection(&ini, want.section.c_str(), want.key.c_str(), "", value,
                                       want.size, w.path.c_str(), &parms);
    }
    IniTermFile(&parms, &ini);
    benchmark::DoNotOptimize(value);
  }
  if (total == 0) state.SkipWithError("no value found");
}

// The floor of any line reader: open, read every line, close.
void FloorReadLines(benchmark::State& state, const Workload& w) {
  char line[2048];
  std::size_t total = 0;
  for (auto _ : state) {
    std::FILE* f = std::fopen(w.path.c_str(), "r");
    while (std::fgets(line, sizeof line, f) != nullptr) total += line[0];
    std::fclose(f);
  }
  benchmark::DoNotOptimize(total);
}

#ifdef TALVEK_HAVE_INIH
struct InihPick {
  const Workload* w;
  std::vector<std::string> values;  // one per want, the first occurrence
  std::vector<bool> found;
};

// Finds the wanted (section, key) by binary search and keeps its first value.
int InihHandler(void* user, const char* section, const char* name, const char* value) {
  auto* pick = static_cast<InihPick*>(user);
  const auto& wants = pick->w->wants;
  auto it = std::lower_bound(wants.begin(), wants.end(), section,
                             [](const Want& a, const char* s) { return a.section < s; });
  for (; it != wants.end() && it->section == section; ++it) {
    if (it->key != name) continue;
    std::size_t i = static_cast<std::size_t>(it - wants.begin());
    if (!pick->found[i]) {
      pick->values[i] = value;
      pick->found[i] = true;
    }
  }
  return 1;
}

void InihParseAndPick(benchmark::State& state, const Workload& w) {
  InihPick pick{&w, std::vector<std::string>(w.wants.size()),
                std::vector<bool>(w.wants.size())};
  std::size_t total = 0;
  for (auto _ : state) {
    std::fill(pick.found.begin(), pick.found.end(), false);
    ini_parse(w.path.c_str(), InihHandler, &pick);
    for (const auto& v : pick.values) total += v.size();
  }
  if (total == 0) state.SkipWithError("no value found");
}
#endif

void BM_SmallTalvek(benchmark::State& s) { TalvekLoadAndLookup(s, Small()); }
void BM_LargeTalvek(benchmark::State& s) { TalvekLoadAndLookup(s, Large()); }
void BM_SmallFloorReadLines(benchmark::State& s) { FloorReadLines(s, Small()); }
void BM_LargeFloorReadLines(benchmark::State& s) { FloorReadLines(s, Large()); }
BENCHMARK(BM_SmallTalvek);
BENCHMARK(BM_SmallFloorReadLines);
BENCHMARK(BM_LargeTalvek)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargeFloorReadLines)->Unit(benchmark::kMicrosecond);
#ifdef TALVEK_HAVE_INIH
void BM_SmallInih(benchmark::State& s) { InihParseAndPick(s, Small()); }
void BM_LargeInih(benchmark::State& s) { InihParseAndPick(s, Large()); }
BENCHMARK(BM_SmallInih);
BENCHMARK(BM_LargeInih)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  TimeKeepingReporter reporter;
  int rc = RunBenchmarks(argc, argv, reporter);
  std::printf("\nratios (time per iteration, ours / peer):\n");
  reporter.PrintRatio("small file, load + 4 lookups / inih", "BM_SmallTalvek", "BM_SmallInih",
                      "aim: at most 1.5");
  reporter.PrintRatio("small file, load + 4 lookups / read floor", "BM_SmallTalvek",
                      "BM_SmallFloorReadLines", kNoAim);
  reporter.PrintRatio("large file, load + 100 lookups / inih", "BM_LargeTalvek",
                      "BM_LargeInih", kNoAim);
  reporter.PrintRatio("large file, load + 100 lookups / read floor", "BM_LargeTalvek",
                      "BM_LargeFloorReadLines", kNoAim);
#ifndef TALVEK_HAVE_INIH
  std::printf("(inih not found: no peer ratios)\n");
#endif
  benchmark::Shutdown();
  return rc;
}

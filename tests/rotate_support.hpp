// Helpers of the rotation tests: today's day as the rotation sees it, a day that
// stands for "another day" (both from tests/support), line counts, and instances
// started together.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <thread>
#include <string>
#include <vector>

#include "common/zetcmn/sysinfo.hpp"
#include "common/zetio.hpp"
#include "tests/support.hpp"

namespace rotate_support {

// The days of a marker: the shared test helpers.
using testing_support::OtherDay;
using testing_support::Today;

// How many of lines contain text.
inline int CountIf(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(text) != std::string::npos;
  }));
}

// Instances that start together: as threads of one process, or one per process.
struct TogetherCase {
  const char* name;
  bool threads;
  int count;
};

inline void PrintTo(const TogetherCase& c, std::ostream* os) { *os << c.name; }

// Runs body(0) to body(count - 1) at once, as threads of this process or as child
// processes, all held at one gate and released together. True when every child
// process ended with status 0.
inline bool RunTogether(bool threads, int count, const std::function<void(int)>& body) {
  int gate[2];
  if (pipe(gate) != 0) return false;
  auto wait = [&] {
    char go;
    return read(gate[0], &go, 1) == 0;  // 0 once the gate closes
  };
  std::vector<std::thread> started;
  std::vector<pid_t> kids;
  bool ok = true;
  std::fflush(stdout);
  for (int n = 0; n < count; ++n) {
    if (threads) {
      started.emplace_back([&, n] {
        if (wait()) body(n);
      });
      continue;
    }
    pid_t pid = fork();
    if (pid == 0) {
      close(gate[1]);
      if (wait()) body(n);
      _exit(0);
    }
    if (pid < 0) ok = false;
    if (pid > 0) kids.push_back(pid);
  }
  close(gate[1]);
  for (auto& t : started) t.join();
  for (pid_t k : kids) {
    int status = 0;
    ok = waitpid(k, &status, 0) == k && status == 0 && ok;
  }
  close(gate[0]);
  return ok;
}

}  // namespace rotate_support

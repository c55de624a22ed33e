// Helpers of the rotation tests: today's day as the rotation sees it, a day that
// stands for "another day", and line counts.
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

namespace rotate_support {

// Today's day of the month, two digits.
inline std::string Today() {
  LogIniFileParms quiet{};
  SetDefaultLogIniFileParms(&quiet, LOG_LEVEL_NORMAL, 16);
  char day[DAY_SIZE];
  GetCurrentDay(day, &quiet);
  return day;
}

// A day that stands for "another day" in a marker: neither today nor tomorrow, so
// that it is another day even for a test that runs across midnight, and with
// today's first digit, so that a comparison of the first digits alone takes it for
// today. The units digit moves by three within today's tens: the 30th and the 31st
// get 33 and 34, which no month has but which a marker may hold all the same.
inline std::string OtherDay() {
  const std::string today = Today();
  const int units = today[1] - '0';
  const int other = units >= 5 ? units - 3 : units + 3;
  return std::string(1, today[0]) + static_cast<char>('0' + other);
}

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

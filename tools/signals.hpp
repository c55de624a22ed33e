// The tools' handling of the signals that end them: lsexits stops the program it
// waits for, talvek-check removes its scratch directory, and both then end by the
// signal that came.
#pragma once

#include <signal.h>

#include <cstddef>

// Blocks signals; returns the mask to restore.
template <std::size_t N>
sigset_t BlockSignals(const int (&signals)[N]) {
  sigset_t block;
  sigset_t old;
  sigemptyset(&block);
  for (int sig : signals) sigaddset(&block, sig);
  sigprocmask(SIG_BLOCK, &block, &old);
  return old;
}

// Catches each of signals with handler, all of them blocked while it runs. A signal
// the caller chose to ignore (nohup) stays ignored.
template <std::size_t N>
void CatchSignals(const int (&signals)[N], void (*handler)(int)) {
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  for (int sig : signals) sigaddset(&sa.sa_mask, sig);
  for (int sig : signals) {
    struct sigaction was = {};
    if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

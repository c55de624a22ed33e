// The tools' handling of the signals that end them: lsexits stops the program it
// waits for, talvek-check removes its scratch directory, and both then end by the
// signal that came.
#pragma once

#include <signal.h>

#include <cstddef>

// The signals whose default action ends a process, and that another process or the
// system sends (a terminal, kill, a closed pipe, a timer, a resource limit); not the
// ones a fault raises (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS),
// which the sanitizers report, nor SIGKILL, which no process can catch.
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
    SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
};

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

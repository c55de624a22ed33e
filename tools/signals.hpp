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

// kEndingSignals and the real-time signals, which end a process by default too.
inline sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEndingSignals) sigaddset(&set, sig);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
#endif
  return set;
}

// Blocks the ending signals; returns the mask to restore.
inline sigset_t BlockEndingSignals() {
  const sigset_t block = EndingSignalSet();
  sigset_t old;
  sigprocmask(SIG_BLOCK, &block, &old);
  return old;
}

// Catches each ending signal with handler, all of them blocked while it runs. A
// signal the caller chose to ignore (nohup) stays ignored.
inline void CatchEndingSignals(void (*handler)(int)) {
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sa.sa_mask = EndingSignalSet();
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigismember(&sa.sa_mask, sig) != 1) continue;
    struct sigaction was = {};
    if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

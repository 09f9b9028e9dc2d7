// The signals whose default action ends the process, but for those that report a fault of
// the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT), which keep
// their default end and its core dump; then the real-time signals, SIGRTMIN to SIGRTMAX.
#pragma once
#include <signal.h>

namespace platform {

inline constexpr int kEndSignals[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                      SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL, SIGPWR,  SIGSTKFLT};
inline constexpr int kSignalSlots = 65;  // signal numbers 1 .. 64

// Calls f for each signal number that ends the program, in order.
template <typename F>
void ForEachEndSignal(F f) {
  for (int sig : kEndSignals) f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig < kSignalSlots; ++sig) f(sig);
}

}  // namespace platform

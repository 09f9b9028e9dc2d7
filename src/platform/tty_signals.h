// The signals of a program on the terminal. SIGINT, SIGTERM, SIGHUP, SIGQUIT and every other
// signal whose default action ends a process (SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
// SIGXCPU, SIGXFSZ, SIGPOLL, SIGPWR, SIGSTKFLT, the real-time signals; not the faults of the
// program itself, such as SIGSEGV) give the terminal back and end the program with 128 + the
// signal's number, removing the files that must not stay behind (temp_files.h); SIGTSTP gives
// the terminal back and stops, SIGCONT takes it again and asks for a full redraw; SIGWINCH
// asks for one at the new size; SIGPIPE is ignored.
// An exception that nothing catches gives the terminal back too, before the program aborts.
// The handlers do only what is safe in a handler: they write bytes prepared beforehand, set
// the line discipline kept beforehand, and wake the main flow through a pipe.
#pragma once
#include <signal.h>
#include <termios.h>

#include <string_view>

namespace platform::tty_signals {

// Installs the handlers for the terminal at fd. A signal ignored when the program started
// (nohup, a shell without job control) stays ignored.
void Install(int fd);
void Uninstall();

// The full screen is up: how the handlers give the terminal back (off, then the saved line
// discipline) and take it again (the raw one, then on).
void PublishFullScreen(const termios& saved, const termios& raw, std::string_view on, std::string_view off);
// The full screen is down: the handlers leave the terminal alone.
void PublishNormalScreen();

// Readable when a signal wants the main flow's attention; DrainWake empties it.
int WakeFd();
void DrainWake();
// Taken once: the terminal's size has changed.
bool TakeResized();
// Taken once: the program was stopped and continued; the screen must be drawn again.
bool TakeResumed();
// After a continue in the background the terminal could not be taken at once: take it now
// (which stops the program until it is in the foreground again).
void RetakeIfNeeded();

// Blocks the handled signals while the main flow writes to the terminal, so that a stop
// never falls inside an escape sequence.
class Hold {
 public:
  Hold();
  ~Hold();
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  bool held_;
  sigset_t old_;
};

// Gives the terminal back, removes the files and ends as the signal does: 128 + its number.
[[noreturn]] void EndAsSignal(int sig);

}  // namespace platform::tty_signals

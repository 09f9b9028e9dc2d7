#include "platform/tty_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/end_signals.h"
#include "platform/temp_files.h"

namespace platform::tty_signals {

namespace {

// Everything a handler reads lies here, in fixed buffers.
constexpr size_t kModeBytes = 256;
volatile sig_atomic_t g_fd = -1;
volatile sig_atomic_t g_full = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_resumed = 0;
volatile sig_atomic_t g_retake = 0;
termios g_saved{};
termios g_raw{};
char g_on[kModeBytes];
size_t g_on_len = 0;
char g_off[kModeBytes];
size_t g_off_len = 0;
int g_pipe[2] = {-1, -1};
bool g_installed = false;

struct sigaction g_old_end[kSignalSlots];
struct sigaction g_old_tstp, g_old_cont, g_old_winch;
struct sigaction g_stop_action;
std::terminate_handler g_old_terminate = nullptr;

sigset_t HandledSet() {
  sigset_t s;
  sigemptyset(&s);
  ForEachEndSignal([&](int sig) { sigaddset(&s, sig); });
  sigaddset(&s, SIGTSTP);
  sigaddset(&s, SIGCONT);
  sigaddset(&s, SIGWINCH);
  return s;
}

void WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void Wake() {
  if (g_pipe[1] >= 0) {
    const char c = 1;
    [[maybe_unused]] ssize_t r = ::write(g_pipe[1], &c, 1);
  }
}

// Async-signal-safe: the modes off in reverse order, then the saved line discipline.
void GiveBack() {
  if (!g_full || g_fd < 0) return;
  WriteAll(g_fd, g_off, g_off_len);
  ::tcsetattr(g_fd, TCSANOW, &g_saved);
}

void TakeOver() {
  if (!g_full || g_fd < 0) return;
  ::tcsetattr(g_fd, TCSANOW, &g_raw);
  WriteAll(g_fd, g_on, g_on_len);
}

void OnEnd(int sig) {
  GiveBack();
  RemoveFilesLeftBySignal();
  ::_exit(128 + sig);
}

// An exception that nothing catches ends the program without unwinding the stack: the
// terminal is given back here, and the file removed, before the program aborts.
[[noreturn]] void OnTerminate() {
  const sigset_t s = HandledSet();
  ::sigprocmask(SIG_BLOCK, &s, nullptr);
  GiveBack();
  g_full = 0;
  RemoveFilesLeftBySignal();
  if (g_old_terminate) g_old_terminate();
  std::abort();
}

void OnStop(int) {
  const int saved_errno = errno;
  GiveBack();
  // Stop as the default action does; execution goes on here after SIGCONT.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(SIGTSTP, &dfl, nullptr);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_BLOCK, &tstp, nullptr);
  ::sigaction(SIGTSTP, &g_stop_action, nullptr);
  // Continued, SIGCONT waits (blocked here) and takes the terminal when this returns. With
  // none pending the stop did not happen: in a process group that no shell controls (the
  // program started as a terminal's own command) the system discards it. Then the program
  // goes on at once, and takes the terminal back now.
  sigset_t pending;
  ::sigpending(&pending);
  if (!sigismember(&pending, SIGCONT) && g_full) {
    TakeOver();
    g_resumed = 1;
    Wake();
  }
  errno = saved_errno;
}

void OnContinue(int) {
  const int saved_errno = errno;
  if (g_full && g_fd >= 0) {
    // Only the foreground may take the terminal; in the background the main flow takes it
    // when it next draws, which stops the program until it is brought to the foreground.
    if (::tcgetpgrp(g_fd) == ::getpgrp()) {
      TakeOver();
      g_retake = 0;
    } else {
      g_retake = 1;
    }
    g_resumed = 1;
    Wake();
  }
  errno = saved_errno;
}

void OnResize(int) {
  const int saved_errno = errno;
  g_resized = 1;
  Wake();
  errno = saved_errno;
}

void Catch(int sig, void (*handler)(int), struct sigaction* old, bool unless_ignored) {
  ::sigaction(sig, nullptr, old);
  if (unless_ignored && old->sa_handler == SIG_IGN) return;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_mask = HandledSet();
  sigaddset(&sa.sa_mask, SIGTTOU);  // giving the terminal back must not stop the program
  sa.sa_flags = SA_RESTART;
  ::sigaction(sig, &sa, nullptr);
  if (sig == SIGTSTP) g_stop_action = sa;
}

void CopyModes(char* to, size_t* len, std::string_view bytes) {
  const size_t n = bytes.size() < kModeBytes ? bytes.size() : kModeBytes;
  std::memcpy(to, bytes.data(), n);
  *len = n;
}

class Blocked {
 public:
  Blocked() {
    const sigset_t s = HandledSet();
    ::sigprocmask(SIG_BLOCK, &s, &old_);
  }
  ~Blocked() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

}  // namespace

void Install(int fd) {
  if (g_installed) return;
  if (::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_pipe[0] = g_pipe[1] = -1;
  g_fd = fd;
  ForEachEndSignal([](int sig) { Catch(sig, OnEnd, &g_old_end[sig], true); });
  Catch(SIGTSTP, OnStop, &g_old_tstp, true);
  Catch(SIGCONT, OnContinue, &g_old_cont, false);
  Catch(SIGWINCH, OnResize, &g_old_winch, false);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  g_old_terminate = std::set_terminate(OnTerminate);
  g_installed = true;
}

void Uninstall() {
  if (!g_installed) return;
  {
    Blocked blocked;
    g_full = 0;
    ForEachEndSignal([](int sig) { ::sigaction(sig, &g_old_end[sig], nullptr); });
    ::sigaction(SIGTSTP, &g_old_tstp, nullptr);
    ::sigaction(SIGCONT, &g_old_cont, nullptr);
    ::sigaction(SIGWINCH, &g_old_winch, nullptr);
    std::set_terminate(g_old_terminate);
    // SIGPIPE stays ignored: the keystrokes written to standard output after the terminal is
    // given back meet a closed pipe as a failed write, not as a silent death.
    g_fd = -1;
  }
  for (int& p : g_pipe) {
    if (p >= 0) ::close(p);
    p = -1;
  }
  g_resized = 0;
  g_resumed = 0;
  g_retake = 0;
  g_installed = false;
}

void PublishFullScreen(const termios& saved, const termios& raw, std::string_view on, std::string_view off) {
  Blocked blocked;
  g_saved = saved;
  g_raw = raw;
  CopyModes(g_on, &g_on_len, on);
  CopyModes(g_off, &g_off_len, off);
  g_retake = 0;
  g_full = 1;
}

void PublishNormalScreen() {
  Blocked blocked;
  g_full = 0;
  g_retake = 0;
}

int WakeFd() { return g_pipe[0]; }

void DrainWake() {
  if (g_pipe[0] < 0) return;
  char buf[64];
  while (::read(g_pipe[0], buf, sizeof buf) > 0) {
  }
}

bool TakeResized() {
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

bool TakeResumed() {
  if (!g_resumed) return false;
  g_resumed = 0;
  return true;
}

void RetakeIfNeeded() {
  if (!g_retake) return;
  g_retake = 0;
  // Outside a handler SIGTTOU is not blocked: in the background this stops the program, and
  // the continue in the foreground takes the terminal in the handler.
  if (g_full && g_fd >= 0) {
    ::tcsetattr(g_fd, TCSANOW, &g_raw);
    Blocked blocked;
    WriteAll(g_fd, g_on, g_on_len);
  }
}

Hold::Hold() : held_(g_installed) {
  if (held_) {
    const sigset_t s = HandledSet();
    ::sigprocmask(SIG_BLOCK, &s, &old_);
  }
}

Hold::~Hold() {
  if (held_) ::sigprocmask(SIG_SETMASK, &old_, nullptr);
}

void EndAsSignal(int sig) {
  const sigset_t s = HandledSet();
  ::sigprocmask(SIG_BLOCK, &s, nullptr);
  GiveBack();
  RemoveFilesLeftBySignal();
  ::_exit(128 + sig);
}

}  // namespace platform::tty_signals

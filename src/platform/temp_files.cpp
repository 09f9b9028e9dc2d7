#include "platform/temp_files.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "platform/end_signals.h"

namespace platform {

namespace {

// Everything a handler reads lies here, in fixed buffers.
char g_remove[PATH_MAX + 1] = {0};
// The temporary files of user files being written (a Telemate export writes two at once).
constexpr int kTempSlots = 4;
char g_temp[kTempSlots][PATH_MAX + 1] = {};

// Keeps the end signals out while the names change, so that a handler never reads half of
// one.
class Blocked {
 public:
  Blocked() {
    sigset_t s;
    sigemptyset(&s);
    ForEachEndSignal([&](int sig) { sigaddset(&s, sig); });
    ::sigprocmask(SIG_BLOCK, &s, &old_);
  }
  ~Blocked() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

// The files go, then the signal ends the program as it would have.
void OnEndWithoutTerminal(int sig) {
  RemoveFilesLeftBySignal();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void SetRemovePath(const std::string& path) {
  Blocked blocked;
  if (path.size() < sizeof g_remove) {
    std::memcpy(g_remove, path.c_str(), path.size() + 1);
  } else {
    g_remove[0] = '\0';  // longer than any path the system can open
  }
}

bool AddTemporaryFile(const std::string& path) {
  if (path.size() >= sizeof g_temp[0]) return false;
  Blocked blocked;
  for (auto& temp : g_temp)
    if (!temp[0]) {
      std::memcpy(temp, path.c_str(), path.size() + 1);
      return true;
    }
  return false;
}

void DropTemporaryFile(const std::string& path) {
  Blocked blocked;
  for (auto& temp : g_temp)
    if (temp[0] && path == temp) temp[0] = '\0';
}

void RemoveFilesLeftBySignal() {
  if (g_remove[0]) ::unlink(g_remove);
  for (auto& temp : g_temp)
    if (temp[0]) ::unlink(temp);
}

void RemoveTemporaryFilesOnSignal() {
  struct sigaction action {};
  action.sa_handler = OnEndWithoutTerminal;
  sigemptyset(&action.sa_mask);
  for (int sig : kEndSignals) {
    struct sigaction old {};
    // A signal that the program's parent has us ignore stays ignored, and one that the
    // terminal's handlers take removes the files already.
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
    ::sigaction(sig, &action, nullptr);
  }
}

}  // namespace platform

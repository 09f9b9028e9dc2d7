#include "platform/terminal_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/program.h"

namespace platform {

namespace {

std::string Why(int err) { return std::strerror(err); }

// The device of the controlling terminal (/dev/pts/N, /dev/ttyN), as the kernel numbers it in
// /proc/self/stat; 0 when there is none.
dev_t ControllingTerminalDevice() {
  FILE* stat = std::fopen("/proc/self/stat", "re");
  if (stat == nullptr) return 0;
  char line[1024] = {};
  const bool read = std::fgets(line, sizeof line, stat) != nullptr;
  std::fclose(stat);
  const char* after_name = read ? std::strrchr(line, ')') : nullptr;
  long long number = 0;
  // After the name: state, parent, group, session, then the terminal.
  if (after_name == nullptr || std::sscanf(after_name + 1, " %*c %*d %*d %*d %lld", &number) != 1)
    return 0;
  return static_cast<dev_t>(number);
}

// The controlling terminal by its own name (a program that asks for the name of its standard
// input learns /dev/pts/N, as under a shell, not /dev/tty), on a descriptor above the standard
// three; -1 when there is none.
int OpenControllingTerminal() {
  std::string path = "/dev/tty";
  if (const dev_t device = ControllingTerminalDevice(); device != 0) {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
      struct stat st {};
      const char* name = ::fstat(fd, &st) == 0 && st.st_rdev == device ? ::ttyname(fd) : nullptr;
      if (name != nullptr) {
        path = name;
        break;
      }
    }
    if (path == "/dev/tty" && major(device) >= 136 && major(device) <= 143)
      path = "/dev/pts/" + std::to_string((major(device) - 136) * 256 + minor(device));
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || st.st_rdev != device) path = "/dev/tty";
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return high;
}

volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_signal = 0;

void PassOn(int sig) {
  g_signal = sig;
  if (g_child > 0) ::kill(static_cast<pid_t>(g_child), sig);
}

std::string g_typing_refusal;

// Starts the program as a shell does: a child of the viewer's, every signal back at its
// default (posix_spawn would leave the C library's own two ignored across the exec) and none
// blocked, the terminal as its three standard descriptors. Its pid; or 0, with err why it could
// not be run, passed back by the child through a pipe that a successful exec closes.
pid_t Start(char* const* args, int tty, int& err) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    err = errno;
    return 0;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    struct sigaction initial = {};
    initial.sa_handler = SIG_DFL;
    sigemptyset(&initial.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &initial, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(tty, fd);
    ::execvp(args[0], args);
    const int failure = errno;
    [[maybe_unused]] const ssize_t told = ::write(report[1], &failure, sizeof failure);
    ::_exit(127);
  }
  if (pid < 0) err = errno;
  ::close(report[1]);
  int failure = 0;
  ssize_t n;
  while ((n = ::read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (pid < 0) return 0;
  if (n != static_cast<ssize_t>(sizeof failure)) return pid;
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  err = failure;
  return 0;
}

}  // namespace

ProgramRun RunOnTerminal(const std::vector<std::string>& argv) {
  ProgramRun run;
  if (argv.empty() || argv[0].empty()) {
    run.why = "not found";
    return run;
  }
  const int tty = OpenControllingTerminal();
  if (tty < 0) {
    run.why = "no controlling terminal";
    return run;
  }
  // The program reads the terminal as the foreground job, which the viewer's own group is
  // when a shell started it; elsewhere the terminal is given to that group for the while.
  const pid_t group = ::getpgrp();
  const pid_t foreground = ::tcgetpgrp(tty);
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  if (foreground > 0 && foreground != group) {
    ::sigprocmask(SIG_BLOCK, &ttou, &before);
    ::tcsetpgrp(tty, group);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
  }

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The keys that end a job are the program's: the viewer waits through them. An end signal
  // for the viewer goes on to the program, whose end the viewer then waits for as well.
  struct sigaction ignore = {};
  struct sigaction pass_on = {};
  struct sigaction old_int = {}, old_quit = {}, old_term = {}, old_hup = {};
  ignore.sa_handler = SIG_IGN;
  pass_on.sa_handler = PassOn;
  sigemptyset(&ignore.sa_mask);
  sigemptyset(&pass_on.sa_mask);
  sigset_t ends, unblocked;
  sigemptyset(&ends);
  sigaddset(&ends, SIGTERM);
  sigaddset(&ends, SIGHUP);
  ::sigprocmask(SIG_BLOCK, &ends, &unblocked);
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);

  int err = 0;
  const pid_t pid = Start(args.data(), tty, err);
  if (pid == 0) {
    run.why = err == ENOENT ? "not found" : Why(err);
  } else {
    run.started = true;
    g_signal = 0;
    g_child = pid;
    ::sigaction(SIGTERM, &pass_on, &old_term);
    ::sigaction(SIGHUP, &pass_on, &old_hup);
    ::sigprocmask(SIG_SETMASK, &unblocked, nullptr);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::sigprocmask(SIG_BLOCK, &ends, nullptr);
    g_child = 0;
    run.signal = g_signal;
    ::sigaction(SIGTERM, &old_term, nullptr);
    ::sigaction(SIGHUP, &old_hup, nullptr);
    run.exit_code = WIFEXITED(status)     ? WEXITSTATUS(status)
                    : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                          : 1;
  }
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  ::sigprocmask(SIG_SETMASK, &unblocked, nullptr);

  if (foreground > 0 && foreground != group) {
    ::sigprocmask(SIG_BLOCK, &ttou, &before);
    ::tcsetpgrp(tty, foreground);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
  }
  ::close(tty);
  return run;
}

std::string TypeIntoTerminal(std::string_view bytes) {
  if (!g_typing_refusal.empty()) return g_typing_refusal;
  if (bytes.empty()) return {};
  const int tty = OpenControllingTerminal();
  if (tty < 0) return "no controlling terminal";
  std::string why;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char ch = bytes[i];
    if (::ioctl(tty, TIOCSTI, &ch) == 0) continue;
    const int err = errno;
    // Since Linux 6.2 the kernel may keep typed input to privileged programs.
    why = err == EIO || err == EPERM
              ? "the kernel lets no program type into a terminal (dev.tty.legacy_tiocsti is 0)"
              : Why(err);
    if (i > 0)
      why += ", after " + std::to_string(i) + " of " + std::to_string(bytes.size()) + " keys";
    break;
  }
  ::close(tty);
  return why;
}

void SetTerminalTypingRefusalForTests(std::string refusal) {
  g_typing_refusal = std::move(refusal);
}

std::string MakePrivateFolder(std::string& why) {
  std::string base;
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const std::string value = EnvironmentValue(name);
    struct stat st {};
    if (!value.empty() && value[0] == '/' && ::stat(value.c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode)) {
      base = value;
      break;
    }
  }
  if (base.empty()) base = "/tmp";
  if (base.back() != '/') base += '/';
  std::string path = base + "zalvor-dial-XXXXXX";
  if (::mkdtemp(path.data()) == nullptr) {
    why = base + ": " + Why(errno);
    return {};
  }
  return path;
}

std::string WriteNewFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Why(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : ENOSPC;
      ::close(fd);
      return Why(err);
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return Why(errno);
  return {};
}

std::string MakeLink(const std::string& target, const std::string& path) {
  return ::symlink(target.c_str(), path.c_str()) == 0 ? std::string() : Why(errno);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

void RemoveFolder(const std::string& folder) {
  if (folder.empty()) return;
  // Depth first, so each folder is empty when its turn comes; what cannot go stays.
  const auto remove_one = [](const char* path, const struct stat*, int, FTW*) {
    ::remove(path);
    return 0;
  };
  ::nftw(folder.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace platform

#include "platform/terminal_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/program.h"

extern char** environ;

namespace platform {

namespace {

std::string Why(int err) { return std::strerror(err); }

// The controlling terminal, on a descriptor above the standard three; -1 when there is none.
int OpenControllingTerminal() {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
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
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    posix_spawn_file_actions_adddup2(&files, tty, fd);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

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

  pid_t pid = 0;
  const int err = ::posix_spawnp(&pid, args[0], &files, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  if (err != 0) {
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

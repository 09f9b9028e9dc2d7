// A serial line's modem signals on a pseudo-terminal, for trying terminal programs against the
// tests' modem emulator. A pseudo-terminal has no modem lines: TIOCMGET and its kin fail with
// ENOTTY, and programs that check the carrier or raise DTR before they dial give up. Loaded
// with LD_PRELOAD, this answers TIOCMGET, TIOCMSET, TIOCMBIS and TIOCMBIC on a
// pseudo-terminal as a line whose DTR and RTS are the program's to set, with carrier, DSR and
// CTS always up, and passes every other call on.
#include <dlfcn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdarg>

namespace {

constexpr int kOurs = TIOCM_DTR | TIOCM_RTS;
constexpr int kModems = TIOCM_CAR | TIOCM_DSR | TIOCM_CTS;
int g_lines = kOurs;

// The slave side of a Unix 98 pseudo-terminal (/dev/pts/N), or its master (/dev/ptmx).
bool IsPseudoTerminal(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned kind = major(st.st_rdev);
  return (kind >= 136 && kind <= 143) || (kind == 5 && minor(st.st_rdev) == 2);
}

using Ioctl = int (*)(int, unsigned long, ...);

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  const bool modem_lines =
      request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC;
  if (modem_lines && arg != nullptr && IsPseudoTerminal(fd)) {
    int* bits = static_cast<int*>(arg);
    switch (request) {
      case TIOCMGET: *bits = g_lines | kModems; break;
      case TIOCMSET: g_lines = *bits & kOurs; break;
      case TIOCMBIS: g_lines |= *bits & kOurs; break;
      default: g_lines &= ~(*bits & kOurs); break;
    }
    return 0;
  }
  static const Ioctl next = reinterpret_cast<Ioctl>(::dlsym(RTLD_NEXT, "ioctl"));
  return next(fd, request, arg);
}

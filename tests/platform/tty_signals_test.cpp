#include "platform/tty_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <new>
#include <string>

#include "platform/tty_modes.h"

namespace {

namespace tty_signals = platform::tty_signals;

// A pseudo-terminal: the program's side and the side that reads what it sent.
struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  std::string Sent() const {
    std::string s;
    char buf[256];
    pollfd p{master, POLLIN, 0};
    while (::poll(&p, 1, 100) > 0) {
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      s.append(buf, static_cast<size_t>(n));
    }
    return s;
  }
};

// An exception that nothing catches (here: one leaving a function that may not throw) ends the
// program through std::terminate, without unwinding the stack: the terminal must still be given
// back, its modes switched off and its line discipline as it was found.
TEST(TerminalGiveBack, AnEndThroughStdTerminateGivesTheTerminalBack) {
  // The child of the death test shares this pseudo-terminal (fork, no new start).
  GTEST_FLAG_SET(death_test_style, "fast");
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  termios found{};
  ASSERT_EQ(::tcgetattr(pty.slave, &found), 0);
  ASSERT_NE(found.c_lflag & ICANON, 0u);

  EXPECT_EXIT(
      {
        tty_signals::Install(pty.slave);
        const termios raw = platform::RawModes(found);
        ::tcsetattr(pty.slave, TCSANOW, &raw);
        tty_signals::PublishFullScreen(found, raw, "", "\x1b[?25h\x1b[?1049l");
        void (*volatile allocate)() = [] { throw std::bad_alloc(); };
        [&]() noexcept { allocate(); }();
      },
      testing::KilledBySignal(SIGABRT), "");

  EXPECT_NE(pty.Sent().find("\x1b[?25h\x1b[?1049l"), std::string::npos);
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), found.c_lflag & (ICANON | ECHO));
}

}  // namespace

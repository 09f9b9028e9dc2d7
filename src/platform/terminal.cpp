#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "platform/charset.h"
#include "platform/key_decoder.h"
#include "platform/temp_files.h"
#include "platform/terminal_display.h"
#include "platform/tty_modes.h"
#include "platform/tty_signals.h"
#include "platform/video.h"

namespace platform {

namespace {

int64_t MonotonicMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

uint8_t SignalChar(const termios& t, int index) {
  const cc_t c = t.c_cc[index];
  return c == _POSIX_VDISABLE ? 0 : static_cast<uint8_t>(c);
}

// Console text for the normal screen: code page 866 in the terminal's set; bell, backspace,
// line feed and carriage return act, every other control shows its glyph (as the PC's
// console shows it), so no text can reach the terminal as a command.
std::string ConsoleBytes(std::string_view cp866, const TerminalCharset& charset) {
  std::string out;
  out.reserve(cp866.size() * 2);
  for (unsigned char b : cp866) {
    if (b == 7 || b == 8 || b == 10 || b == 13) out += static_cast<char>(b);
    else if (b < 0x20 || b >= 0x7F) out += charset.Glyphs()[b];
    else out += static_cast<char>(b);
  }
  return out;
}

}  // namespace

struct TerminalBackend::Impl {
  int fd = -1;
  bool full = false;
  termios saved{};
  termios raw{};
  TerminalFamily family = TerminalFamily::kXterm;
  TerminalCharset charset;
  KeyDecoder decoder;
  TerminalDisplay display;
  ModeStack modes;
  std::string frame;
  std::string console_later;  // console text written while the full screen was up

  // Writes to the terminal with the signals held, so that a stop never cuts a sequence. A
  // terminal that is gone ends the program as its hang-up does.
  void Write(std::string_view bytes) {
    if (fd < 0 || bytes.empty()) return;
    tty_signals::Hold hold;
    const char* p = bytes.data();
    size_t n = bytes.size();
    while (n > 0) {
      const ssize_t w = ::write(fd, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && errno == EAGAIN) {
        pollfd out{fd, POLLOUT, 0};
        ::poll(&out, 1, 100);
        continue;
      }
      if (w <= 0) tty_signals::EndAsSignal(SIGHUP);
      p += w;
      n -= static_cast<size_t>(w);
    }
  }

  void UpdateSize() {
    winsize ws{};
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
      display.SetSize(ws.ws_col, ws.ws_row);
    else
      display.SetSize(kScreenCols, kScreenRows);
  }

  // What the signals asked for since the last frame.
  void Attend() {
    tty_signals::DrainWake();
    tty_signals::RetakeIfNeeded();
    if (tty_signals::TakeResumed()) {
      UpdateSize();
      display.Invalidate();
      display.CursorReset();
    }
    if (tty_signals::TakeResized()) {
      UpdateSize();
      display.Invalidate();
    }
  }

  void Flush() {
    if (!full) return;
    Attend();
    frame.clear();
    display.Render(Video(), frame);
    Write(frame);
  }

  std::optional<uint16_t> NextKey() {
    auto key = decoder.Next(MonotonicMs());
    // A reported Ctrl-C, Ctrl-\ or Ctrl-Z: the signal the terminal itself would have sent.
    if (const int sig = decoder.TakeSignal()) ::kill(0, sig);
    return key;
  }
};

TerminalBackend::TerminalBackend() : impl_(std::make_unique<Impl>()) {}

TerminalBackend::~TerminalBackend() { Close(); }

void TerminalBackend::SetCharset(const TerminalCharset& charset) {
  impl_->charset = charset;
  impl_->display.SetCharset(impl_->charset);
}

bool TerminalBackend::Open() {
  if (impl_->fd >= 0) return true;
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  termios t{};
  if (::tcgetattr(fd, &t) != 0) {
    ::close(fd);
    return false;
  }
  impl_->fd = fd;
  impl_->saved = t;
  const char* term = std::getenv("TERM");
  impl_->family = FamilyOfTerm(term ? term : "");
  impl_->decoder = KeyDecoder(impl_->family);
  impl_->display.SetCursorShapes(impl_->family != TerminalFamily::kLinuxConsole);
  tty_signals::Install(fd);
  return true;
}

void TerminalBackend::Close() {
  if (impl_->fd < 0) return;
  if (impl_->full) LeaveFullScreen(false);
  if (!impl_->console_later.empty()) {
    impl_->Write(impl_->console_later);
    impl_->console_later.clear();
  }
  tty_signals::Uninstall();
  ::close(impl_->fd);
  impl_->fd = -1;
}

void TerminalBackend::EnterFullScreen() {
  Impl& m = *impl_;
  if (m.fd < 0 || m.full) return;
  ::tcgetattr(m.fd, &m.saved);  // the modes as they are now, to be given back
  m.raw = RawModes(m.saved);
  m.modes = FullScreenModes(m.family);
  m.decoder.Reset();
  m.decoder.SetSignalChars(SignalChar(m.saved, VINTR), SignalChar(m.saved, VQUIT), SignalChar(m.saved, VSUSP));
  m.UpdateSize();
  {
    tty_signals::Hold hold;
    ::tcsetattr(m.fd, TCSADRAIN, &m.raw);
    const std::string on = m.modes.OnBytes();
    tty_signals::PublishFullScreen(m.saved, m.raw, on, m.modes.OffBytes());
    m.full = true;
    m.Write(on);
  }
  m.display.Invalidate();
  m.display.CursorReset();
}

void TerminalBackend::LeaveFullScreen(bool keep_frame) {
  Impl& m = *impl_;
  if (m.fd < 0) return;
  if (m.full) {
    {
      tty_signals::Hold hold;
      m.Write(m.modes.OffBytes());
      ::tcsetattr(m.fd, TCSADRAIN, &m.saved);
      tty_signals::PublishNormalScreen();
      m.full = false;
      m.modes.Clear();
    }
    if (keep_frame) {
      // What the full screen showed last stays visible on the normal screen.
      m.UpdateSize();
      std::string lines;
      TerminalDisplay::RenderLines(Video(), m.display.Cols(), m.charset, lines);
      m.Write(lines);
    }
  }
  if (!m.console_later.empty()) {
    m.Write(m.console_later);
    m.console_later.clear();
  }
}

bool TerminalBackend::FullScreen() const { return impl_->full; }

void TerminalBackend::Flush() { impl_->Flush(); }

uint16_t TerminalBackend::ReadKey() {
  Impl& m = *impl_;
  if (m.fd < 0) tty_signals::EndAsSignal(SIGHUP);
  for (;;) {
    m.Flush();
    if (auto key = m.NextKey()) return *key;
    int timeout = -1;
    if (auto deadline = m.decoder.Deadline()) {
      const int64_t left = *deadline - MonotonicMs();
      timeout = left <= 0 ? 0 : static_cast<int>(left < INT_MAX ? left : INT_MAX);
    }
    pollfd fds[2] = {{m.fd, POLLIN, 0}, {tty_signals::WakeFd(), POLLIN, 0}};
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    const int ready = ::poll(fds, count, timeout);
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      tty_signals::EndAsSignal(SIGHUP);
    }
    if (ready == 0) continue;  // the decoder's wait is over: ask it again
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      char buf[512];
      const ssize_t n = ::read(m.fd, buf, sizeof buf);
      if (n > 0) {
        const std::string_view typed(buf, static_cast<size_t>(n));
        if (m.charset.IsUtf8()) m.decoder.Feed(typed, MonotonicMs());
        else m.decoder.Feed(m.charset.TypedAsUtf8(typed), MonotonicMs());
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // End of input or an I/O error: the terminal has been closed.
        tty_signals::EndAsSignal(SIGHUP);
      }
    }
  }
}

void TerminalBackend::Bell() { impl_->Write("\a"); }

LocalTime TerminalBackend::Now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  LocalTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.weekday = tm.tm_wday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  return t;
}

void TerminalBackend::ConsoleWrite(std::string_view cp866, int foreground, bool blink) {
  std::string s;
  const bool coloured = foreground >= 0 || blink;
  if (coloured) {
    s += "\x1b[";
    if (foreground >= 0) {
      const int fg = foreground & 0x0F;
      s += std::to_string(SgrForeground(fg));
      if (blink) s += ';';
    }
    if (blink) s += '5';
    s += 'm';
  }
  s += ConsoleBytes(cp866, impl_->charset);
  if (coloured) s += "\x1b[0m";
  if (impl_->full) {
    // The console is the normal screen: text written while the full screen is up shows when
    // it is given back.
    impl_->console_later += s;
  } else if (impl_->fd >= 0) {
    impl_->Write(s);
  }
}

void TerminalBackend::SetFileToRemoveOnSignal(const std::string& path) { SetRemovePath(path); }

}  // namespace platform

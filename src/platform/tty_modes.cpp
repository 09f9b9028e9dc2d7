#include "platform/tty_modes.h"

namespace platform {

std::string ModeStack::OnBytes() const {
  std::string s;
  for (const auto& m : modes_) s += m.first;
  return s;
}

std::string ModeStack::OffBytes() const {
  std::string s;
  for (auto it = modes_.rbegin(); it != modes_.rend(); ++it) s += it->second;
  return s;
}

ModeStack FullScreenModes(TerminalFamily family) {
  const bool console = family == TerminalFamily::kLinuxConsole;
  ModeStack modes;
  modes.Push("\x1b[?1049h", "\x1b[?1049l");  // alternate screen, the user's screen saved
  // The Linux console has no alternate screen: the frames would stay behind under the shell's
  // prompt, so the screen is cleared (in the terminal's own colours) when it is given back.
  if (console) modes.Push("", "\x1b[H\x1b[2J");
  modes.Push("\x1b[?25l", "\x1b[?25h");      // cursor hidden until a frame shows it
  modes.Push("", "\x1b[0m");                 // the frames' colours
  modes.Push("\x1b=", "\x1b>");              // application keypad: + - * Enter told apart
  // The Linux console has no cursor styles and no modified-key reports.
  if (!console) {
    modes.Push("", "\x1b[0 q");            // the frames' cursor shapes
    modes.Push("\x1b[>4;2m", "\x1b[>4m");  // xterm modifyOtherKeys
    modes.Push("\x1b[>1u", "\x1b[<u");     // kitty keyboard protocol, disambiguate
  }
  return modes;
}

termios RawModes(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace platform

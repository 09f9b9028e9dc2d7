// The modes of the terminal that the full screen switches on, each with the bytes that switch
// it off again, and the raw line discipline under them. Every end unwinds the stack, the last
// mode switched on first; the saved line discipline comes back after everything else.
#pragma once
#include <termios.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/key_decoder.h"

namespace platform {

class ModeStack {
 public:
  void Push(std::string_view on, std::string_view off) { modes_.emplace_back(on, off); }
  bool Empty() const { return modes_.empty(); }
  size_t Size() const { return modes_.size(); }
  // The bytes that switch every mode on, in the order they were pushed.
  std::string OnBytes() const;
  // The bytes that switch them off, the last pushed first.
  std::string OffBytes() const;
  void Clear() { modes_.clear(); }

 private:
  std::vector<std::pair<std::string, std::string>> modes_;
};

// The modes of the full screen on a terminal of this family: the alternate screen (on the
// Linux console, which has none, a screen cleared at the end instead), the hidden cursor,
// colours, the application keypad, the cursor shape, and the reports of modified keys
// (xterm's modifyOtherKeys, the kitty protocol's "disambiguate" level) where the terminal can
// give them. Unwound: kitty popped, modifyOtherKeys reset, cursor shape default, numeric
// keypad, colours reset, cursor shown, main screen back.
ModeStack FullScreenModes(TerminalFamily family);

// Raw mode over the modes found: no echo, no line editing, no CR-to-LF or other input or
// output processing, no flow control, 8-bit characters, one byte at a time; the signal keys
// (interrupt, quit, suspend) stay signals.
termios RawModes(const termios& saved);

}  // namespace platform

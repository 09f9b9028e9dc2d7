// The keyboard of the PC read from a terminal: the bytes that a terminal sends for its keys
// (UTF-8 text, control characters, escape sequences of the xterm family, VTE, Konsole, tmux,
// screen, the Linux console, rxvt, and the extended key reports of modifyOtherKeys and of the
// kitty protocol) turned into the words of BIOS interrupt 16h: scan code high, character low.
//
// The decoder is a state machine over the bytes and the time they arrived, so that a lone Esc
// can be told from the start of a sequence: the rest of a sequence must follow within
// kEscapeWaitMs of the byte before it, or what has arrived is settled as it stands (a lone ESC
// is Esc, anything else incomplete is dropped). Only BIOS key words ever come out: a sequence
// that is not understood is dropped whole, and so is a character that code page 866 lacks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The kinds of terminal whose key sequences clash with each other's; taken from $TERM.
enum class TerminalFamily {
  kXterm,         // xterm and its kin, VTE, Konsole, kitty, tmux, screen, ...
  kLinuxConsole,  // TERM=linux: keypad + - * / as SS3 l S R Q, Shift-Tab as ESC Tab
  kRxvt,          // TERM=rxvt*: CSI 25~ .. 34~ are Shift-F3 .. Shift-F10
};
TerminalFamily FamilyOfTerm(std::string_view term);

class KeyDecoder {
 public:
  static constexpr int64_t kEscapeWaitMs = 50;

  explicit KeyDecoder(TerminalFamily family = TerminalFamily::kXterm) : family_(family) {}

  // The terminal's interrupt, quit and suspend characters (0: none). The terminal turns them
  // into signals itself; an extended key report of the same key (Ctrl-C as CSI 99;5u) is
  // turned into the signal here, so that those keys stay signals under every protocol.
  void SetSignalChars(uint8_t intr, uint8_t quit, uint8_t susp);

  // One byte (or several) read from the terminal at now_ms (a monotonic clock).
  void Feed(uint8_t byte, int64_t now_ms);
  void Feed(std::string_view bytes, int64_t now_ms);
  // The next key decoded by now_ms, if one is complete.
  std::optional<uint16_t> Next(int64_t now_ms);
  // When input is pending but incomplete: the time at which it is settled. Waiting for input
  // should end then, and Next be asked again.
  std::optional<int64_t> Deadline() const;
  // A signal that a key report asked for (0: none); taken once.
  int TakeSignal();
  // Forgets everything pending.
  void Reset();

 private:
  enum class StepKind { kNeedMore, kKey, kDrop };
  struct Step {
    StepKind kind;
    size_t length = 0;
    uint16_t key = 0;         // 0: the bytes make no key of the PC and are dropped
    bool skip_rest = false;   // a sequence cut short for its length: drop up to its final byte
  };

  Step Parse(bool settle) const;
  Step ParseEscape(bool settle) const;
  Step ParseCsi(bool settle) const;
  Step ParseSs3(bool settle) const;
  Step Unfinished(size_t collected, bool settle) const;
  // Takes one step over the pending bytes; returns a key when one is complete.
  std::optional<uint16_t> Advance(bool settle, bool* need_more);
  void SettleAll();
  bool DeliverOrSignal(uint16_t key);

  TerminalFamily family_;
  std::string pending_;
  int64_t last_byte_ms_ = 0;
  bool skipping_ = false;  // inside an overlong sequence, dropping up to its final byte
  std::deque<uint16_t> ready_;
  uint8_t intr_ = 0, quit_ = 0, susp_ = 0;
  int signal_ = 0;
};

}  // namespace platform

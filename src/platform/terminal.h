// The terminal back end: the screen on the controlling terminal (/dev/tty), so that standard
// output stays free for the dial command. Raw mode, the alternate screen and the key modes
// are switched on while the full screen is up; every mode switched on pushes its own undo,
// and every end (orderly, fatal, by signal) unwinds them.
#pragma once
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/charset.h"

namespace platform {

class TerminalBackend : public Backend {
 public:
  TerminalBackend();
  ~TerminalBackend() override;  // gives the terminal back if that has not happened yet

  // The terminal's character set, for what is drawn and for what is typed (UTF-8 until told).
  void SetCharset(const TerminalCharset& charset);
  // Opens the controlling terminal. False when there is none.
  bool Open();
  // Gives the terminal back: leaves the full screen if it is up, restores the modes found.
  void Close();

  uint16_t ReadKey() override;
  void Flush() override;
  void Bell() override;
  LocalTime Now() override;
  void ConsoleWrite(std::string_view cp866, int foreground, bool blink) override;
  void EnterFullScreen() override;
  void LeaveFullScreen(bool keep_frame) override;
  bool FullScreen() const override;
  void SetFileToRemoveOnSignal(const std::string& path) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform

// The services of the machine that the system waits on or that reach outside it: the keyboard,
// the display, the bell, the clock and the console of the normal screen. Two back ends meet
// them: the terminal, and a headless one for tests.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Local date and time; weekday 0 = Sunday .. 6 = Saturday, as DOS gives it.
struct LocalTime {
  int year = 1996, month = 1, day = 1, weekday = 1;
  int hour = 0, minute = 0, second = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Brings the display up to date with video memory and the cursor, then waits for one key
  // and returns its BIOS word (scan code high, character low).
  virtual uint16_t ReadKey() = 0;
  // Brings the display up to date now.
  virtual void Flush() = 0;
  // The failed-search tone.
  virtual void Bell() = 0;
  virtual LocalTime Now() = 0;
  // Console text on the normal screen (the banner, the fatal-exit line, the error report):
  // code page 866 bytes; foreground colour 0..15 or -1 for the terminal's own; blink.
  // Controls 13 and 10 return and feed the line.
  virtual void ConsoleWrite(std::string_view cp866, int foreground, bool blink) = 0;
  // Takes over the screen for the full-screen part, and gives it back. With keep_frame the
  // last 80x25 frame is reproduced on the normal screen, so a stop stays visible.
  virtual void EnterFullScreen() = 0;
  virtual void LeaveFullScreen(bool keep_frame) = 0;
  virtual bool FullScreen() const = 0;
  // A file that this start created and that a signal must not leave behind (the empty
  // settings file of a first start before its wizard has saved). Empty: none.
  virtual void SetFileToRemoveOnSignal(const std::string& path) = 0;
};

// The back end in use. Set once by main (terminal) or by a test (headless).
Backend& CurrentBackend();
Backend* CurrentBackendOrNull();
void SetBackend(Backend* backend);

}  // namespace platform

// zalvor: the Zalvor BBS DataBase viewer and converter.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "app/dial_with.h"
#include "app/options.h"
#include "app/startup.h"
#include "platform/charset.h"
#include "platform/errors.h"
#include "platform/keyboard_buffer.h"
#include "platform/program.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  // The options come first: help, the version and a wrong option touch no screen.
  const app::Options options = app::ParseOptions(argc, argv);
  // A text for standard output that it does not take (a full disk, a closed pipe) is a failure
  // that is said.
  const auto print = [](const std::string& text) {
    errno = 0;
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "zalvor: standard output: %s\n", std::strerror(errno != 0 ? errno : EIO));
    return 1;
  };
  switch (options.action) {
    case app::Options::Action::kHelp:
      return print(app::UsageText());
    case app::Options::Action::kVersion:
      return print(app::VersionText());
    case app::Options::Action::kError:
      std::fprintf(stderr, "zalvor: %s\nTry 'zalvor --help' for more information.\n", options.error.c_str());
      return 2;
    case app::Options::Action::kRun:
      break;
  }
  // The terminal's character set: the one named, else the locale's.
  platform::TerminalCharset charset = platform::TerminalCharset::FromLocale();
  if (!options.charset.empty()) {
    auto named = platform::TerminalCharset::Named(options.charset);
    if (!named) {
      std::fprintf(stderr, "zalvor: unknown character set '%s'\nTry 'zalvor --help' for more information.\n",
                   options.charset.c_str());
      return 2;
    }
    charset = *named;
  }
  // Who gets the dial command: the option, else the environment's setting, else standard output.
  const bool dial_option = !options.dial_with.empty();
  const std::string dial_command = dial_option ? options.dial_with : platform::EnvironmentValue("ZALVOR_DIAL_WITH");
  app::DialWith dial_with;
  if (!dial_command.empty()) {
    std::string error;
    std::optional<app::DialWith> parsed = app::ParseDialWith(dial_command, error);
    if (!parsed) {
      std::fprintf(stderr, "zalvor: %s: %s\n", dial_option ? "--dial-with" : "ZALVOR_DIAL_WITH", error.c_str());
      return 2;
    }
    dial_with = *parsed;
  }
  platform::TerminalBackend terminal;
  terminal.SetCharset(charset);
  if (!terminal.Open()) {
    std::fputs("zalvor: no controlling terminal; run it from a terminal\n", stderr);
    return 2;
  }
  platform::SetBackend(&terminal);
  int code = 0;
  std::optional<app::DialledBbs> dialled;
  try {
    code = app::Run(options, &dialled);
  } catch (const platform::ProgramEnd& end) {
    // The one path of every fatal end: the terminal back, the report, the exit code.
    terminal.LeaveFullScreen(end.KeepFrame());
    if (!end.ConsoleText().empty()) terminal.ConsoleWrite(end.ConsoleText() + "\r\n", -1, false);
    code = end.ExitCode();
  } catch (const std::bad_alloc&) {
    // Out of memory: the run-time's heap overflow error, through the same path.
    terminal.LeaveFullScreen(true);
    terminal.ConsoleWrite("Runtime error 203\r\n", -1, false);
    code = platform::kCapacityExceeded;
  }
  terminal.Close();
  platform::SetBackend(nullptr);
  if (code == 0) {
    // The keystrokes left in the keyboard buffer go to the program that reads us next, or to
    // the one that dials them, now that the terminal is given back.
    // A dial command that cannot be handed on is a failure, never an orderly end.
    std::string keys = platform::Keyboard().Characters();
    if (dialled) {
      app::HandOffResult handed = app::HandOff(dial_with, keys, *dialled);
      if (!handed.message.empty()) std::fprintf(stderr, "zalvor: %s\n", handed.message.c_str());
      code = handed.exit_code;
      keys = std::move(handed.output);
    }
    size_t done = 0;
    while (done < keys.size()) {
      ssize_t n = ::write(STDOUT_FILENO, keys.data() + done, keys.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        std::fputs("zalvor: Runtime error 101: the dial command could not be written to standard output\n", stderr);
        return platform::kDiskWriteError;
      }
      done += static_cast<size_t>(n);
    }
  }
  return code;
}

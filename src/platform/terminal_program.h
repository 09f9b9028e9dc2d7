// Handing the terminal on when the viewer has ended: a terminal program run on the controlling
// terminal as a shell runs it, the keystrokes typed into the terminal's input queue, and a
// private folder for the files written for that program.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What became of a program run on the terminal.
struct ProgramRun {
  bool started = false;
  int exit_code = 0;  // its exit code, or 128 + the signal that ended it
  std::string why;    // when it was not started: "not found", "Permission denied", ...
  int signal = 0;     // an end signal the viewer received while it waited, passed on
};

// Runs argv[0] (looked up in PATH when it has no "/", never through a shell) with argv as its
// arguments, the controlling terminal as its standard input, output and error, in the
// terminal's foreground process group, every signal at its default and none blocked, the
// environment as it is; waits for it to end. While it runs, Ctrl-C and Ctrl-\ are its alone,
// and an end signal (SIGTERM, SIGHUP) sent to the viewer is passed on to it.
ProgramRun RunOnTerminal(const std::vector<std::string>& argv);

// Types the bytes into the controlling terminal's input queue, one by one, as if the user
// had typed them: the program reading the terminal next reads them. Empty when done, else
// why the terminal would not take them.
std::string TypeIntoTerminal(std::string_view bytes);
// The test seam: while refusal is not empty, TypeIntoTerminal takes nothing and gives refusal.
void SetTerminalTypingRefusalForTests(std::string refusal);

// A new folder of the user's alone (mode 0700) under $XDG_RUNTIME_DIR, else $TMPDIR, else
// /tmp. Empty with why on failure.
std::string MakePrivateFolder(std::string& why);
// Writes a new file of the user's alone (mode 0600) that must not exist yet; empty when done,
// else why not.
std::string WriteNewFile(const std::string& path, std::string_view bytes);
// A symbolic link at path to target; empty when done, else why not.
std::string MakeLink(const std::string& target, const std::string& path);
// The names in a folder (not "." and ".."); none when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder);
// Removes the folder and everything in it; links are removed, never followed.
void RemoveFolder(const std::string& folder);

}  // namespace platform

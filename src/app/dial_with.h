// Who dials after the viewer has ended: the dial command on standard output (as always), typed
// into the terminal, or one of today's terminal programs told to dial the one BBS (minicom
// with a runscript, qodem with a one-entry phone book, SyncTERM with a one-entry list).
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/record.h"

namespace app {

struct DialWith {
  enum class Way { kStdout, kTty, kMinicom, kQodem, kSyncterm };
  Way way = Way::kStdout;
  // For a program: the program as named and the user's words after it.
  std::vector<std::string> words;
};

// The words of a command line as a shell splits them: blanks separate, '…' keeps everything,
// "…" keeps everything but \ before \ " $ `, and \ outside quotes keeps the next character.
// Nothing is expanded. None when a quote is left open.
std::optional<std::vector<std::string>> SplitWords(std::string_view command);

// Reads the value of --dial-with (or of ZALVOR_DIAL_WITH): "stdout", "tty", or a command whose
// first word is minicom, qodem or syncterm (or a path ending in one of them). None with the
// reason in error otherwise.
std::optional<DialWith> ParseDialWith(std::string_view command, std::string& error);

// The BBS that was dialled: its record and its number in the list (counted from 1).
struct DialledBbs {
  db::BbsRecord record{};
  size_t number = 0;
};

// A file written for the program into its private folder, or a link there when link_to is set.
struct HandOffFile {
  std::string name;
  std::string bytes;
  std::string link_to;
};

// How a program is told to dial the BBS: the files to write and its command line. When the
// program cannot dial it, refusal says why and nothing is run.
struct HandOffPlan {
  std::vector<HandOffFile> files;
  std::vector<std::string> argv;
  std::string refusal;
};

// The plan for a program (not for stdout or tty). keys: the dial command as the keyboard
// buffer holds it ("|" already a carriage return); folder: the private folder the files go to;
// home: the user's home folder, where qodem's own folder is when the words name none.
HandOffPlan PlanHandOff(const DialWith& with, std::string_view keys, const DialledBbs& bbs,
                        const std::string& folder, const std::string& home);

// The name the one-entry SyncTERM list gives the BBS, which SyncTERM's command line reads back
// as that name: no address ("@", ":") and no option (a leading "-") in it.
std::string SynctermCommandName(std::string_view utf8_name);

// What the hand-off came to: the exit code, a line for standard error (without "zalvor: "
// and the line end; empty for none) and the bytes for standard output.
struct HandOffResult {
  int exit_code = 0;
  std::string message;
  std::string output;
};

// Hands the dial command on as with asks, after the viewer has given the terminal back: runs
// the program and waits for it, removing every file written for it, or types the keys into
// the terminal. Where that cannot be done, the keys go to standard output as they always did.
HandOffResult HandOff(const DialWith& with, std::string_view keys, const DialledBbs& bbs);

}  // namespace app

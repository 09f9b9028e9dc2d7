// The command line: the options a Linux user expects (words starting with "--"), taken out
// before the program's own argument ("CONFIG") is looked at.
#pragma once
#include <string>
#include <vector>

#include "formats/nodelist_import.h"

namespace app {

struct Options {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kRun;
  std::string list;           // --list FILE: the list to open, no search
  std::string settings_file;  // --config-file FILE: the settings file, no search
  std::string charset;        // --charset NAME: the terminal's character set, not the locale's
  std::string dial_with;  // --dial-with COMMAND: who gets the dial command (else $ZALVOR_DIAL_WITH)
  // --utc-offset, --zone, --region, --net: how a nodelist given as the list is imported (the
  // offset the local time's now unless given); nodelist_options tells whether any was given.
  formats::nodelist::ImportOptions nodelist;
  bool nodelist_options = false;
  std::string error;  // for kError: what was wrong, one line
  // The other arguments, in their order (argument 0 not included).
  std::vector<std::string> args;
};

// Reads the words after argument 0. "--word VALUE" and "--word=VALUE" both work; "--" ends the
// options; a word starting with a single "-", and every other word, is an argument.
Options ParseOptions(int argc, const char* const* argv);

// The text of --help and of --version, each ending in a new line.
std::string UsageText();
std::string VersionText();

}  // namespace app

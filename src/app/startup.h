// The program's entry and exit: start-up, the main screen, shutdown.
#pragma once

#include <optional>

#include "app/dial_with.h"
#include "app/options.h"

namespace app {

// Runs the program on the installed back end and returns the exit code of an orderly end.
// Every other end raises platform::ProgramEnd.
// The options are read from the command line first (help and version are main's).
int Run(int argc, char** argv);
// When dialled is given, it receives the BBS that was dialled, if one was.
int Run(const Options& options, std::optional<DialledBbs>* dialled = nullptr);

// The end for a damaged record (db::DamagedRecord): the screen cleared in 0x07 with the
// warning box left on it, then the end of the program with exit code 1. Does not return.
[[noreturn]] void StopOnDamagedRecord();

}  // namespace app

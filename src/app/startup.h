// The program's entry and exit: start-up, the main screen, shutdown.
#pragma once

namespace app {

// Runs the program on the installed back end and returns the exit code of an orderly end.
// Every other end raises platform::ProgramEnd.
int Run(int argc, char** argv);

}  // namespace app

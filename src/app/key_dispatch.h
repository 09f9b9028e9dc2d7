// The key callback of the BBS list: every key the user presses in the list passes here first.
#pragma once
#include <cstdint>

#include "app/program_state.h"

namespace app {

// Runs the system's own commands (dial and information hot keys, F1 help, F2 conversion, Tab
// working-now marks, Esc saving the list position) in the designed order and returns the code
// for the browser to act on.
uint16_t ShellKeyHandler(ProgramState& state, uint16_t key, int16_t current, int16_t top);

}  // namespace app

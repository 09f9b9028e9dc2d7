// The configuration wizard: the first start's questions, and those of "CONFIG".
#pragma once
#include "app/program_state.h"

namespace app {

// The eleven dialogs of the wizard; fills the record and saves it.
void RunConfigWizard(ProgramState& state);

}  // namespace app

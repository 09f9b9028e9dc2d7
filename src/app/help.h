// The help window (F1).
#pragma once

namespace app {

void ShowHelp();

}  // namespace app

// The two files beside the program: the list and the settings file.
#pragma once
#include <string>

namespace app {

struct ProgramPaths {
  std::string DatabasePath;
  std::string ConfigPath;  // where the settings file is, or is to be created
};

// From the program's own path: drive + ":" + directory + "RODO_ZEV.DAT" and the program's
// name + ".CFG" (no drive, no prefix). Each fixed name is matched exactly first, then without
// regard to case.
ProgramPaths BuildPaths(const std::string& executable_path);

}  // namespace app

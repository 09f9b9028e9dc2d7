// Where the list and the settings file are. A portable copy keeps both beside the program; an
// installed one finds its list in the data folders and keeps its settings in the user's
// configuration folder.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace app {

struct ProgramPaths {
  std::string DatabasePath;
  std::string ConfigPath;  // where the settings file is, or is to be created
  // Where the list was looked for, in order; the last is the one found when ListFound.
  std::vector<std::string> ListPlaces;
  bool ListFound = true;
  // The folder of ConfigPath to make on a first start; empty when it is the program's.
  std::string SettingsFolder;
  // The folder above it that must be there already (the home folder), or empty.
  std::string SettingsFolderBase;
};

// From the program's own path: drive + ":" + directory + "RODO_ZEV.DAT" and the program's
// name + ".CFG" (no drive, no prefix). Each fixed name is matched exactly first, then without
// regard to case.
ProgramPaths BuildPaths(const std::string& executable_path);

// What the search reads of the machine: the environment, and whether a folder can be written.
struct Surroundings {
  std::function<std::string(const char*)> environment;
  std::function<bool(const std::string&)> folder_writable;
};
Surroundings SystemSurroundings();

// The search. The list: list_option when given; else RODO_ZEV.DAT beside the program; else
// in zalvor/ under $XDG_DATA_HOME (~/.local/share), then under each folder of $XDG_DATA_DIRS
// (/usr/local/share:/usr/share), then under the share/ folder beside the program's bin/ (the
// place the install puts it). The settings: settings_option when given; else beside the program
// when the list was found there and the settings file exists there or the folder can be
// written; else zalvor/zalvor.CFG under $XDG_CONFIG_HOME (~/.config).
ProgramPaths FindProgramFiles(const std::string& executable_path, const std::string& list_option,
                              const std::string& settings_option, const Surroundings& around);

// The program's cache folder, zalvor/ under $XDG_CACHE_HOME (~/.cache), with its closing "/";
// home: the home folder it is under when the variable is not set (else empty). Empty when
// neither names an absolute folder.
std::string CacheFolder(const Surroundings& around, std::string& home);

}  // namespace app

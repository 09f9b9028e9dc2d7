/*
 * Works out which list file to open and where the settings go, from the program's path, two
 * options and the environment. FindProgramFiles takes the places beside the program from
 * BuildPaths and settles the list first, because the place of the settings can depend on where the
 * list was found. It creates nothing: SettingsFolder and SettingsFolderBase tell the caller what
 * to make.
 */
#include "app/paths.h"

#include "platform/folders.h"
#include "platform/program.h"
#include "util/text.h"

namespace app {

namespace {

constexpr const char* kListName = "RODO_ZEV.DAT";

// A folder of the XDG variables: only an absolute one counts; it is given a closing "/".
std::string Folder(const std::string& path) {
  // A relative path counts as unset. The result is empty or ends in "/", so callers can append
  // names directly.
  if (path.empty() || path[0] != '/') return "";
  return path.back() == '/' ? path : path + "/";
}

// The folder a variable names, else the one under the home folder (which is then home).
std::string BaseFolder(const Surroundings& around, const char* variable, const char* under_home,
                       std::string* home = nullptr) {
  std::string folder = Folder(around.environment(variable));
  if (folder.empty()) {
    const std::string home_folder = Folder(around.environment("HOME"));
    if (!home_folder.empty()) folder = home_folder + under_home;
    // Written on this fallback path alone; otherwise the caller's string stays as it was, so it
    // should be passed in empty.
    if (home) *home = home_folder;
  }
  return folder;
}

std::vector<std::string> DataDirs(const Surroundings& around) {
  std::string list = around.environment("XDG_DATA_DIRS");
  // Stands in for an empty variable only; one that is set but names just relative folders yields
  // none.
  if (list.empty()) list = "/usr/local/share/:/usr/share/";
  std::vector<std::string> dirs;
  size_t start = 0;
  // The last piece sets start to size + 1, which ends the loop. "/a::b:/c/" gives "/a/" and "/c/":
  // the empty piece and the relative "b" are dropped.
  while (start <= list.size()) {
    size_t colon = list.find(':', start);
    if (colon == std::string::npos) colon = list.size();
    const std::string dir = Folder(list.substr(start, colon - start));
    if (!dir.empty()) dirs.push_back(dir);
    start = colon + 1;
  }
  return dirs;
}

// The folder above the one holding the program: /usr for /usr/bin/zalvor.
std::string PrefixOf(const std::string& program_folder) {
  // Keeps size() - 2 below from wrapping round, and the root from being its own parent.
  if (program_folder.size() < 2) return "";
  // The search starts before the closing slash: in "/usr/bin/" it begins at index 7, finds the
  // slash at 4 and keeps "/usr/".
  const size_t slash = program_folder.find_last_of('/', program_folder.size() - 2);
  return slash == std::string::npos ? "" : program_folder.substr(0, slash + 1);
}

}  // namespace

ProgramPaths BuildPaths(const std::string& exe) {
  const std::string drive = util::DriveLetter(exe);
  std::string dir = util::WithBackslash(util::DirWithoutDrive(exe));
  if (!drive.empty()) dir = drive + ":" + dir;
  ProgramPaths p;
  p.DatabasePath = platform::FindBeside(dir, kListName);
  p.ConfigPath = platform::FindBeside(dir, util::FileNameOf(exe) + ".CFG");
  p.ListPlaces = {p.DatabasePath};
  return p;
}

Surroundings SystemSurroundings() {
  return {[](const char* name) { return platform::EnvironmentValue(name); },
          [](const std::string& folder) { return platform::FolderWritable(folder); }};
}

std::string CacheFolder(const Surroundings& around, std::string& home) {
  // BaseFolder leaves home alone when the variable is used, so an old value has to be cleared
  // here.
  home.clear();
  const std::string base = BaseFolder(around, "XDG_CACHE_HOME", ".cache/", &home);
  return base.empty() ? "" : base + "zalvor/";
}

ProgramPaths FindProgramFiles(const std::string& exe, const std::string& list_option,
                              const std::string& settings_option, const Surroundings& around) {
  const ProgramPaths beside = BuildPaths(exe);
  // With no slash in the path, npos + 1 is 0 and the folder comes out empty.
  const std::string program_folder =
      beside.DatabasePath.substr(0, beside.DatabasePath.find_last_of('/') + 1);
  ProgramPaths p;
  bool list_beside = false;
  if (!list_option.empty()) {
    // A named list is the one place tried, found or not. list_beside stays false, so the settings
    // are not put beside the program on its account.
    p.DatabasePath = list_option;
    p.ListPlaces = {list_option};
    p.ListFound = platform::FileExists(list_option);
  } else {
    std::vector<std::string> places = {beside.DatabasePath};
    const std::string data_home = BaseFolder(around, "XDG_DATA_HOME", ".local/share/");
    if (!data_home.empty()) places.push_back(data_home + "zalvor/" + kListName);
    for (const std::string& dir : DataDirs(around)) places.push_back(dir + "zalvor/" + kListName);
    const std::string prefix = PrefixOf(program_folder);
    if (!prefix.empty()) places.push_back(prefix + "share/zalvor/" + kListName);
    p.ListFound = false;
    for (const std::string& place : places) {
      // Recorded before the test, so the last entry is the place found or, failing that, the last
      // one tried.
      p.ListPlaces.push_back(place);
      if (platform::FileExists(place)) {
        p.ListFound = true;
        break;
      }
    }
    p.DatabasePath = p.ListPlaces.back();
    // Found after a single try means found in the first place, beside the program.
    list_beside = p.ListFound && p.ListPlaces.size() == 1;
  }

  if (!settings_option.empty()) {
    p.ConfigPath = settings_option;
  } else if (list_beside &&
             (platform::FileExists(beside.ConfigPath) || around.folder_writable(program_folder))) {
    // An existing settings file is enough, even in a folder that cannot be written. SettingsFolder
    // stays empty, as there is no folder to make.
    p.ConfigPath = beside.ConfigPath;
  } else {
    std::string home;
    const std::string config_home = BaseFolder(around, "XDG_CONFIG_HOME", ".config/", &home);
    if (config_home.empty()) {
      p.ConfigPath = beside.ConfigPath;  // no home at all: the program's folder is all there is
    } else {
      // The configuration folder is made when missing, a home folder never.
      p.SettingsFolder = config_home + "zalvor/";
      // Empty when XDG_CONFIG_HOME itself gave the folder.
      p.SettingsFolderBase = home;
      p.ConfigPath = p.SettingsFolder + "zalvor.CFG";
    }
  }
  return p;
}

}  // namespace app
